// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/delta_t_label.h"

#include <cmath>

#include "plot/span_selector.h"

DeltaTLabel::DeltaTLabel(QCustomPlot* plot, const SpanSelector* span, double unitsPerSecond,
                         const LabelStyle& style)
    : QObject(plot), m_plot(plot), m_span(span), m_unitsPerSecond(unitsPerSecond), m_style(style) {}

QString DeltaTLabel::text(double seconds) {
    // Rounded to six decimals first, then written with exactly six.
    const double rounded = std::round(seconds * 1e6) / 1e6;
    return QString("Δt = %1 s").arg(rounded, 0, 'f', 6);
}

void DeltaTLabel::moved(double min, double max) {
    // The ends may come in either order (an edge dragged past the other).
    const double seconds = std::abs(max - min) / m_unitsPerSecond;
    remove();
    m_label = addAxesFractionLabel(m_plot, text(seconds), 0.5, 0.05, m_style);
}

void DeltaTLabel::selected(double min, double max) {
    if (min == max) remove();
}

void DeltaTLabel::released() {
    if (!m_span || !m_span->isShown()) remove();
}

void DeltaTLabel::remove() {
    if (!m_label) return;
    removeLabel(m_plot, m_label);
    m_label = nullptr;
}
