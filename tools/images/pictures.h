// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture of the folder "images". Each function draws at twice the size the
// program shows, so that the pictures stay sharp on a 200 % display.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <utility>

namespace pics {

using NamedImage = std::pair<QString, QImage>;  // file name, picture

// The 32 × 32 icon sets, named "<stem>_<colour>.png".
QList<NamedImage> iconSet();

// The live oscilloscope's button: "oscilloscope_<colour>.png", white, green, red.
QList<NamedImage> oscilloscopeIcons();

// Return arrows (48 × 48): the normal "fonce" look and the "clair" hover look.
QImage returnArrow(bool hover);

// Message-box pictures (about 64 × 64 on screen).
QImage questionPicture();
QImage recordingPicture();
QImage listeningPicture();
QImage savePicture();

// The program's logo, drawn at any square size (80 × 80 on screen for logo.png).
QImage logo(int size);

// Footer band, stretched to the window width × 40.
QImage footerBand();

// Home-screen pictures; both have the same size.
QImage homeAnalysis();
QImage homeSpeed();

// Table of the frequencies of the tempered scale (800 × 524 on screen).
QImage frequencyTable();

// Principle of the speed measurement.
QImage measurementPrinciple();

}  // namespace pics
