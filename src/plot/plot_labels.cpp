// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/plot_labels.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include "plot/overlay_layer.h"

namespace {

// Makes the labels drawn over a graph and paints each as text in a rounded box. The add functions
// build an item through makeLabel, then set its coordinate type, anchor and alignment and ask for
// an overlay replot at idle. At drawing time layout turns the anchor, offset, font size and
// padding into a text rectangle and a box in pixels of the target device, moving both inside the
// axes when that applies. boxRect runs the same layout against the plot widget, so it follows the
// item's present settings.
double fontPixelSize(const QFont& font, const QPaintDevice* device) {
    // A font sized in pixels reports a point size of -1, so its pixel size is taken as it is. At
    // 96 dpi, 18 pt gives 18 * 96 / 72 = 24 pixels.
    if (font.pointSizeF() > 0) return font.pointSizeF() * device->logicalDpiY() / 72.0;
    return font.pixelSize();
}

// Top-left corner of a rectangle of `size` aligned on `anchor`.
QPointF alignedTopLeft(const QPointF& anchor, const QSizeF& size, Qt::Alignment alignment) {
    // Without a centre, right or bottom flag the anchor stays the left or top edge. A width of 40
    // at x = 100 starts at 80 when centred and at 60 when right-aligned.
    double x = anchor.x(), y = anchor.y();
    if (alignment & Qt::AlignHCenter)
        x -= size.width() / 2.0;
    else if (alignment & Qt::AlignRight)
        x -= size.width();
    if (alignment & Qt::AlignVCenter)
        y -= size.height() / 2.0;
    else if (alignment & Qt::AlignBottom)
        y -= size.height();
    return {x, y};
}

// How far to move [lower, upper] so that it lies within [min, max]; when it can't,
// its lower end goes to min.
double shiftInto(double lower, double upper, double min, double max) {
    // The size test comes first, so an oversized box is never aligned on its far end. Within [0,
    // 100], [95, 115] moves by -15, [-5, 15] by 5, and the too wide [20, 140] by -20.
    if (upper - lower > max - min || lower < min) return min - lower;
    if (upper > max) return max - upper;
    return 0.0;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// The plot owns the item from its construction. The coordinate type and the coordinates are left
// to the caller, in that order: setType converts the present coordinates to keep the pixel
// position, so coordinates set before it would be rewritten.
RoundedTextItem* makeLabel(QCustomPlot* plot, const QString& text, const LabelStyle& style) {
    auto* item = new RoundedTextItem(plot);
    item->setLayer(overlayLayer(plot));
    item->setSelectable(false);
    item->setClipAxisRect(plot->axisRect());
    item->setText(text);
    item->setFont(style.font);
    item->setColor(style.textColor);
    item->setBrush(style.fill);
    QPen border(style.border);
    border.setWidthF(pointsToPixels(plot, style.borderWidthPoints));
    item->setPen(border);
    item->setBoxOpacity(style.opacity);
    item->setPaddingFactor(style.paddingFactor);
    item->position->setAxisRect(plot->axisRect());
    item->position->setAxes(plot->xAxis, plot->yAxis);
    return item;
}

}  // namespace

RoundedTextItem::RoundedTextItem(QCustomPlot* parentPlot) : QCPItemText(parentPlot) {
    // The margin around the text comes from m_paddingFactor in layout, not from the base item's
    // padding.
    setPadding(QMargins());
}

void RoundedTextItem::layout(QRectF& textRect, QRectF& box, const QPaintDevice* device) const {
    const QFont font = mainFont();
    const QFontMetricsF metrics(font, device);
    textRect = metrics.boundingRect(QRectF(), Qt::TextDontClip | mTextAlignment, mText);
    const double pointScale = device->logicalDpiY() / 72.0;
    // The offset is in points and scales with the device: 15 pt is 20 pixels at 96 dpi.
    const QPointF anchor = position->pixelPosition() + m_offsetPoints * pointScale;
    textRect.moveTopLeft(alignedTopLeft(anchor, textRect.size(), mPositionAlignment));
    const double pad = m_paddingFactor * fontPixelSize(font, device);
    box = textRect.adjusted(-pad, -pad, pad, pad);
    // Without clipping to an axis rectangle there are no edges to keep the box within, and
    // anchorInsideAxes relies on that rectangle being there.
    if (!m_keepInside || !clipToAxisRect() || !clipAxisRect()) return;
    if (!anchorInsideAxes()) return;
    const QRectF axes = clipAxisRect()->rect();
    // The border is stroked on the box's edge: half of it must fit too.
    const double half = mainPen().style() == Qt::NoPen ? 0.0 : mainPen().widthF() / 2.0;
    // The right and bottom edges give up one pixel more. Axes from 0 to 400 with a border 2 pixels
    // wide leave room from 1 to 398.
    const QRectF room = axes.adjusted(half, half, -half - 1.0, -half - 1.0);
    const double dx = shiftInto(box.left(), box.right(), room.left(), room.right());
    const double dy = shiftInto(box.top(), box.bottom(), room.top(), room.bottom());
    // Text and box move by the same amount, because draw reads the padding back from the distance
    // between their left edges.
    textRect.translate(dx, dy);
    box.translate(dx, dy);
}

bool RoundedTextItem::anchorInsideAxes() const {
    // Judged on the coordinates themselves: the axes map their ranges one pixel
    // above their rectangle, so that a point of the top row of data (a peak at the
    // top of the range) would fail a pixel test on a short graph.
    const QPointF c = position->coords();
    switch (position->type()) {
        case QCPItemPosition::ptPlotCoords: {
            const QCPAxis* x = position->keyAxis();
            const QCPAxis* y = position->valueAxis();
            // QCPRange::contains includes both ends, so a point exactly on a limit counts as
            // inside. A missing axis gives false, and the label is then not moved.
            return x && y && x->range().contains(c.x()) && y->range().contains(c.y());
        }
        case QCPItemPosition::ptAxisRectRatio:
            return c.x() >= 0.0 && c.x() <= 1.0 && c.y() >= 0.0 && c.y() <= 1.0;
        default:
            return QRectF(clipAxisRect()->rect()).contains(position->pixelPosition());
    }
}

QRectF RoundedTextItem::boxRect() const {
    QRectF text, box;
    layout(text, box, mParentPlot);
    return box;
}

void RoundedTextItem::draw(QCPPainter* painter) {
    QRectF textRect, box;
    layout(textRect, box, painter->device());
    // The padding is also the corner radius: 0.3 * 24 = 7.2 pixels for an 18 pt font at 96 dpi.
    const double pad = (textRect.left() - box.left());
    const double penPad = mainPen().widthF();
    // The box is widened by the pen width so that a label whose border alone reaches the clip area
    // is still painted.
    if (!box.adjusted(-penPad, -penPad, penPad, penPad).intersects(clipRect())) return;

    QPen pen = mainPen();
    pen.setColor(withOpacity(pen.color(), m_boxOpacity));
    QBrush brush = mainBrush();
    brush.setColor(withOpacity(brush.color(), m_boxOpacity));
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawRoundedRect(box, pad, pad);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(mainColor()));
    painter->setFont(mainFont());
    painter->drawText(textRect, Qt::TextDontClip | mTextAlignment, mText);
}

