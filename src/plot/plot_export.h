// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Files a graph can be saved to: four pictures and the two forms of CSV.
enum class PlotFileFormat { Png, Jpeg, Pdf, Svg, CsvSpreadsheet, CsvStandard };

// The save dialog's filters (French), in the order of PlotFileFormat.
QStringList plotFileFilters();
PlotFileFormat plotFileFormatOfFilter(int filterIndex);
// Format named by the file's extension (case-insensitive), if any; ".csv" gives
// CsvSpreadsheet.
std::optional<PlotFileFormat> plotFileFormatFromPath(const QString& path);
// The usual extension, with its dot.
QString plotFileSuffix(PlotFileFormat format);
bool isCsvFormat(PlotFileFormat format);

// Writes the picture of the whole plot at its size on screen, whole or not at all
// (plot_picture.cpp): a failure keeps an existing file as it was and leaves no
// other. False when the file could not be written. Not for the CSV formats.
bool savePlotPicture(QCustomPlot* plot, const QString& path, PlotFileFormat format);

// ---- CSV: tables of numbers ----------------------------------------------------
//
// The two forms of CSV the program writes:
// - CsvFlavour::Spreadsheet ("CSV pour tableur"): UTF-8 with a byte-order mark, ";"
//   between fields, "," as the decimal mark, CRLF line ends: what a French LibreOffice
//   or Excel opens as numbers with a double click. A field holding a comma (every
//   number with decimals: "0,25") is quoted, so that an import splitting on commas
//   too (LibreOffice's default) keeps it whole.
// - CsvFlavour::Standard (RFC 4180): UTF-8 without byte-order mark, "," between fields,
//   "." as the decimal mark, CRLF line ends: numpy.loadtxt(f, delimiter=',',
//   skiprows=1) and pandas.read_csv(f) read it as numbers.
// Both start with one header line of column names (French, with units: "temps (s)",
// "amplitude"), quoted only when a name holds the separator (or a comma), a quote or
// a line break.
// Numbers are plain decimals without exponent, with the fewest digits that read back
// as the very same double (whole numbers without decimal mark: 12345).
enum class CsvFlavour { Spreadsheet, Standard };

// CsvFlavour of PlotFileFormat::CsvSpreadsheet or CsvStandard.
CsvFlavour csvFlavourOf(PlotFileFormat format);
// The text of `value` as a CSV field of `flavour`.
std::string csvNumber(double value, CsvFlavour flavour);

// Writes a table of N named columns of doubles, row by row, with little memory. The
// file appears whole at commit(), or not at all (it is written through a QSaveFile).
//     CsvWriter csv(path, CsvFlavour::Spreadsheet);
//     if (!csv.open({"position", "temps (s)", "Micro 1", "Micro 2"})) return false;
//     for (int64_t i = first; i <= last; ++i) csv.row({double(i), i / rate, m1[i], m2[i]});
//     return csv.commit();
// A row holding a non-finite value is left out. A row whose length differs from the
// header's makes commit() fail.
class CsvWriter {
public:
    CsvWriter(const QString& path, CsvFlavour flavour);
    bool open(const QStringList& columnNames);
    void row(std::initializer_list<double> values) { row(values.begin(), values.size()); }
    void row(const double* values, std::size_t count);
    // False when the file could not be written (nothing is left behind then).
    bool commit();

private:
    void endLine();
    void flush();

    QSaveFile m_file;
    CsvFlavour m_flavour;
    std::size_t m_columns = 0;
    std::string m_buffer;
    bool m_ok = true;
};

// The whole table at once: `columns` all as long as each other, one per name.
bool writeCsvColumns(const QString& path, CsvFlavour flavour, const QStringList& columnNames,
                     const std::vector<std::span<const double>>& columns);

// Which points of a WaveformPlottable of `count` points the visible key range
// [lower, upper] covers: indices first .. end - 1. A program gives the rule by
// which it plays or saves a visible part, so that its CSV holds the very same
// points.
using VisiblePoints =
    std::function<std::pair<int64_t, int64_t>(double lower, double upper, int64_t count)>;

// Writes the points of `source` in the visible horizontal range of the plot, one row
// per point (key, value) under the header `columnNames` (two names, e.g.
// {"temps (s)", "amplitude"}). `source` is a WaveformPlottable or a QCPGraph. The
// points are those whose key lies in the range, or for a WaveformPlottable those
// that `visible` gives when it is set. False when the source is of another kind or
// the file could not be written.
bool saveVisibleCsv(QCustomPlot* plot, const QString& path, const QCPAbstractPlottable* source,
                    const QStringList& columnNames, CsvFlavour flavour,
                    const VisiblePoints& visible = {});

// The writing of a graph's file, prepared on the window's thread and run on
// any thread: what it writes was taken when it was made (a picture drawn, the
// visible points' shared samples or a copy of them), and it touches no
// widget. True when the file is whole.
using FileJob = std::function<bool()>;
// The picture of `plot` drawn now, written when the job runs.
FileJob plotPictureJob(QCustomPlot* plot, const QString& path, PlotFileFormat format);
// saveVisibleCsv's file, its points taken now and written when the job runs;
// nothing when `source` is of another kind.
FileJob visibleCsvJob(QCustomPlot* plot, const QString& path, const QCPAbstractPlottable* source,
                      const QStringList& columnNames, CsvFlavour flavour,
                      const VisiblePoints& visible = {});
