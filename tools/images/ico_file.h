// SPDX-License-Identifier: GPL-3.0-or-later
// Writer of Windows icon files holding several sizes of one picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace pics {

// Builds an .ico file from square pictures of at most 256 × 256: sizes below 256 are
// stored as 32-bit bitmaps with their transparency mask (read by every Windows version),
// the 256 size as PNG. Returns an empty array when a picture is not square or too big.
QByteArray icoFile(const QList<QImage>& images);

}  // namespace pics
