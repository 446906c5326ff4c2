/*
 * Scales pictures for display and puts off decoding a file until get() is first called, then keeps
 * the result.
 */
#include "widgets/lazy_pixmap.h"

#include <QImageReader>

QPixmap pixmap_at_size(const QPixmap& source, int width, int height) {
    // Both dimensions must allow it: for a 100 x 50 display, a 200 x 90 source stays at ratio 1.
    const qreal ratio = (source.width() >= 2 * width && source.height() >= 2 * height) ? 2 : 1;
    QPixmap p = source.scaled(int(width * ratio), int(height * ratio), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    p.setDevicePixelRatio(ratio);
    return p;
}

LazyPixmap::LazyPixmap(const QString& path, QSize display) : path_(path), display_(display) {
    QImageReader reader(path);
    if (reader.canRead()) size_ = reader.size();
}

const QPixmap& LazyPixmap::get() const {
    if (!decoded_ && readable()) {
        const QPixmap source(path_);
        pixmap_ = display_.isValid() && !source.isNull()
                      ? pixmap_at_size(source, display_.width(), display_.height())
                      : source;
    }
    // Set after a failure too, so an unreadable file is not tried again.
    decoded_ = true;
    return pixmap_;
}
