// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QStringList>
#include <cstdio>

namespace pics {
namespace {

// Families registered by loadFonts(); the fonts come from Debian packages and are
// never copied into the repository.
QString gIconFamily;
QString gRobotoFamily;

QString addFont(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families =
        id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "make_images: cannot read the font %s\n", qPrintable(path));
        return {};
    }
    return families.first();
}

}  // namespace

bool loadFonts() {
    const QString roboto = QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/");
    gIconFamily = addFont(QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    gRobotoFamily = addFont(roboto + QStringLiteral("Roboto-Regular.ttf"));
    for (const char* face :
         {"Roboto-Medium.ttf", "Roboto-Bold.ttf", "Roboto-Light.ttf", "Roboto-Italic.ttf"}) {
        if (addFont(roboto + QLatin1String(face)).isEmpty()) return false;
    }
    return !gIconFamily.isEmpty() && !gRobotoFamily.isEmpty();
}

QFont iconFont(qreal pixelSize) {
    QFont f(gIconFamily);
    f.setPixelSize(qRound(pixelSize));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont roboto(qreal pixelSize, int weight) {
    QFont f(gRobotoFamily);
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage newCanvas(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void beginPainting(QPainter& p, QImage& image) {
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPainterPath iconPath(char16_t codepoint, qreal emSize, QPointF centre) {
    // Material icons are drawn on a 24-unit grid whose em box is the whole icon, so
    // sizing by the em keeps every icon of a set at the same optical size.
    QPainterPath path;
    path.addText(0, 0, iconFont(emSize), QString(QChar(codepoint)));
    const QRectF box = path.boundingRect();
    return path.translated(centre - box.center());
}

void drawIcon(QPainter& p, char16_t codepoint, qreal emSize, QPointF centre, const QColor& colour) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(iconPath(codepoint, emSize, centre));
    p.restore();
}

void drawAlignedText(QPainter& p, const QFont& font, QPointF at, int align, const QString& text,
                     const QColor& colour) {
    const QFontMetricsF fm(font);
    const qreal width = fm.horizontalAdvance(text);
    qreal x = at.x();
    if (align == 0) x -= width / 2;
    if (align > 0) x -= width;
    // Centre the cap height rather than the whole line so that digits and capitals sit
    // in the middle of their cell.
    const qreal y = at.y() + fm.capHeight() / 2;
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x, y), text);
    p.restore();
}

void drawCentredText(QPainter& p, const QFont& font, QPointF centre, const QString& text,
                     const QColor& colour) {
    drawAlignedText(p, font, centre, 0, text, colour);
}

bool savePng(const QImage& image, const QString& path) {
    // Opaque pictures are stored without an alpha channel: smaller files, same look.
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255) {
                opaque = false;
                break;
            }
        }
    }
    QImageWriter writer(path, "png");
    writer.setQuality(0);  // for PNG: the strongest zlib level, still lossless
    if (!writer.write(opaque ? image.convertToFormat(QImage::Format_RGB32) : image)) {
        std::fprintf(stderr, "make_images: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace pics
