// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a graph, each written whole or not at all: the picture goes
// into a QSaveFile, which replaces an existing file only once it is complete
// and leaves the old one as it was when the disk is full. QCustomPlot's own
// savePng/savePdf write straight to the path; the same pictures are drawn
// here into memory instead.
#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <functional>

#include "plot/plot_export.h"

namespace {

// The picture drawn by `draw` into memory (a graph's picture is small);
// empty when it could not be drawn.
QByteArray drawn(const std::function<bool(QIODevice&)>& draw) {
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (!draw(picture)) return {};
    picture.close();
    return picture.data();
}

// Writes the picture through a QSaveFile: the file appears only when every
// byte was written and flushed. Qt's image and SVG writers don't report a
// device that fails part way, and QSaveFile's commit alone misses a failure
// of the last flush of its buffer: either would put a file cut short in place
// of the old one.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

// The graph as QCustomPlot's savePng/saveJpg draw it (96 dots per inch).
bool writeRaster(QCustomPlot* plot, QIODevice& device, const char* format) {
    QImage image = plot->toPixmap().toImage();
    if (image.isNull()) return false;
    const int dotsPerMeter = qRound(96 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QImageWriter writer(&device, format);
    return writer.write(image);
}

// The graph as QCustomPlot's savePdf draws it: one page the size of the
// graph, in vectors, cosmetic pens allowed.
bool writePdf(QCustomPlot* plot, QIODevice& device) {
    const int width = plot->viewport().width(), height = plot->viewport().height();
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("Vel_turi"));
    writer.setResolution(plot->logicalDpiX());
    QPageLayout layout(
        QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    writer.setPageLayout(layout);
    QCPPainter painter;
    if (!painter.begin(&writer)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNonCosmetic, false);
    painter.setWindow(0, 0, width, height);
    plot->toPainter(&painter, width, height);
    return painter.end();
}

bool writeSvg(QCustomPlot* plot, QIODevice& device) {
    const int width = plot->viewport().width(), height = plot->viewport().height();
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    generator.setResolution(plot->logicalDpiX());
    generator.setTitle(QStringLiteral("Vel_turi"));
    QCPPainter painter;
    if (!painter.begin(&generator)) return false;
    plot->toPainter(&painter, width, height);
    return painter.end();
}

}  // namespace

FileJob plotPictureJob(QCustomPlot* plot, const QString& path, PlotFileFormat format) {
    QByteArray bytes;
    switch (format) {
        case PlotFileFormat::Png:
            bytes = drawn([&](QIODevice& d) { return writeRaster(plot, d, "png"); });
            break;
        case PlotFileFormat::Jpeg:
            bytes = drawn([&](QIODevice& d) { return writeRaster(plot, d, "jpg"); });
            break;
        case PlotFileFormat::Pdf:
            bytes = drawn([&](QIODevice& d) { return writePdf(plot, d); });
            break;
        case PlotFileFormat::Svg:
            bytes = drawn([&](QIODevice& d) { return writeSvg(plot, d); });
            break;
        case PlotFileFormat::CsvSpreadsheet:
        case PlotFileFormat::CsvStandard:
            return {};
    }
    return [path, bytes] { return writeWhole(path, bytes); };
}

bool savePlotPicture(QCustomPlot* plot, const QString& path, PlotFileFormat format) {
    const FileJob job = plotPictureJob(plot, path, format);
    return job && job();
}
