// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <numbers>

#include "canvas.h"

namespace pics {
namespace {

const QColor kStand{0x45, 0x4f, 0x55};
const QColor kSkin{0xf6, 0xc4, 0x93};
const QColor kSkinLine{0xc0, 0x81, 0x4f};

// One open hand seen from the palm, thumb on the right, in a box about one unit high
// whose origin is the middle of the wrist.
QPainterPath handPath() {
    // Palm from y = -0.58 to -0.08, y growing downwards. Each finger is 0.6 long and starts above
    // the palm, so it overlaps it; united() then leaves one outline, without seams when it is
    // stroked.
    QPainterPath hand;
    hand.addRoundedRect(QRectF(-0.25, -0.58, 0.5, 0.5), 0.13, 0.13);
    const qreal tops[] = {-0.98, -1.06, -1.02, -0.9};
    for (int i = 0; i < 4; ++i) {
        QPainterPath finger;
        // A step of 0.125 for a width of 0.115 leaves a gap of 0.01; the last finger ends at x =
        // 0.245, just inside the palm's edge at 0.25.
        finger.addRoundedRect(QRectF(-0.245 + 0.125 * i, tops[i], 0.115, 0.6), 0.0575, 0.0575);
        hand = hand.united(finger);
    }
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-0.065, -0.4, 0.13, 0.42), 0.065, 0.065);
    // The last operation applies first: the thumb is tilted 38 degrees to the right about its
    // base, then moved to the side of the palm.
    hand = hand.united(QTransform().translate(0.2, -0.2).rotate(38).map(thumb));
    return hand.simplified();
}

}  // namespace

