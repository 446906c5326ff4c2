/*
 * Gives widgets margins of their own in a grid by wrapping them in a layout item. The item reports
 * the widget's sizes with the margins added, and takes them off again when the layout hands it a
 * rectangle. placer starts by calling retirer, so a widget can be placed again to move it, and a
 * removed widget stays alive, hidden, for a later call.
 */
#include "widgets/grid_place.h"

namespace {

// A layout item that keeps fixed margins around its widget.
class PaddedItem : public QWidgetItem {
public:
    PaddedItem(QWidget* w, QMargins m) : QWidgetItem(w), m_(m) {}
    QSize sizeHint() const override { return grow(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return grow(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return grow(QWidgetItem::maximumSize()); }
    // The cell is aligned with the margins included, then the margins come
    // off: aligning the bare widget again inside the reduced cell would count
    // a right or bottom margin twice.
    void setGeometry(const QRect& r) override {
        QRect boite = r;
        const Qt::Alignment a = alignment();
        if (a & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) {
            QSize s = r.size().boundedTo(maximumSize());
            const QSize pref = sizeHint();
            // A 40 px wide widget with a right margin of 10, aligned right in a 100 px cell, gets
            // a 50 px box at x = 50 and so covers 50 to 90.
            if (a & Qt::AlignHorizontal_Mask) s.setWidth(qMin(s.width(), pref.width()));
            if (a & Qt::AlignVertical_Mask) s.setHeight(qMin(s.height(), pref.height()));
            int x = r.x(), y = r.y();
            if (a & Qt::AlignRight)
                x += r.width() - s.width();
            else if (!(a & Qt::AlignLeft))
                x += (r.width() - s.width()) / 2;
            if (a & Qt::AlignBottom)
                y += r.height() - s.height();
            else if (!(a & Qt::AlignTop))
                y += (r.height() - s.height()) / 2;
            boite = QRect(QPoint(x, y), s);
        }
        QWidgetItem::setGeometry(boite.marginsRemoved(m_));
    }
    QRect geometry() const override { return QWidgetItem::geometry().marginsAdded(m_); }

private:
    QSize grow(QSize s) const {
        // QWIDGETSIZE_MAX stands for "no limit" and is passed on without margins.
        const int w = s.width() >= QWIDGETSIZE_MAX ? s.width() : s.width() + m_.left() + m_.right();
        const int h =
            s.height() >= QWIDGETSIZE_MAX ? s.height() : s.height() + m_.top() + m_.bottom();
        return {w, h};
    }
    QMargins m_;
};

}  // namespace

void placer(QGridLayout* layout, QWidget* widget, const Cellule& c) {
    retirer(layout, widget);
    // addItem, unlike addWidget, does not give the widget its parent. setParent also hides the
    // widget, which the show() below undoes.
    if (widget->parentWidget() != layout->parentWidget()) widget->setParent(layout->parentWidget());
    auto* item = new PaddedItem(widget, c.marges);
    item->setAlignment(c.alignement);
    layout->addItem(item, c.row, c.column, c.row_span, c.column_span, c.alignement);
    widget->show();
}

void retirer(QGridLayout* layout, QWidget* widget) {
    if (!est_place(layout, widget)) return;
    // Deletes the layout item, not the widget.
    layout->removeWidget(widget);
    widget->hide();
}

bool est_place(const QGridLayout* layout, const QWidget* widget) {
    return layout->indexOf(widget) >= 0;
}
