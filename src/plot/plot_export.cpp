// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/plot_export.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSvgGenerator>
#include <charconv>
#include <cmath>
#include <string>

#include "plot/waveform_plottable.h"

namespace {

struct FormatInfo {
    PlotFileFormat format;
    const char* filter;
    const char* suffix;
};

const FormatInfo kFormats[] = {
    {PlotFileFormat::Png, "Image PNG (*.png)", ".png"},
    {PlotFileFormat::Jpeg, "Image JPEG (*.jpg *.jpeg)", ".jpg"},
    {PlotFileFormat::Pdf, "Document PDF (*.pdf)", ".pdf"},
    {PlotFileFormat::Svg, "Image vectorielle SVG (*.svg)", ".svg"},
    {PlotFileFormat::Csv, "Données CSV, séparateur point-virgule (*.csv)", ".csv"},
};

// Shortest plain decimal text (no exponent) that reads back to the same double.
void appendNumber(std::string& out, double value) {
    char buffer[400];  // the longest fixed form of a double has 309 digits before the point
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

bool savePlotSvg(QCustomPlot* plot, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const int width = plot->viewport().width(), height = plot->viewport().height();
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    generator.setResolution(plot->logicalDpiX());
    generator.setTitle(QStringLiteral("Vel_turi"));
    QCPPainter painter;
    if (!painter.begin(&generator)) return false;
    plot->toPainter(&painter, width, height);
    if (!painter.end()) return false;
    return file.commit();
}

class CsvWriter {
public:
    explicit CsvWriter(const QString& path) : m_file(path) {}
    bool open(const QString& header) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        m_buffer = header.toStdString();
        m_buffer += '\n';
        return true;
    }
    void row(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        appendNumber(m_buffer, x);
        m_buffer += ';';
        appendNumber(m_buffer, y);
        m_buffer += '\n';
        if (m_buffer.size() > (1 << 20)) flush();
    }
    bool commit() {
        flush();
        return m_ok && m_file.commit();
    }

private:
    void flush() {
        if (m_file.write(m_buffer.data(), static_cast<qint64>(m_buffer.size())) !=
            static_cast<qint64>(m_buffer.size()))
            m_ok = false;
        m_buffer.clear();
    }
    QSaveFile m_file;
    std::string m_buffer;
    bool m_ok = true;
};

}  // namespace

QStringList plotFileFilters() {
    QStringList filters;
    for (const FormatInfo& f : kFormats) filters << QString::fromUtf8(f.filter);
    return filters;
}

PlotFileFormat plotFileFormatOfFilter(int filterIndex) {
    if (filterIndex < 0 || filterIndex >= static_cast<int>(std::size(kFormats)))
        return PlotFileFormat::Png;
    return kFormats[filterIndex].format;
}

std::optional<PlotFileFormat> plotFileFormatFromPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png") return PlotFileFormat::Png;
    if (suffix == "jpg" || suffix == "jpeg") return PlotFileFormat::Jpeg;
    if (suffix == "pdf") return PlotFileFormat::Pdf;
    if (suffix == "svg") return PlotFileFormat::Svg;
    if (suffix == "csv") return PlotFileFormat::Csv;
    return std::nullopt;
}

QString plotFileSuffix(PlotFileFormat format) {
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return QString::fromLatin1(f.suffix);
    return QString();
}

bool savePlotPicture(QCustomPlot* plot, const QString& path, PlotFileFormat format) {
    switch (format) {
        case PlotFileFormat::Png:
            return plot->savePng(path);
        case PlotFileFormat::Jpeg:
            return plot->saveJpg(path);
        case PlotFileFormat::Pdf:
            return plot->savePdf(path, 0, 0, QCP::epAllowCosmetic, QStringLiteral("Vel_turi"));
        case PlotFileFormat::Svg:
            return savePlotSvg(plot, path);
        case PlotFileFormat::Csv:
            return false;
    }
    return false;
}

bool saveVisibleCsv(QCustomPlot* plot, const QString& path, const QCPAbstractPlottable* source,
                    const QString& header) {
    if (!source) return false;
    const QCPRange visible = source->keyAxis() ? source->keyAxis()->range() : plot->xAxis->range();
    if (auto* waveform = qobject_cast<const WaveformPlottable*>(source)) {
        CsvWriter csv(path);
        if (!csv.open(header)) return false;
        const auto [first, last] = waveform->indexRange(visible.lower, visible.upper);
        if (waveform->summary()) {
            const std::vector<double>& v = *waveform->summary()->values();
            for (int64_t i = first; i <= last; ++i)
                csv.row(waveform->grid().x(i), v[i] * waveform->valueScale());
        }
        return csv.commit();
    }
    if (auto* graph = qobject_cast<const QCPGraph*>(source)) {
        CsvWriter csv(path);
        if (!csv.open(header)) return false;
        const QSharedPointer<QCPGraphDataContainer> data = graph->data();
        for (auto it = data->findBegin(visible.lower, false);
             it != data->constEnd() && it->key <= visible.upper; ++it)
            if (it->key >= visible.lower) csv.row(it->key, it->value);
        return csv.commit();
    }
    return false;
}
