// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "plot/plot_labels.h"

class SpanSelector;

// The Δt label of a graph with a span selection: "Δt = 0.012346 s", the width of the
// selection in seconds (rounded to six decimals, then written with exactly six), in a
// measurement label centred at (0.5, 0.05) of the axes. At most one at a time.
// The graph's horizontal unit is given as units per second: 1 for an axis in seconds,
// the sample rate for an axis of sample positions.
// The program binds its own handlers to the selection and the plot and calls:
//   moved(min, max)    at every motion of a drag (the selector's onMove): replaces the label;
//   selected(min, max) at the end of a drag (the selector's onSelect): removes the label
//                      when both edges are equal;
//   released()         at every button release on the plot, after the selector has
//                      handled it: removes the label when no selection is shown;
//   remove()           (the Escape key): removes the label, if there is one.
// Redraws are asked for the next idle moment; the selection itself is never touched.
class DeltaTLabel : public QObject {
public:
    // Owned by `plot`; `span` is the selection whose width is measured.
    DeltaTLabel(QCustomPlot* plot, const SpanSelector* span, double unitsPerSecond = 1.0,
                const LabelStyle& style = labelStyle());

    void setUnitsPerSecond(double unitsPerSecond) { m_unitsPerSecond = unitsPerSecond; }
    double unitsPerSecond() const { return m_unitsPerSecond; }

    void moved(double min, double max);
    void selected(double min, double max);
    void released();
    void remove();

    // The label shown, or null.
    RoundedTextItem* label() const { return m_label; }
    // "Δt = …" for `seconds`.
    static QString text(double seconds);

private:
    QCustomPlot* m_plot;
    QPointer<const SpanSelector> m_span;
    double m_unitsPerSecond;
    LabelStyle m_style;
    QPointer<RoundedTextItem> m_label;
};
