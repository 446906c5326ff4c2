// SPDX-License-Identifier: GPL-3.0-or-later
// Home-screen pictures, shown side by side on white panels at the same size.
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "canvas.h"
#include "figures.h"
#include "pictures.h"

namespace pics {
namespace {

// Paints the two wide pictures of the home screen on canvases of one size, from back to front:
// what is drawn later covers what came before, so the order of the calls is part of the layout.
// The analysis picture plots a synthetic sound and takes its spectrum peaks from the same
// amplitude table, so both graphs describe one sound. The speed picture places microphones, cables
// and laptop from a few shared coordinates and hands small functions to the plotting helper. Each
// picture is built in local objects and returned, with no state kept between calls.
constexpr int kHomeWidth = 1800;
constexpr int kHomeHeight = 560;
constexpr qreal kTwoPi = 2 * std::numbers::pi;

// Amplitudes of the harmonics of the sound shown in both graphs of the analysis picture.
constexpr qreal kHarmonics[] = {1.0, 0.55, 0.32, 0.18};

// Sums sines at 1, 2, 3 and 4 cycles per period, so the value repeats whenever periods grows by 1.
// Harmonic k is shifted by k radians, so the sines do not all start in step. The amplitudes add up
// to 2.05, so after the division by 1.6 the result is bound by about ±1.28, not by ±1.
qreal periodicSound(qreal periods) {
    qreal sum = 0;
    for (int k = 0; k < 4; ++k) sum += kHarmonics[k] * std::sin(kTwoPi * (k + 1) * periods + k);
    return sum / 1.6;
}

// Axes of a small graph: the arrows and their names, origin at bottom left or at mid height.
void drawAxes(QPainter& p, const QRectF& box, bool centred, const QString& xName,
              const QString& yName) {
    // A centred graph has its zero line at mid height, for values of both signs; otherwise the
    // bottom edge is zero.
    const qreal y0 = centred ? box.center().y() : box.bottom();
    drawArrow(p, QPointF(box.left(), box.bottom() + 6), QPointF(box.left(), box.top() - 18), kInk,
              3, 16);
    drawArrow(p, QPointF(box.left() - 6, y0), QPointF(box.right() + 22, y0), kInk, 3, 16);
    drawAlignedText(p, roboto(38, QFont::Medium), QPointF(box.right() + 18, y0 + 36), 1, xName,
                    kInk);
    drawAlignedText(p, roboto(36, QFont::Medium), QPointF(box.left() + 18, box.top() - 10), -1,
                    yName, kInk);
}

void drawCardTitle(QPainter& p, const QRectF& card, const QString& title, const QString& note) {
    drawAlignedText(p, roboto(48, QFont::Bold), QPointF(card.left() + 30, card.top() + 48), -1,
                    title, kGreen.darker(112));
    drawAlignedText(p, roboto(32), QPointF(card.left() + 30, card.top() + 96), -1, note, kGrey);
}

}  // namespace

QImage homeAnalysis() {
    QImage image = newCanvas(kHomeWidth, kHomeHeight, kWhite);
    QPainter p;
    beginPainting(p, image);

    // A sound reaching the microphone.
    drawIcon(p, glyph::kMusicNote, 110, QPointF(70, 150), kAccent);
    drawWavefronts(p, QPointF(-40, 300), 120, 190, 3, 30, kAccent, 7);
    drawMicrophone(p, QPointF(215, 130), 330, kLine);
    drawArrow(p, QPointF(300, 280), QPointF(372, 280), kInk, 6, 26);

    // Waveform.
    const QRectF signalCard(390, 40, 640, 480);
    drawCard(p, signalCard, 24);
    drawCardTitle(p, signalCard, QStringLiteral("Signal sonore"),
                  QStringLiteral("amplitude en fonction du temps"));
    const QRectF signalBox(signalCard.left() + 60, signalCard.top() + 180, 510, 262);
    drawAxes(p, signalBox, true, QStringLiteral("t"), QStringLiteral("amplitude"));
    // Shows 3.6 periods of the sound. The box is inset by 6 at the sides and 16 above and below,
    // which leaves some room between the curve and the ends of the axes.
    plotTrace(p, signalBox.adjusted(6, 16, -6, -16), 0, 3.6, periodicSound, kLine, 5);

    // From the signal to its spectrum.
    drawArrow(p, QPointF(1048, 280), QPointF(1122, 280), kAccent, 8, 30);

    // Spectrum: one peak per harmonic.
    const QRectF spectrumCard(1140, 40, 640, 480);
    drawCard(p, spectrumCard, 24);
    drawCardTitle(p, spectrumCard, QStringLiteral("Spectre en fréquence"),
                  QStringLiteral("amplitude en fonction de la fréquence"));
    const QRectF spectrumBox(spectrumCard.left() + 60, spectrumCard.top() + 190, 510, 222);
    drawAxes(p, spectrumBox, false, QStringLiteral("f"), QString());
    const QString labels[] = {QStringLiteral("f₁"), QStringLiteral("2f₁"), QStringLiteral("3f₁"),
                              QStringLiteral("4f₁")};
    for (int k = 0; k < 4; ++k) {
        // Harmonics are multiples of f₁, so the peaks stand at equal steps of 110: x is 1290,
        // 1400, 1510 and 1620.
        const qreal x = spectrumBox.left() + 90 + k * 110;
        // Amplitude 1.0 gives 202 of the box's 222 units; the others give about 111, 65 and 36. An
        // amplitude above about 1.1 would rise past the box.
        const qreal h = (spectrumBox.height() - 20) * kHarmonics[k];
        p.setPen(Qt::NoPen);
        p.setBrush(kLine);
        p.drawRoundedRect(QRectF(x - 11, spectrumBox.bottom() - h, 22, h), 6, 6);
        drawCentredText(p, roboto(36, QFont::Medium), QPointF(x, spectrumBox.bottom() + 38),
                        labels[k], kInk);
    }
    return image;
}

QImage homeSpeed() {
    QImage image = newCanvas(kHomeWidth, kHomeHeight, kWhite);
    QPainter p;
    beginPainting(p, image);

    // The microphones stand on this line: their height is floor - 180 from a top at 180, so moving
    // it resizes them and shifts the cables as well.
    const qreal floor = 470;
    const qreal mic1 = 640;
    const qreal mic2 = 1110;
    const QRectF screen(1430, 200, 300, 190);

    // The clap and the wave it sends towards the microphones.
    drawWavefronts(p, QPointF(215, 250), 150, 970, 6, 14, kAccent, 7);
    drawClappingHands(p, QPointF(215, 330), 250);

    // Cables to the two channels of the computer's sound input.
    p.setBrush(Qt::NoBrush);
    // Each cable leaves the microphone's foot vertically, bends into a horizontal run at level,
    // then curves up to the laptop's left side. Only the pen is set here, so the empty brush set
    // just above must still be in force, or the open path would be filled.
    auto cable = [&](qreal fromX, qreal level, const QColor& c) {
        QPainterPath path;
        path.moveTo(fromX, floor - 10);
        path.cubicTo(fromX, level, fromX + 40, level, fromX + 80, level);
        path.lineTo(screen.left() - 110, level);
        path.cubicTo(screen.left() - 60, level, screen.left() - 60, screen.bottom() + 40,
                     screen.left() - 40, screen.bottom() + 34);
        p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    };
    // The two levels, 520 and 500, keep the runs apart where the first cable passes under the
    // second microphone. Both are drawn before the microphones, which then cover the cable starts.
    cable(mic1, floor + 50, kLine);
    cable(mic2, floor + 30, kGreen);

    drawMicrophone(p, QPointF(mic1, 180), floor - 180, kLine);
    drawMicrophone(p, QPointF(mic2, 180), floor - 180, kGreen);
    const QFont label = roboto(44, QFont::Bold);
    drawLabel(p, label, QPointF(mic1, 135), QStringLiteral("micro 1"), kLine.darker(115));
    drawLabel(p, label, QPointF(mic2, 135), QStringLiteral("micro 2"), kGreen.darker(115));

    // Distance between the microphones, drawn above their heads.
    p.setPen(QPen(kGrey, 3, Qt::DashLine));
    p.drawLine(QPointF(mic1, 80), QPointF(mic1, 110));
    p.drawLine(QPointF(mic2, 80), QPointF(mic2, 110));
    drawArrow(p, QPointF(mic1, 70), QPointF(mic2, 70), kInk, 4, 22, true);
    // Blanks the middle of the arrow to make room for the letter, so it must come after the arrow
    // and before the text.
    p.fillRect(QRectF((mic1 + mic2) / 2 - 40, 35, 80, 70), kWhite);
    drawCentredText(p, roboto(60, QFont::Bold), QPointF((mic1 + mic2) / 2, 70), QStringLiteral("d"),
                    kInk);

    // The computer shows the two arrivals, one after the other.
    drawLaptop(p, screen, [&p](QRectF s) {
        // Each trace gets one half of the screen: with s 190 high, the upper box is 61 high and
        // the lower one starts 95 further down.
        const QRectF top(s.left() + 14, s.top() + 20, s.width() - 28, s.height() / 2 - 34);
        const QRectF bottom = top.translated(0, s.height() / 2);
        auto arrival = [](qreal onset) {
            // onset is captured by value because the returned function is used after arrival() has
            // ended.
            return [onset](qreal x) { return burst(x, onset, 0.045, 0.12); };
        };
        plotTrace(p, top, 0, 1, arrival(0.25), kLine, 3);
        plotTrace(p, bottom, 0, 1, arrival(0.55), kGreen, 3);
        // The ends repeat the onsets 0.25 and 0.55 of the two traces. Both traces run from 0 to 1
        // over the width of top, so these fractions give the matching x positions; change them
        // together.
        drawArrow(p, QPointF(s.left() + 14 + 0.25 * top.width(), s.center().y()),
                  QPointF(s.left() + 14 + 0.55 * top.width(), s.center().y()), kWhite, 2, 10, true);
    });
    drawCentredText(p, roboto(50, QFont::Bold), QPointF(screen.center().x(), 115),
                    QStringLiteral("v = d / Δt"), kAccent);
    return image;
}

}  // namespace pics
