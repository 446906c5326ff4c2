#include "grid_place.h"

namespace {

// A layout item that keeps fixed margins around its widget.
class PaddedItem : public QWidgetItem {
public:
    PaddedItem(QWidget* w, QMargins m) : QWidgetItem(w), m_(m) {}
    QSize sizeHint() const override { return grow(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return grow(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return grow(QWidgetItem::maximumSize()); }
    void setGeometry(const QRect& r) override { QWidgetItem::setGeometry(r.marginsRemoved(m_)); }
    QRect geometry() const override { return QWidgetItem::geometry().marginsAdded(m_); }

private:
    QSize grow(QSize s) const {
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
    if (widget->parentWidget() != layout->parentWidget()) widget->setParent(layout->parentWidget());
    auto* item = new PaddedItem(widget, c.marges);
    item->setAlignment(c.alignement);
    layout->addItem(item, c.row, c.column, c.row_span, c.column_span, c.alignement);
    widget->show();
}

void retirer(QGridLayout* layout, QWidget* widget) {
    if (!est_place(layout, widget)) return;
    layout->removeWidget(widget);
    widget->hide();
}

bool est_place(const QGridLayout* layout, const QWidget* widget) {
    return layout->indexOf(widget) >= 0;
}
