// SPDX-License-Identifier: GPL-3.0-or-later
#include "ico_file.h"

#include <QBuffer>
#include <QtEndian>

namespace pics {
namespace {

// Builds a Windows icon file in memory: a header, a directory with one 16-byte record per picture,
// then the picture data. The pictures are encoded first, because each record needs the size and
// position of its data. Numbers go through the two little-endian writers, so the bytes are the
// same whatever the host's byte order.
void put16(QByteArray& out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

QByteArray pngEntry(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return data;
}

// A device-independent bitmap as icons store it: the height field counts the colour
// rows and the mask rows, both bottom-up.
QByteArray bitmapEntry(const QImage& source) {
    // Plain ARGB32 holds colours not multiplied by alpha and lets each row be read as QRgb values.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // One bit per pixel, padded to a multiple of 4 bytes: a width of 16 gives 4, and 48 needs 6
    // but gives 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    // Size of this header itself, up to and including the four zero fields below.
    put32(out, 40);
    put32(out, static_cast<quint32>(w));
    put32(out, static_cast<quint32>(2 * h));
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);   // no compression
    // Colour bytes plus mask bytes, without the header: 1024 + 64 = 1088 for a side of 16.
    put32(out, static_cast<quint32>(w * h * 4 + maskStride * h));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x];
            out.append(static_cast<char>(qBlue(c)));
            out.append(static_cast<char>(qGreen(c)));
            out.append(static_cast<char>(qRed(c)));
            out.append(static_cast<char>(qAlpha(c)));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            // Only fully transparent pixels set their bit, leftmost pixel in the highest bit: x =
            // 10 sets 0x20 in byte 1.
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(mask);
    }
    return out;
}

}  // namespace

QByteArray icoFile(const QList<QImage>& images) {
    QList<QByteArray> entries;
    for (const QImage& image : images) {
        // One unsuitable picture, a null one included, rejects the whole file.
        if (image.width() != image.height() || image.width() < 1 || image.width() > 256) return {};
        entries.append(image.width() == 256 ? pngEntry(image) : bitmapEntry(image));
    }
    QByteArray out;
    put16(out, 0);  // reserved
    put16(out, 1);  // icon
    put16(out, static_cast<quint16>(images.size()));
    // Data starts after the directory: at 6 + 96 = 102 for six pictures.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        out.append(static_cast<char>(side == 256 ? 0 : side));  // 0 means 256
        out.append(static_cast<char>(side == 256 ? 0 : side));
        out.append('\0');  // no palette
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<quint32>(entries[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(entries[i].size());
    }
    // Must follow the directory's order, on which the offsets were computed.
    for (const QByteArray& e : entries) out.append(e);
    return out;
}

}  // namespace pics
