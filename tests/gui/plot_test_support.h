// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the graph tests: a shown plot of known size, and mouse drags sent as
// real events with the buttons held.
#pragma once

#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

inline std::unique_ptr<QCustomPlot> makeShownPlot(int width = 600, int height = 400) {
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(width, height);
    plot->xAxis->setRange(0.0, 10.0);
    plot->yAxis->setRange(-1.0, 1.0);
    plot->show();
    QApplication::processEvents();
    plot->replot();
    return plot;
}

inline QPointF pixelOf(const QCustomPlot& plot, double x, double y) {
    return {plot.xAxis->coordToPixel(x), plot.yAxis->coordToPixel(y)};
}

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& pos,
                      Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void mousePress(QWidget* w, const QPointF& pos, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseButtonPress, pos, button, button);
}

inline void mouseMoveHeld(QWidget* w, const QPointF& pos, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, button);
}

inline void mouseRelease(QWidget* w, const QPointF& pos, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// Press at `from`, move in `steps` steps to `to` with the button held, release there.
inline void mouseDrag(QWidget* w, const QPointF& from, const QPointF& to,
                      Qt::MouseButton button = Qt::LeftButton, int steps = 4) {
    mousePress(w, from, button);
    for (int i = 1; i <= steps; ++i)
        mouseMoveHeld(w, from + (to - from) * (double(i) / steps), button);
    mouseRelease(w, to, button);
}

inline void mouseClick(QWidget* w, const QPointF& pos, Qt::MouseButton button = Qt::LeftButton) {
    mousePress(w, pos, button);
    mouseRelease(w, pos, button);
}