LabelStyle labelStyle(const QString& family) {
    LabelStyle style;
    if (!family.isEmpty()) style.font.setFamily(family);
    style.font.setPointSizeF(18.0);
    style.font.setWeight(QFont::Normal);
    return style;
}

RoundedTextItem* addAxesFractionLabel(QCustomPlot* plot, const QString& text, double fx, double fy,
                                      const LabelStyle& style) {
    RoundedTextItem* item = makeLabel(plot, text, style);
    item->position->setType(QCPItemPosition::ptAxisRectRatio);
    // A height fraction of 0.05 is stored as 0.95, close to the bottom edge.
    item->position->setCoords(fx, 1.0 - fy);  // the ratio grows downwards
    item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    replotOverlayWhenIdle(plot);
    return item;
}

RoundedTextItem* addPointerLabel(QCustomPlot* plot, const QString& text, double x, double y,
                                 bool rightOfPointer, const LabelStyle& style) {
    RoundedTextItem* item = makeLabel(plot, text, style);
    item->position->setType(QCPItemPosition::ptPlotCoords);
    item->position->setCoords(x, y);
    item->setPositionAlignment((rightOfPointer ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
    item->setTextAlignment(rightOfPointer ? Qt::AlignLeft : Qt::AlignRight);
    // The offset applies to the text, and the box reaches back towards the pointer by its padding:
    // at 96 dpi and 18 pt with factor 0.3, the gap is 20 - 7.2 = 12.8 pixels.
    item->setOffsetPoints(QPointF(rightOfPointer ? 15.0 : -15.0, -10.0));
    replotOverlayWhenIdle(plot);
    return item;
}

void removeLabel(QCustomPlot* plot, QCPAbstractItem* label) {
    if (!label) return;
    // removeItem deletes the item, so the caller's pointer must not be used afterwards.
    plot->removeItem(label);
    replotOverlayWhenIdle(plot);
}
