#pragma once
// A picture read from a file the first time it is drawn. The large pictures
// of the screens that are not shown at start (several megabytes of pixels
// each) would otherwise be decoded, and their memory faulted in, before the
// window can appear.
#include <QPixmap>
#include <QSize>
#include <QString>

// The picture at a display size, with twice the pixels when the source has
// them so that it stays sharp on scaled displays.
QPixmap pixmap_at_size(const QPixmap& source, int width, int height);

class LazyPixmap {
public:
    LazyPixmap() = default;
    // Reads only the file's header: size() and readable() are known at once.
    // A display size makes get() return pixmap_at_size() of the picture.
    explicit LazyPixmap(const QString& path, QSize display = {});

    bool readable() const { return size_.isValid(); }
    QSize size() const { return size_; }
    // Decoded on the first call; null when the file can't be decoded.
    const QPixmap& get() const;

private:
    QString path_;
    QSize size_, display_;
    mutable QPixmap pixmap_;
    mutable bool decoded_ = false;
};
