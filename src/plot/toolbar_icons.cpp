// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws the toolbar's icons as line art instead of loading image files. toolbarIcon asks
// renderIcon for a pixmap of each size, and renderIcon scales its painter so that paintIcon can
// work on a fixed grid, with y growing downwards. The shapes and pen widths grow together, and the
// picture is redrawn for each size instead of being stretched.
void drawArrowHead(QPainter& p, QPointF tip, QPointF dir) {
    // dir must have length 1, or the head changes size. Tip (20, 12) with direction (1, 0) has
    // normal (0, 1) and joins (15, 17), (20, 12) and (15, 7).
    const QPointF normal(-dir.y(), dir.x());
    const double length = 5.0;
    p.drawPolyline(
        QPolygonF{tip - dir * length + normal * length, tip, tip - dir * length - normal * length});
}

// Draws the icon on a 24 x 24 grid.
void paintIcon(QPainter& p, ToolbarIcon which) {
    QPen pen(QColor(0x20, 0x20, 0x20), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (which) {
        case ToolbarIcon::Home:
            p.drawPolyline(QPolygonF{{3, 12}, {12, 4}, {21, 12}});
            p.drawPolyline(QPolygonF{{6, 10}, {6, 20}, {18, 20}, {18, 10}});
            p.drawRect(QRectF(10, 14, 4, 6));
            break;
        case ToolbarIcon::Back:
            p.drawLine(QPointF(20, 12), QPointF(4, 12));
            drawArrowHead(p, {4, 12}, {-1, 0});
            break;
        case ToolbarIcon::Forward:
            p.drawLine(QPointF(4, 12), QPointF(20, 12));
            drawArrowHead(p, {20, 12}, {1, 0});
            break;
        case ToolbarIcon::Pan:
            p.drawLine(QPointF(12, 3), QPointF(12, 21));
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            drawArrowHead(p, {12, 3}, {0, -1});
            drawArrowHead(p, {12, 21}, {0, 1});
            drawArrowHead(p, {3, 12}, {-1, 0});
            drawArrowHead(p, {21, 12}, {1, 0});
            break;
        case ToolbarIcon::Zoom:
            p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
            // The painter holds its own copy of the pen, so the wider one must be set again; it
            // thickens only the handle.
            pen.setWidthF(3.0);
            p.setPen(pen);
            p.drawLine(QPointF(15, 15), QPointF(21, 21));
            break;
        case ToolbarIcon::Subplots:
            for (int i = 0; i < 3; ++i) {
                // The lines lie at y = 6, 12 and 18, with the middle knob at x = 15 and the others
                // at 8. The white brush hides the line behind each knob.
                const double y = 6 + 6 * i;
                p.drawLine(QPointF(3, y), QPointF(21, y));
                const double knob = (i == 1) ? 15 : 8;
                p.setBrush(Qt::white);
                p.drawRect(QRectF(knob - 2, y - 2.5, 4, 5));
                p.setBrush(Qt::NoBrush);
            }
            break;
        case ToolbarIcon::Save: {
            QPainterPath body;
            body.moveTo(4, 4);
            body.lineTo(17, 4);
            body.lineTo(20, 7);
            body.lineTo(20, 20);
            body.lineTo(4, 20);
            body.closeSubpath();
            p.drawPath(body);
            p.drawRect(QRectF(8, 4, 8, 5));
            p.drawRect(QRectF(7, 13, 10, 7));
            break;
        }
    }
}

QPixmap renderIcon(ToolbarIcon which, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A size of 48 gives a scale of 2, so the pen of width 2 draws 4 pixels wide.
    painter.scale(size / 24.0, size / 24.0);
    paintIcon(painter, which);
    return pixmap;
}

}  // namespace

QIcon toolbarIcon(ToolbarIcon which) {
    QIcon icon;
    // QIcon chooses between the two pixmaps by the size asked for, so larger or high-density
    // buttons can use the 48 pixel one.
    icon.addPixmap(renderIcon(which, 24));
    icon.addPixmap(renderIcon(which, 48));
    return icon;
}
