// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/plot_events.h"

#include <QMouseEvent>

namespace {
// Filters the plot's mouse events and re-emits them as signals carrying both widget pixels and
// data coordinates. The hub is a direct child of its plot, found again by this object name, so
// callers of of() share one. For a move or a release, the filter converts the event, emits it,
// then compares the new in-axes state with the stored one to derive leftAxes. Range changes of the
// two axes are passed on signal to signal.
const char* const kHubName = "vt_plot_events";
}

PlotEvents* PlotEvents::of(QCustomPlot* plot) {
    if (auto* hub = plot->findChild<PlotEvents*>(kHubName, Qt::FindDirectChildrenOnly)) return hub;
    return new PlotEvents(plot);
}

PlotEvents::PlotEvents(QCustomPlot* plot) : QObject(plot), m_plot(plot) {
    setObjectName(kHubName);
    plot->setMouseTracking(true);  // motion without a button held
    plot->installEventFilter(this);
    // rangeChanged has a second overload that also gives the old range, so the one wanted is
    // named.
    connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &PlotEvents::xRangeChanged);
    connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &PlotEvents::yRangeChanged);
}

bool PlotEvents::isInAxes(const QPointF& pos) const {
    QCPAxisRect* rect = m_plot->axisRect();
    if (!rect) return false;
    const QRectF r = rect->rect();
    // With left 50 and width 400, x from 50 to 450 counts as inside.
    return pos.x() >= r.left() && pos.x() <= r.left() + r.width() && pos.y() >= r.top() &&
           pos.y() <= r.top() + r.height();
}

PlotMouseEvent PlotEvents::makeEvent(const QMouseEvent& event) const {
    PlotMouseEvent e;
    e.pos = event.position();
    e.inAxes = isInAxes(e.pos);
    e.x = m_plot->xAxis->pixelToCoord(e.pos.x());
    e.y = m_plot->yAxis->pixelToCoord(e.pos.y());
    e.button = event.button();
    e.buttons = event.buttons();
    e.modifiers = event.modifiers();
    e.doubleClick = event.type() == QEvent::MouseButtonDblClick;
    return e;
}

void PlotEvents::trackPointer(bool inAxes) {
    const bool wasIn = m_pointerInAxes;
    m_pointerInAxes = inAxes;
    if (wasIn && !inAxes) emit leftAxes();
}

bool PlotEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_plot) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const PlotMouseEvent e = makeEvent(*static_cast<QMouseEvent*>(event));
            // Stored directly: a press never emits leftAxes.
            m_pointerInAxes = e.inAxes;
            emit pressed(e);
            break;
        }
        case QEvent::MouseMove: {
            const PlotMouseEvent e = makeEvent(*static_cast<QMouseEvent*>(event));
            // Emitted before the flag is updated, so in these handlers pointerInAxes() still tells
            // the previous position, and leftAxes comes after moved.
            emit moved(e);
            trackPointer(e.inAxes);
            break;
        }
        case QEvent::MouseButtonRelease: {
            const PlotMouseEvent e = makeEvent(*static_cast<QMouseEvent*>(event));
            emit released(e);
            trackPointer(e.inAxes);
            break;
        }
        case QEvent::Leave:
            trackPointer(false);
            break;
        default:
            break;
    }
    return false;  // QCustomPlot still sees every event
}
