// SPDX-License-Identifier: GPL-3.0-or-later
// The live oscilloscope's button: a wave on the grid of a screen.
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "canvas.h"
#include "pictures.h"

namespace pics {
namespace {

QImage oscilloscopeIcon(const QColor& colour) {
    constexpr int side = 64;        // 32 × 32 on screen
    constexpr qreal u = side / 24.0;  // the 24-unit grid of the Material icons
    QImage image = newCanvas(side, side);
    QPainter p;
    beginPainting(p, image);
    p.setBrush(Qt::NoBrush);
    // The screen.
    const QRectF screen(2.5 * u, 3.5 * u, 19 * u, 17 * u);
    p.setPen(QPen(colour, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(screen, 2 * u, 2 * u);
    // Its grid, thin.
    QColor faint = colour;
    faint.setAlphaF(0.55);
    p.setPen(QPen(faint, 0.9 * u));
    for (int i = 1; i < 4; ++i) {
        const qreal x = screen.left() + screen.width() * i / 4;
        p.drawLine(QPointF(x, screen.top() + 1.6 * u), QPointF(x, screen.bottom() - 1.6 * u));
    }
    const qreal middle = screen.center().y();
    p.drawLine(QPointF(screen.left() + 1.6 * u, middle), QPointF(screen.right() - 1.6 * u, middle));
    // A wave and a half across it.
    QPainterPath wave;
    const qreal left = screen.left() + 2 * u, right = screen.right() - 2 * u;
    constexpr int steps = 60;
    for (int i = 0; i <= steps; ++i) {
        const qreal x = left + (right - left) * i / steps;
        const qreal y = middle - 5 * u * std::sin(3 * std::numbers::pi * i / steps);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(colour, 2.2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
    return image;
}

}  // namespace

QList<NamedImage> oscilloscopeIcons() {
    return {{"oscilloscope_blanc.png", oscilloscopeIcon(kWhite)},
            {"oscilloscope_vert.png", oscilloscopeIcon(kGreen)},
            {"oscilloscope_rouge.png", oscilloscopeIcon(kRed)}};
}

}  // namespace pics
