// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QFont>
#include <QPointF>

// Text in a box with rounded corners. The position alignment places the text itself
// (not its box) on the anchor, moved by offsetPoints (x right, y down); the box
// surrounds the text with paddingFactor x the font size on every side and rounds its
// corners with that same radius. Fill and border are drawn at boxOpacity, the text
// opaque. Rotation is not supported.
// While its anchor lies inside the clipping axes, a box that would cross an edge of
// them is moved inside (keepInsideAxes, on by default), so that the label is always
// read whole; a box larger than the axes keeps its top-left corner inside. An anchor
// outside the axes leaves the box where it falls, cut by their edges.
class RoundedTextItem : public QCPItemText {
    Q_OBJECT
public:
    explicit RoundedTextItem(QCustomPlot* parentPlot);

    void setOffsetPoints(const QPointF& offset) { m_offsetPoints = offset; }
    QPointF offsetPoints() const { return m_offsetPoints; }
    void setPaddingFactor(double factor) { m_paddingFactor = factor; }
    double paddingFactor() const { return m_paddingFactor; }
    void setBoxOpacity(double opacity) { m_boxOpacity = opacity; }
    double boxOpacity() const { return m_boxOpacity; }
    void setKeepInsideAxes(bool keep) { m_keepInside = keep; }
    bool keepInsideAxes() const { return m_keepInside; }

    // The box in widget pixels, as last drawn.
    QRectF boxRect() const;

protected:
    void draw(QCPPainter* painter) override;

private:
    void layout(QRectF& textRect, QRectF& box, const QPaintDevice* device) const;
    bool anchorInsideAxes() const;

    QPointF m_offsetPoints;
    double m_paddingFactor = 0.3;
    double m_boxOpacity = 1.0;
    bool m_keepInside = true;
};

// Look of the measurement labels drawn over a graph.
struct LabelStyle {
    QFont font;  // size in points; labelStyle() gives 18 pt, normal weight
    QColor textColor = Qt::black;
    QColor fill = QColor(0x92, 0xD0, 0x50);
    QColor border = QColor(0x40, 0x40, 0x40);
    double borderWidthPoints = 1.0;
    double opacity = 0.85;
    double paddingFactor = 0.3;
};
// The measurement label style in `family` (the application's font when empty).
LabelStyle labelStyle(const QString& family = QString());

// A label at a fraction of the axes, measured from their bottom-left corner, centred
// on that point both ways (the Δt label uses (0.5, 0.05)). On the overlay layer,
// which is redrawn at the next idle moment.
RoundedTextItem* addAxesFractionLabel(QCustomPlot* plot, const QString& text, double fx, double fy,
                                      const LabelStyle& style);

// A label beside the pointer at data position (x, y): left-aligned and starting
// 15 pt right of it when `rightOfPointer`, otherwise right-aligned and ending 15 pt
// left of it; the top of the text 10 pt above it. On the overlay layer, redrawn at
// the next idle moment.
RoundedTextItem* addPointerLabel(QCustomPlot* plot, const QString& text, double x, double y,
                                 bool rightOfPointer, const LabelStyle& style);

// Removes a label made above (nothing when null) and redraws the overlay at the next
// idle moment.
void removeLabel(QCustomPlot* plot, QCPAbstractItem* label);
