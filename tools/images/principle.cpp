// SPDX-License-Identifier: GPL-3.0-or-later
// Principle of the speed measurement: a clap reaches two microphones at a distance d
// from each other, wired to the left and right channels of the computer's sound input;
// the two recorded arrivals are Δt apart, and v = d / Δt.
#include <QPainterPath>
#include <cmath>

#include "canvas.h"
#include "figures.h"
#include "pictures.h"

namespace pics {
namespace {

// Paints the diagram that explains the speed measurement: the scene with clap, microphones and
// laptop at the top, the two recordings and the formula in boxes below. Two onset fractions drive
// the small traces on the laptop, the large traces and the Δt marks, so these agree with one
// another. Colour ties the parts together: each microphone shares its colour with its cable, its
// legend line and its traces. Shapes are painted from back to front, so later calls cover earlier
// ones.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
// The marks below turn these into x positions, which works only while the traces are plotted from
// 0 to 1. The second must stay the larger, as the picture shows microphone 2 hearing the clap
// later.
constexpr qreal kOnset1 = 0.22;  // arrival times, as fractions of the traces' width
constexpr qreal kOnset2 = 0.58;

// A recorded arrival: a little background noise, then the clap.
std::function<qreal(qreal)> recording(qreal onset, qreal seed) {
    // Both values are captured by copy, since the returned function outlives this call. The noise
    // is made of sines rather than random numbers, so equal arguments give the same curve every
    // time, and seed shifts it so that two channels differ. It never exceeds 0.024; with the burst
    // scaled by 0.95, a burst within ±1 gives a trace that stays within ±1 too.
    return [onset, seed](qreal x) {
        const qreal noise = 0.012 * (std::sin(917 * x + seed) + std::sin(1493 * x + 2 * seed));
        return 0.95 * burst(x, onset, 0.028, 0.09) + noise;
    };
}

}  // namespace

QImage measurementPrinciple() {
    QImage image = newCanvas(kWidth, kHeight, kWhite);
    QPainter p;
    beginPainting(p, image);

    drawAlignedText(p, roboto(42, QFont::Bold), QPointF(40, 46), -1,
                    QStringLiteral("Principe de la mesure"), kGreen.darker(112));

    // The scene.
    const qreal mic1 = 560;
    const qreal mic2 = 1000;
    const qreal micTop = 205;
    const qreal micHeight = 250;
    // Foot of the microphones, at 455; the cables start 10 above it and are covered by the
    // microphones drawn later.
    const qreal base = micTop + micHeight;
    const QRectF screen(1290, 215, 260, 160);
    drawWavefronts(p, QPointF(190, 275), 140, 870, 6, 13, kAccent, 6);
    drawClappingHands(p, QPointF(190, 350), 200);
    drawLabel(p, roboto(28, QFont::Medium), QPointF(190, 508),
              QStringLiteral("claquement de mains"), kAccent);

    // Height at which both cables reach the computer, 30 below the screen's lower edge. The legend
    // hangs from it too.
    const qreal jackY = screen.bottom() + 30;
    auto cable = [&](qreal fromX, qreal level, const QColor& c) {
        QPainterPath path;
        path.moveTo(fromX, base - 10);
        path.cubicTo(fromX, level, fromX + 30, level, fromX + 70, level);
        path.lineTo(screen.left() - 110, level);
        // The last control point lies at jackY like the end point, so the cable arrives
        // horizontally.
        path.cubicTo(screen.left() - 70, level, screen.left() - 70, jackY, screen.left() - 40,
                     jackY);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    };
    // The first cable runs at 525 and the second at 500, so they stay apart below the second
    // microphone and meet only at the plug.
    cable(mic1, base + 70, kLine);
    cable(mic2, base + 45, kGreen);
    drawMicrophone(p, QPointF(mic1, micTop), micHeight, kLine);
    drawMicrophone(p, QPointF(mic2, micTop), micHeight, kGreen);
    const QFont micFont = roboto(30, QFont::Bold);
    drawLabel(p, micFont, QPointF(mic1, micTop - 32), QStringLiteral("Microphone 1"),
              kLine.darker(115));
    drawLabel(p, micFont, QPointF(mic2, micTop - 32), QStringLiteral("Microphone 2"),
              kGreen.darker(115));

    // Distance between the microphones.
    const qreal dimY = 118;
    // The dashed lines run from 104 to 147, crossing the arrow's height at 118 and stopping short
    // of the microphone names centred at 173.
    p.setPen(QPen(kGrey, 3, Qt::DashLine));
    p.drawLine(QPointF(mic1, dimY - 14), QPointF(mic1, micTop - 58));
    p.drawLine(QPointF(mic2, dimY - 14), QPointF(mic2, micTop - 58));
    drawArrow(p, QPointF(mic1, dimY), QPointF(mic2, dimY), kInk, 4, 20, true);
    drawLabel(p, roboto(34, QFont::Bold), QPointF((mic1 + mic2) / 2, dimY),
              QStringLiteral("distance d"), kInk);

    // The computer and its stereo sound input.
    drawLaptop(p, screen, [&p](QRectF s) {
        // The 26 taken off the half height keeps the two traces apart: with s 160 high, each is 54
        // high and the second starts 80 below the first.
        const QRectF top(s.left() + 12, s.top() + 14, s.width() - 24, s.height() / 2 - 26);
        plotTrace(p, top, 0, 1, recording(kOnset1, 1), kLine, 2.5);
        plotTrace(p, top.translated(0, s.height() / 2), 0, 1, recording(kOnset2, 4), kGreen, 2.5);
    });
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    // Drawn after the cables so that the disc hides the point where both end.
    p.drawEllipse(QPointF(screen.left() - 40, jackY), 9, 9);
    const QFont legend = roboto(28, QFont::Medium);
    const qreal legendX = screen.left() - 20;
    drawAlignedText(p, roboto(28, QFont::Bold), QPointF(legendX, jackY + 62), -1,
                    QStringLiteral("Entrée son stéréo"), kInk);
    drawAlignedText(p, legend, QPointF(legendX, jackY + 100), -1,
                    QStringLiteral("voie 1 : canal gauche"), kLine.darker(115));
    drawAlignedText(p, legend, QPointF(legendX, jackY + 137), -1,
                    QStringLiteral("voie 2 : canal droit"), kGreen.darker(115));

    // The two recordings.
    const QRectF card(30, 585, 1090, 295);
    drawCard(p, card, 20);
    // Leaves 230 on the left for the channel names and 40 on the right for the tip of the time
    // axis.
    const QRectF trace1(card.left() + 230, card.top() + 22, card.width() - 270, 92);
    // Only the height changes, so an x position computed from the first trace holds for the second
    // as well.
    const QRectF trace2 = trace1.translated(0, 132);
    const QFont voice = roboto(32, QFont::Bold);
    const QFont note = roboto(28);
    drawAlignedText(p, voice, QPointF(card.left() + 30, trace1.center().y() - 14), -1,
                    QStringLiteral("Voie 1"), kLine.darker(115));
    drawAlignedText(p, note, QPointF(card.left() + 30, trace1.center().y() + 24), -1,
                    QStringLiteral("microphone 1"), kGrey);
    drawAlignedText(p, voice, QPointF(card.left() + 30, trace2.center().y() - 14), -1,
                    QStringLiteral("Voie 2"), kGreen.darker(115));
    drawAlignedText(p, note, QPointF(card.left() + 30, trace2.center().y() + 24), -1,
                    QStringLiteral("microphone 2"), kGrey);

    // With a trace from 260 to 1080, the marks fall at about 440 and 736.
    const qreal x1 = trace1.left() + kOnset1 * trace1.width();
    const qreal x2 = trace1.left() + kOnset2 * trace1.width();
    const qreal axisY = trace2.bottom() + 26;
    p.setPen(QPen(kGrey, 3, Qt::DashLine));
    // The marks go from the top of the first trace down to the time axis, before the curves are
    // plotted, so that the curves lie over them.
    p.drawLine(QPointF(x1, trace1.top()), QPointF(x1, axisY));
    p.drawLine(QPointF(x2, trace1.top()), QPointF(x2, axisY));
    plotTrace(p, trace1, 0, 1, recording(kOnset1, 1), kLine, 3.5);
    plotTrace(p, trace2, 0, 1, recording(kOnset2, 4), kGreen, 3.5);
    drawArrow(p, QPointF(trace1.left() - 10, axisY), QPointF(trace1.right() + 20, axisY), kInk, 3,
              16);
    drawAlignedText(p, roboto(28, QFont::Medium), QPointF(trace1.right() + 20, axisY - 24), 1,
                    QStringLiteral("t"), kInk);
    // Middle of the 40-unit gap between the traces, at 719, where the arrow for Δt touches neither
    // box.
    const qreal gapY = (trace1.bottom() + trace2.top()) / 2;
    drawArrow(p, QPointF(x1, gapY), QPointF(x2, gapY), kAccent, 4, 18, true);
    drawLabel(p, roboto(34, QFont::Bold), QPointF((x1 + x2) / 2, gapY), QStringLiteral("Δt"),
              kAccent);

    // The formula.
    const QRectF box(1150, 585, 420, 295);
    p.setPen(QPen(kAccent, 4));
    p.setBrush(QColor(0xfd, 0xf0, 0xf8));
    // Inset by half the pen's width of 4, so the border's outer edge lies on the box, level with
    // the card on the left.
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 20, 20);
    drawCentredText(p, roboto(66, QFont::Bold), QPointF(box.center().x(), box.top() + 78),
                    QStringLiteral("v = d / Δt"), kAccent);
    const QFont small = roboto(28);
    const QString lines[] = {QStringLiteral("v : vitesse du son (m/s)"),
                             QStringLiteral("d : distance (m)"),
                             QStringLiteral("Δt : retard du micro 2 (s)")};
    for (int i = 0; i < 3; ++i) {
        // Text rows are 44 apart, at 747, 791 and 835, which keeps the last one inside the box
        // ending at 880.
        drawAlignedText(p, small, QPointF(box.left() + 34, box.top() + 162 + 44 * i), -1, lines[i],
                        kInk);
    }
    return image;
}

}  // namespace pics
