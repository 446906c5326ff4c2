// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QObject>
#include <QPointF>

// One mouse event on a graph, in the terms the graph's handlers need.
struct PlotMouseEvent {
    QPointF pos;          // widget pixels
    bool inAxes = false;  // the pointer is over the axes rectangle (edges included)
    double x = 0.0;       // data coordinates of pos on xAxis / yAxis, also outside the axes
    double y = 0.0;
    Qt::MouseButton button = Qt::NoButton;  // the button pressed or released
    Qt::MouseButtons buttons;               // buttons held
    Qt::KeyboardModifiers modifiers;
    bool doubleClick = false;  // a press that Qt reported as a double click
};

// Mouse and limit events of one QCustomPlot with one set of axes (axisRect(), xAxis,
// yAxis). Handlers run in the order they were connected: the toolbar and the span
// selectors connect when built, so the program's own handlers, connected later,
// see each event after them.
class PlotEvents : public QObject {
    Q_OBJECT
public:
    // The plot's hub, created on first use and owned by the plot.
    static PlotEvents* of(QCustomPlot* plot);

    QCustomPlot* plot() const { return m_plot; }
    bool isInAxes(const QPointF& pos) const;
    // Whether the pointer was over the axes at the last mouse event.
    bool pointerInAxes() const { return m_pointerInAxes; }

signals:
    void pressed(const PlotMouseEvent& event);
    void moved(const PlotMouseEvent& event);
    void released(const PlotMouseEvent& event);
    // The pointer left the axes: moved off them, or left the widget while over them.
    void leftAxes();
    // After each change of the horizontal limits, whatever its cause (one signal per
    // change; the toolbar sets the vertical limits first, so both are current here).
    void xRangeChanged(const QCPRange& range);
    void yRangeChanged(const QCPRange& range);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PlotEvents(QCustomPlot* plot);
    PlotMouseEvent makeEvent(const QMouseEvent& event) const;
    void trackPointer(bool inAxes);

    QCustomPlot* m_plot;
    bool m_pointerInAxes = false;
};
