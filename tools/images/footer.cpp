// SPDX-License-Identifier: GPL-3.0-or-later
// Footer band: a light band crossed by soft sound waves that flatten and fade towards the
// ends, where the footer writes its texts. Only the top 64 of the 80 rows show on screen.
#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "canvas.h"
#include "pictures.h"

namespace pics {

QImage footerBand() {
    constexpr int w = 3840;
    constexpr int h = 80;
    constexpr qreal mid = 32;  // middle of the visible part
    QImage image = newCanvas(w, h, kWhite);
    QPainter p;
    beginPainting(p, image);

    QLinearGradient band(0, 0, 0, 64);
    band.setColorAt(0, QColor(0xf7, 0xf9, 0xfa));
    band.setColorAt(1, QColor(0xe6, 0xec, 0xef));
    p.fillRect(QRectF(0, 0, w, h), band);
    p.fillRect(QRectF(0, 0, w, 4), kGreen);

    struct Wave {
        QColor colour;
        qreal wavelength, amplitude, phase, width;
    };
    const Wave waves[] = {
        {kGreen, 1150, 16, 0.0, 6}, {kLine, 820, 12, 1.3, 5}, {kAccent, 1530, 9, 2.4, 4}};
    for (const Wave& wave : waves) {
        QPainterPath path;
        for (int x = 0; x <= w; x += 4) {
            // Flat near both ends so that the texts stand on a quiet background.
            const qreal s = std::sin(std::numbers::pi * x / w);
            const qreal envelope = s * s;
            const qreal y =
                mid + wave.amplitude * envelope *
                          std::sin(2 * std::numbers::pi * x / wave.wavelength + wave.phase);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        // The waves fade out where the texts stand, whatever the window's width.
        QLinearGradient fade(0, 0, w, 0);
        QColor c = wave.colour;
        c.setAlphaF(0);
        fade.setColorAt(0, c);
        fade.setColorAt(0.22, c);
        fade.setColorAt(0.78, c);
        fade.setColorAt(1, c);
        c.setAlphaF(0.6);
        fade.setColorAt(0.38, c);
        fade.setColorAt(0.62, c);
        p.setPen(QPen(QBrush(fade), wave.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    return image;
}

}  // namespace pics
