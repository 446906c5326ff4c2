// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/plot_export.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <tuple>

#include "plot/waveform_plottable.h"

namespace {

// Maps file formats to dialog filters and suffixes, and writes CSV tables in two flavours. Rows go
// through CsvWriter, which gathers text in memory, writes it out in blocks and replaces the target
// only in commit(). The order is open(), row() as often as needed, then commit(), whose result
// covers the failures met on the way. Exports of a plottable are split in two: visibleCsvJob()
// reads the plot and captures what the file needs, and the returned job does the writing without
// touching the plot.
struct FormatInfo {
    PlotFileFormat format;
    const char* filter;
    const char* suffix;
};

// The row order is the filter order in the dialog, and plotFileFormatOfFilter() uses a filter's
// position as an index here, so both follow when a row is moved.
const FormatInfo kFormats[] = {
    {PlotFileFormat::Png, "Image PNG (*.png)", ".png"},
    {PlotFileFormat::Jpeg, "Image JPEG (*.jpg *.jpeg)", ".jpg"},
    {PlotFileFormat::Pdf, "Document PDF (*.pdf)", ".pdf"},
    {PlotFileFormat::Svg, "Image vectorielle SVG (*.svg)", ".svg"},
    {PlotFileFormat::CsvSpreadsheet, "CSV pour tableur (séparateur ;, virgule décimale) (*.csv)",
     ".csv"},
    {PlotFileFormat::CsvStandard, "CSV (séparateur virgule, point décimal) (*.csv)", ".csv"},
};

char separatorOf(CsvFlavour flavour) { return flavour == CsvFlavour::Spreadsheet ? ';' : ','; }

// Shortest plain decimal text (no exponent) that reads back to the same double.
// In the spreadsheet form a number with a decimal comma is quoted: LibreOffice's
// import dialog splits fields on commas as well as semicolons unless told
// otherwise, and reads a quoted number as a number all the same.
void appendNumber(std::string& out, double value, CsvFlavour flavour) {
    char buffer[400];  // the longest fixed form of a double has 309 digits before the point
    // to_chars ignores the locale, so the point is always '.', and writes no terminating null:
    // result.ptr marks the end of the text.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const bool decimal = std::find(buffer, result.ptr, '.') != result.ptr;
    // In the spreadsheet form 3 stays 3, while 1.5 goes on to become "1,5" with its quotes.
    if (flavour == CsvFlavour::Standard || !decimal) {
        out.append(buffer, result.ptr);
        return;
    }
    std::replace(buffer, result.ptr, '.', ',');
    out += '"';
    out.append(buffer, result.ptr);
    out += '"';
}

// A header field, quoted (quotes doubled) when it holds what would end it; in
// the spreadsheet form a comma too, for the reason given above.
void appendName(std::string& out, const QString& name, CsvFlavour flavour) {
    const std::string text = name.toStdString();
    if (text.find_first_of(std::string{separatorOf(flavour), ',', '"', '\r', '\n'}) ==
        std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        // A name such as 5" disc is written as "5"" disc".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

QStringList plotFileFilters() {
    QStringList filters;
    for (const FormatInfo& f : kFormats) filters << QString::fromUtf8(f.filter);
    return filters;
}

PlotFileFormat plotFileFormatOfFilter(int filterIndex) {
    // An index outside the table, such as -1 for a filter that was not found, falls back to PNG.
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
    // Both CSV flavours share this suffix, so a path alone can't select the standard one; that
    // takes the filter index.
    if (suffix == "csv") return PlotFileFormat::CsvSpreadsheet;
    return std::nullopt;
}

QString plotFileSuffix(PlotFileFormat format) {
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return QString::fromLatin1(f.suffix);
    return QString();
}

bool isCsvFormat(PlotFileFormat format) {
    return format == PlotFileFormat::CsvSpreadsheet || format == PlotFileFormat::CsvStandard;
}

CsvFlavour csvFlavourOf(PlotFileFormat format) {
    // Formats that aren't CSV also give Spreadsheet, so isCsvFormat() has to be asked first.
    return format == PlotFileFormat::CsvStandard ? CsvFlavour::Standard : CsvFlavour::Spreadsheet;
}

std::string csvNumber(double value, CsvFlavour flavour) {
    std::string text;
    appendNumber(text, value, flavour);
    return text;
}

CsvWriter::CsvWriter(const QString& path, CsvFlavour flavour) : m_file(path), m_flavour(flavour) {}

bool CsvWriter::open(const QStringList& columnNames) {
    // QSaveFile writes to a temporary file, so an existing file at the path keeps its content
    // until commit() succeeds.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Fixes the width that each later row must have.
    m_columns = static_cast<std::size_t>(columnNames.size());
    m_buffer.clear();
    // The byte-order mark tells spreadsheets the file is UTF-8 (accents in the header).
    if (m_flavour == CsvFlavour::Spreadsheet) m_buffer += "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < columnNames.size(); ++i) {
        if (i > 0) m_buffer += separatorOf(m_flavour);
        appendName(m_buffer, columnNames[i], m_flavour);
    }
    endLine();
    return true;
}

void CsvWriter::row(const double* values, std::size_t count) {
    // A row of the wrong width is not written and makes commit() fail, so a table with a missing
    // row never replaces the file.
    if (count != m_columns) {
        m_ok = false;
        return;
    }
    // A row holding a NaN or an infinity is left out whole and is not an error: the columns stay
    // aligned, and the file just has fewer rows.
    if (!std::all_of(values, values + count, [](double v) { return std::isfinite(v); })) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) m_buffer += separatorOf(m_flavour);
        appendNumber(m_buffer, values[i], m_flavour);
    }
    endLine();
}