// All sizes are fractions of the height. The holder's lowest point is at 0.528 h, the stem runs
// from there to 0.95 h, and the base covers 0.94 h to 1.00 h, so the drawing ends exactly at `top`
// plus `height`. The stand is painted first so that the head covers it.
void drawMicrophone(QPainter& p, QPointF top, qreal height, const QColor& colour) {
    const qreal h = height;
    const qreal cx = top.x();
    const qreal headW = 0.30 * h;
    const qreal headH = 0.44 * h;
    const QRectF head(cx - headW / 2, top.y(), headW, headH);
    p.save();
    p.setBrush(Qt::NoBrush);

    // Holder, stem and base.
    const qreal lineW = 0.04 * h;
    p.setPen(QPen(kStand, lineW, Qt::SolidLine, Qt::RoundCap));
    const QRectF holder(cx - headW * 0.78, top.y() + headH * 0.25, headW * 1.56, headH * 0.95);
    // Angles are in sixteenths of a degree, counted anticlockwise from 3 o'clock: half a turn from
    // 9 o'clock gives the lower half, a cradle open at the top.
    p.drawArc(holder, 180 * 16, 180 * 16);
    const qreal stemTop = holder.bottom();
    const qreal baseY = top.y() + h - 0.05 * h;
    p.drawLine(QPointF(cx, stemTop), QPointF(cx, baseY));
    p.setPen(Qt::NoPen);
    p.setBrush(kStand);
    p.drawRoundedRect(QRectF(cx - 0.24 * h, baseY - 0.01 * h, 0.48 * h, 0.06 * h), 0.03 * h,
                      0.03 * h);

    // Head with its grille.
    QLinearGradient shade(head.left(), 0, head.right(), 0);
    shade.setColorAt(0, colour.lighter(125));
    shade.setColorAt(1, colour.darker(115));
    p.setBrush(shade);
    p.drawRoundedRect(head, headW / 2, headW / 2);
    p.setPen(QPen(QColor(255, 255, 255, 120), 0.012 * h, Qt::SolidLine, Qt::RoundCap));
    // Lines at 21 % to 57 % of the head's height, above the band at 74 %; the 22 % inset keeps
    // them inside the rounded top.
    for (int i = 1; i <= 5; ++i) {
        const qreal y = head.top() + headH * (0.12 + 0.09 * i);
        p.drawLine(QPointF(head.left() + headW * 0.22, y), QPointF(head.right() - headW * 0.22, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(140));
    p.drawRect(QRectF(head.left(), head.top() + headH * 0.74, headW, headH * 0.06));
    p.restore();
}

void drawClappingHands(QPainter& p, QPointF centre, qreal size) {
    const QPainterPath hand = handPath();
    QPainterPath cuff;
    cuff.addRoundedRect(QRectF(-0.29, -0.1, 0.58, 0.22), 0.05, 0.05);
    p.save();
    for (int side : {-1, 1}) {
        // Both hands lean towards each other so that the fingertips nearly meet.
        QTransform t;
        // Points are rotated first, then scaled and mirrored, then moved. The rotation leans the
        // hand to the left, towards the centre for side 1; a negative x scale mirrors it for side
        // -1. The longest fingertip, (0, -1.06), lands about 0.16 size from the centre line on
        // either side.
        t.translate(centre.x() + side * 0.52 * size, centre.y() + 0.5 * size);
        t.scale(side * size, size);
        t.rotate(-20);
        p.setPen(QPen(kSkinLine, size * 0.016, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kSkin);
        // The path is mapped, not the painter: a transform on the painter would multiply the pen
        // width by `size` as well.
        p.drawPath(t.map(hand));
        p.setBrush(kLine);
        p.setPen(QPen(kLine.darker(130), size * 0.016));
        p.drawPath(t.map(cuff));
    }
    // Bang lines above the meeting point.
    p.setPen(QPen(kAccent, size * 0.035, Qt::SolidLine, Qt::RoundCap));
    const QPointF tip(centre.x(), centre.y() - size * 0.55);
    for (int angle : {-60, -25, 0, 25, 60}) {
        // Angle 0 must point up, and y grows downwards, hence the 90 degrees taken off: 60 becomes
        // -30, which points up and to the right.
        const qreal a = (angle - 90) * std::numbers::pi / 180;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(tip + dir * size * 0.12, tip + dir * size * 0.26);
    }
    p.restore();
}

// Everything is in proportion to the screen's width, so the frame and deck reach beyond `screen`.
// For a width of 400 the bezel is 16, the deck starts 9.6 below the screen, is 20 high and sticks
// out 51.2 on each side at its lower edge.
void drawLaptop(QPainter& p, const QRectF& screen, const std::function<void(QRectF)>& onScreen) {
    p.save();
    const qreal w = screen.width();
    const qreal bezel = w * 0.04;
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    p.drawRoundedRect(screen.adjusted(-bezel, -bezel, bezel, bezel * 0.6), bezel, bezel);
    p.setBrush(QColor(0x24, 0x24, 0x24));
    p.drawRect(screen);
    // An empty function leaves the screen dark; calling it would throw. The inner save and restore
    // drop the clip and whatever state the callback sets. The callback receives the rectangle in
    // the painter's own coordinates, not moved to the origin.
    if (onScreen) {
        p.save();
        p.setClipRect(screen);
        onScreen(screen);
        p.restore();
    }
    // Keyboard deck seen from the front.
    const qreal deckTop = screen.bottom() + bezel * 0.6;
    const qreal deckH = w * 0.05;
    QPolygonF deck;
    deck << QPointF(screen.left() - bezel * 2.2, deckTop)
         << QPointF(screen.right() + bezel * 2.2, deckTop)
         << QPointF(screen.right() + bezel * 3.2, deckTop + deckH)
         << QPointF(screen.left() - bezel * 3.2, deckTop + deckH);
    QLinearGradient metal(0, deckTop, 0, deckTop + deckH);
    metal.setColorAt(0, QColor(0xd5, 0xdb, 0xdf));
    metal.setColorAt(1, QColor(0xa9, 0xb2, 0xb8));
    p.setBrush(metal);
    p.drawPolygon(deck);
    p.setBrush(QColor(0x8d, 0x97, 0x9e));
    p.drawRoundedRect(QRectF(screen.center().x() - w * 0.09, deckTop, w * 0.18, deckH * 0.3), 3, 3);
    p.restore();
}

void drawSpeaker(QPainter& p, QPointF centre, qreal size, const QColor& colour) {
    p.save();
    p.setPen(Qt::NoPen);
    const qreal s = size;
    QPolygonF cone;
    // The cone starts at -0.12 s while the body ends at -0.08 s: painted second, it covers the
    // joint.
    cone << QPointF(-0.12 * s, -0.16 * s) << QPointF(0.12 * s, -0.42 * s)
         << QPointF(0.12 * s, 0.42 * s) << QPointF(-0.12 * s, 0.16 * s);
    cone.translate(centre);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(centre.x() - 0.32 * s, centre.y() - 0.17 * s, 0.24 * s, 0.34 * s),
                      0.04 * s, 0.04 * s);
    p.setBrush(colour.lighter(120));
    p.drawPolygon(cone);
    p.restore();
}

void drawWavefronts(QPainter& p, QPointF source, qreal first, qreal last, int count,
                    qreal halfAngleDeg, const QColor& colour, qreal width) {
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        // A single arc uses `first`; the general formula would divide zero by zero. With three
        // arcs from 10 to 30 the radii are 10, 20 and 30 and the opacities 1, 0.7 and 0.4,
        // replacing any alpha in `colour`.
        const qreal t = count == 1 ? 0 : i / static_cast<qreal>(count - 1);
        const qreal r = first + (last - first) * t;
        QColor c = colour;
        c.setAlphaF(1.0 - 0.6 * t);
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), qRound(-halfAngleDeg * 16),
                  qRound(2 * halfAngleDeg * 16));
    }
    p.restore();
}

