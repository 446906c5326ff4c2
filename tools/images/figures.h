// SPDX-License-Identifier: GPL-3.0-or-later
// Flat drawings shared by the home pictures and the measurement principle.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

namespace pics {

// A microphone on its stand; `top` is the top of its head, `height` its full height.
void drawMicrophone(QPainter& p, QPointF top, qreal height, const QColor& colour);

// Two hands clapping, seen from the side, with the lines of the bang; `size` is their height.
void drawClappingHands(QPainter& p, QPointF centre, qreal size);

// A laptop whose screen is `screen`; `onScreen` draws the screen contents.
void drawLaptop(QPainter& p, const QRectF& screen, const std::function<void(QRectF)>& onScreen);

// A loudspeaker facing right, `size` high, centred on `centre`.
void drawSpeaker(QPainter& p, QPointF centre, qreal size, const QColor& colour);

// Arcs of a wave leaving `source` to the right, between radii `first` and `last`.
void drawWavefronts(QPainter& p, QPointF source, qreal first, qreal last, int count,
                    qreal halfAngleDeg, const QColor& colour, qreal width);

// A line from `from` to `to` ending in an arrow head (both ends if `both`).
void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width, qreal head,
               bool both = false);

// A sound burst as a microphone records it: silence, then a damped oscillation that
// starts at `onset` (in the same units as x). Returns the trace value at x in [-1, 1].
qreal burst(qreal x, qreal onset, qreal period, qreal decay);

// Plots y = f(x) for x in [x0, x1] into `box` (y in [-1, 1] fills the box height).
void plotTrace(QPainter& p, const QRectF& box, qreal x0, qreal x1,
               const std::function<qreal(qreal)>& f, const QColor& colour, qreal width);

// Text centred on a point, on a white patch that hides what lies behind it.
void drawLabel(QPainter& p, const QFont& font, QPointF centre, const QString& text,
               const QColor& colour);

// A white card with a soft shadow and a thin border.
void drawCard(QPainter& p, const QRectF& box, qreal radius);

}  // namespace pics
