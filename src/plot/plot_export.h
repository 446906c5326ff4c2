// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <QStringList>
#include <optional>

// Files a graph can be saved to.
enum class PlotFileFormat { Png, Jpeg, Pdf, Svg, Csv };

// The save dialog's filters (French), in this order: PNG, JPEG, PDF, SVG, CSV.
QStringList plotFileFilters();
PlotFileFormat plotFileFormatOfFilter(int filterIndex);
// Format named by the file's extension (case-insensitive), if any.
std::optional<PlotFileFormat> plotFileFormatFromPath(const QString& path);
// The usual extension, with its dot.
QString plotFileSuffix(PlotFileFormat format);

// Writes the picture of the whole plot at its size on screen. False when the file
// could not be written. Not for PlotFileFormat::Csv.
bool savePlotPicture(QCustomPlot* plot, const QString& path, PlotFileFormat format);

// Writes the points of `source` whose key lies in the visible horizontal range of the
// plot as CSV: a header row `header` (e.g. "temps_s;amplitude"), then one row per
// point "x;y", fields separated by semicolons, numbers with a decimal point, without
// exponent, and with as many digits as they need to read back exactly. `source` is a
// WaveformPlottable or a QCPGraph; non-finite values are skipped. False when the source is of
// another kind or the file could not be written.
bool saveVisibleCsv(QCustomPlot* plot, const QString& path, const QCPAbstractPlottable* source,
                    const QString& header);
