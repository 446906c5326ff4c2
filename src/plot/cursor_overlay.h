// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QObject>
#include <QPointer>

// Vertical line across the whole height of a plot's axes at one x, drawn on the
// overlay layer: moving it never redraws the curves.
class CursorOverlay : public QObject {
    Q_OBJECT
public:
    // Colour "#d60093", width 1 px, hidden.
    explicit CursorOverlay(QCustomPlot* plot);
    ~CursorOverlay() override;

    void setPen(const QPen& pen);
    void showAt(double x);
    void hide();
    bool isShown() const { return m_shown; }
    double position() const { return m_x; }

private:
    QCustomPlot* m_plot;
    QPointer<QCPItemLine> m_line;
    bool m_shown = false;
    double m_x = 0.0;
};
