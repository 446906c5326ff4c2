// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>

#include "plot/plot_events.h"

class NavigationToolbar;

// Horizontal span selection across the whole height of a plot's axes, with any mouse
// button, drawn on the overlay layer (dragging it never redraws the curves).
// - A press within kGrabPixels of an edge of the shown selection drags that edge
//   (the nearer one); a press elsewhere inside it drags the whole selection; a press
//   anywhere else in the axes starts a new selection there and the old one vanishes.
// - A drag that started in the axes goes on outside them: the edge follows the
//   pointer's x beyond the visible range.
// - onMove(min, max) at every motion of a drag, onSelect(min, max) at its release,
//   always with min <= max. A selection no wider than minimumSpan() is dropped at the
//   release (isShown() is then false when onSelect runs).
// - The mouse is ignored while the given toolbar is in pan or zoom mode.
class SpanSelector : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultMinimumSpan = 1e-05;
    static constexpr int kGrabPixels = 10;

    // Connects to the plot's PlotEvents: build it after the toolbar and before the
    // program's own release handlers.
    explicit SpanSelector(QCustomPlot* plot, const NavigationToolbar* toolbar = nullptr);
    ~SpanSelector() override;

    void setOnMove(std::function<void(double min, double max)> callback);
    void setOnSelect(std::function<void(double min, double max)> callback);

    void setMinimumSpan(double span) { m_minimumSpan = span; }
    double minimumSpan() const { return m_minimumSpan; }
    // Fill at opacity 0.08 and edge lines (width 0.8 pt, opaque) of this colour.
    void setColor(const QColor& color);

    bool isShown() const { return m_shown; }
    bool isDragging() const { return m_drag != Drag::None; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

    // Shows the selection [min, max] without calling back.
    void setSelection(double min, double max);
    // Removes the selection without calling back.
    void clear();

private:
    enum class Drag { None, New, MinEdge, MaxEdge, Whole };

    void onPressed(const PlotMouseEvent& e);
    void onMoved(const PlotMouseEvent& e);
    void onReleased(const PlotMouseEvent& e);
    bool navigationActive() const;
    void updateItems();

    QCustomPlot* m_plot;
    QPointer<const NavigationToolbar> m_toolbar;
    std::function<void(double, double)> m_onMove;
    std::function<void(double, double)> m_onSelect;
    double m_minimumSpan = kDefaultMinimumSpan;
    QColor m_color = QColor(0xd6, 0x00, 0x93);

    bool m_shown = false;
    double m_min = 0.0;
    double m_max = 0.0;

    Drag m_drag = Drag::None;
    Qt::MouseButton m_button = Qt::NoButton;
    double m_pressX = 0.0;
    double m_anchor = 0.0;  // the edge that stays put while the other one follows the pointer
    double m_minAtPress = 0.0;
    double m_maxAtPress = 0.0;

    QPointer<QCPItemRect> m_fill;
    QPointer<QCPItemLine> m_minLine;
    QPointer<QCPItemLine> m_maxLine;
};