// The two points must differ, since the direction is their difference divided by its length.
void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width, qreal head,
               bool both) {
    p.save();
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    auto tip = [&](QPointF at, QPointF dir) {
        QPolygonF tri;
        tri << at << at - dir * head + n * head * 0.5 << at - dir * head - n * head * 0.5;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(tri);
    };
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops 0.8 head short of the point, inside the triangle, whose base lies a full
    // head back. Its flat end is thus hidden and does not blunt the tip, as long as `width` stays
    // below 0.8 head.
    p.drawLine(both ? from + u * head * 0.8 : from, to - u * head * 0.8);
    tip(to, u);
    if (both) tip(from, -u);
    p.restore();
}

qreal burst(qreal x, qreal onset, qreal period, qreal decay) {
    if (x < onset) return 0;
    const qreal t = x - onset;
    const qreal attack = std::min(1.0, t / (period * 0.35));
    return attack * std::exp(-t / decay) * std::sin(2 * std::numbers::pi * t / period) *
           (0.75 + 0.25 * std::cos(2 * std::numbers::pi * t / (period * 2.7)));
}

void plotTrace(QPainter& p, const QRectF& box, qreal x0, qreal x1,
               const std::function<qreal(qreal)>& f, const QColor& colour, qreal width) {
    QPainterPath path;
    // Two samples per unit of width, and both ends included: a box 100 wide takes 201 points.
    const int steps = std::max(2, static_cast<int>(box.width() * 2));
    for (int i = 0; i <= steps; ++i) {
        const qreal fx = i / static_cast<qreal>(steps);
        const qreal x = x0 + (x1 - x0) * fx;
        // Subtracted because y grows downwards. Values beyond 1 are not clipped and leave the box.
        const QPointF pt(box.left() + box.width() * fx, box.center().y() - f(x) * box.height() / 2);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

void drawLabel(QPainter& p, const QFont& font, QPointF centre, const QString& text,
               const QColor& colour) {
    const QFontMetricsF fm(font);
    // The patch follows the font: half a line height is added to the text's width, shared between
    // both ends.
    const qreal w = fm.horizontalAdvance(text) + fm.height() * 0.5;
    const qreal h = fm.height() * 1.05;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), h / 3, h / 3);
    p.restore();
    drawCentredText(p, font, centre, text, colour);
}

void drawCard(QPainter& p, const QRectF& box, qreal radius) {
    p.save();
    p.setPen(Qt::NoPen);
    // Six nearly transparent layers, largest first, add up towards the card, so the shadow fades
    // outwards. Moved down, the largest shows 9 below the box, 6 at the sides and only 1 above.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 5));
        p.drawRoundedRect(box.translated(0, 3).adjusted(-i, -i + 2, i, i), radius + i, radius + i);
    }
    p.setBrush(kWhite);
    p.setPen(QPen(QColor(0xdd, 0xe3, 0xe7), 2));
    p.drawRoundedRect(box, radius, radius);
    p.restore();
}

}  // namespace pics
