// SPDX-License-Identifier: GPL-3.0-or-later
// The logo: a tuning fork sending out sound waves, on the dark tile of the screens.
#include <QLinearGradient>
#include <QPainterPath>

#include "canvas.h"
#include "pictures.h"

namespace pics {

QImage logo(int size) {
    QImage image = newCanvas(size, size);
    QPainter p;
    beginPainting(p, image);
    p.scale(size / 100.0, size / 100.0);  // drawn on a 100-unit square
    const bool tiny = size <= 20;         // thicker strokes where pixels are scarce

    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
    tile.setColorAt(1, QColor(0x2b, 0x2b, 0x2b));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 20, 20);

    // Tuning fork: two prongs joined by a U, and its stem.
    QPainterPath fork;
    fork.moveTo(24, 17);
    fork.lineTo(24, 52);
    fork.arcTo(QRectF(24, 41, 22, 22), 180, 180);
    fork.lineTo(46, 17);
    fork.moveTo(35, 63);
    fork.lineTo(35, 86);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kWhite, tiny ? 11 : 8.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(fork);

    // Sound waves leaving the prongs.
    const QColor waves[] = {kGreen, kLine, kAccent};
    const int count = tiny ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        const qreal r = 14 + 13 * i;
        p.setPen(QPen(waves[i], tiny ? 8 : 6, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(50 - r, 36 - r, 2 * r, 2 * r), -42 * 16, 84 * 16);
    }
    return image;
}

}  // namespace pics