void CsvWriter::endLine() {
    m_buffer += "\r\n";
    // Written out in blocks of a little over 1 MiB, which keeps memory bounded on long exports
    // without a write for each row.
    if (m_buffer.size() > (1 << 20)) flush();
}

void CsvWriter::flush() {
    if (m_file.write(m_buffer.data(), static_cast<qint64>(m_buffer.size())) !=
        static_cast<qint64>(m_buffer.size()))
        m_ok = false;
    // Emptied even after a failed write; m_ok keeps the failure for commit().
    m_buffer.clear();
}

bool CsvWriter::commit() {
    if (!m_file.isOpen()) return false;
    flush();
    // Qt keeps up to 16 KB in its own buffer: a failure to write that part
    // shows only here, and QSaveFile would otherwise commit the file cut short.
    if (!m_file.flush()) m_ok = false;
    if (!m_ok) {
        // After cancelWriting(), commit() discards the temporary file and leaves the target as it
        // was.
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    return m_file.commit();
}

bool writeCsvColumns(const QString& path, CsvFlavour flavour, const QStringList& columnNames,
                     const std::vector<std::span<const double>>& columns) {
    // The shape is checked before the file is opened, so columns that don't match the names or
    // differ in length leave the disk untouched.
    if (columns.size() != static_cast<std::size_t>(columnNames.size())) return false;
    const std::size_t rows = columns.empty() ? 0 : columns.front().size();
    for (const auto& c : columns)
        if (c.size() != rows) return false;
    CsvWriter csv(path, flavour);
    if (!csv.open(columnNames)) return false;
    std::vector<double> values(columns.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) values[c] = columns[c][r];
        csv.row(values.data(), values.size());
    }
    return csv.commit();
}

// Must run where the plot may be read, since it takes the visible range and data now; the job
// holds only its own copies or shared constant values and can run later. An empty job means that
// there is nothing it can export.
FileJob visibleCsvJob(QCustomPlot* plot, const QString& path, const QCPAbstractPlottable* source,
                      const QStringList& columnNames, CsvFlavour flavour,
                      const VisiblePoints& visiblePoints) {
    // The table is one key column and one value column.
    if (!source || columnNames.size() != 2) return {};
    const QCPRange visible = source->keyAxis() ? source->keyAxis()->range() : plot->xAxis->range();
    if (auto* waveform = qobject_cast<const WaveformPlottable*>(source)) {
        auto [first, end] = waveform->indexRange(visible.lower, visible.upper);
        // The loop below stops before end, so the last index is raised by one: 10 and 19 become 10
        // and 20, which exports ten points. A pair from visiblePoints replaces this one and is
        // taken as already ending one past the last point.
        ++end;
        if (visiblePoints)
            std::tie(first, end) =
                visiblePoints(visible.lower, visible.upper, waveform->pointCount());
        // Both ends are clamped to the stored points, as the view can reach beyond the data. If
        // nothing is left, the file holds just the header.
        first = std::max<int64_t>(first, 0);
        end = std::min<int64_t>(end, waveform->pointCount());
        // The summary's values never change once drawn: the job shares them.
        std::shared_ptr<const std::vector<double>> values;
        if (waveform->summary()) values = waveform->summary()->values();
        return [path, columnNames, flavour, values, grid = waveform->grid(),
                scale = waveform->valueScale(), first, end] {
            CsvWriter csv(path, flavour);
            if (!csv.open(columnNames)) return false;
            // Stored values are scaled as they are written, so the shared vector needs no scaled
            // copy. Without a summary only the header is written.
            if (values)
                for (int64_t i = first; i < end; ++i) csv.row({grid.x(i), (*values)[i] * scale});
            return csv.commit();
        };
    }
    if (auto* graph = qobject_cast<const QCPGraph*>(source)) {
        // A graph's points may change in place: the visible ones are copied.
        std::vector<std::pair<double, double>> points;
        const QSharedPointer<QCPGraphDataContainer> data = graph->data();
        // The points are sorted by key, so the scan can stop at the first key past the upper
        // limit. Passing false leaves out the extra neighbour before the range that is used for
        // drawing lines.
        for (auto it = data->findBegin(visible.lower, false);
             it != data->constEnd() && it->key <= visible.upper; ++it)
            if (it->key >= visible.lower) points.emplace_back(it->key, it->value);
        return [path, columnNames, flavour, points = std::move(points)] {
            CsvWriter csv(path, flavour);
            if (!csv.open(columnNames)) return false;
            for (const auto& [key, value] : points) csv.row({key, value});
            return csv.commit();
        };
    }
    // Other kinds of plottable give an empty job.
    return {};
}

bool saveVisibleCsv(QCustomPlot* plot, const QString& path, const QCPAbstractPlottable* source,
                    const QStringList& columnNames, CsvFlavour flavour,
                    const VisiblePoints& visiblePoints) {
    const FileJob job = visibleCsvJob(plot, path, source, columnNames, flavour, visiblePoints);
    // An empty job is tested before it is called, since calling an empty std::function throws; the
    // result is then false and no file is made.
    return job && job();
}
