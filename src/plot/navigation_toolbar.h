// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QPointer>
#include <QWidget>
#include <functional>

#include "plot/plot_events.h"
#include "plot/plot_export.h"
#include "plot/view_history.h"

class QAction;
class QHBoxLayout;
class QLabel;

// Navigation toolbar placed under one QCustomPlot: Home, Back, Forward, |, Pan, Zoom,
// |, Subplots (always hidden), Save, |, then room for the program's widgets, and a
// coordinate readout at the right end. widget->actions() lists the tools in that
// order, separators included.
// - Pan mode: a left drag in the axes moves the view, a right drag stretches or
//   compresses each axis about the point pressed (10x per axis length dragged).
// - Zoom mode: a left drag draws a rectangle and zooms into it, a right drag zooms
//   out so that the current view fits in the rectangle; a rectangle of
//   kMaxDiscardedZoomPixels or less in either direction is discarded.
// - The modes exclude each other; pressing the lit mode again turns it off.
// - Home/Back/Forward move through the view history (see ViewHistory).
class NavigationToolbar : public QWidget {
    Q_OBJECT
public:
    enum class Tool { Home, Back, Forward, Pan, Zoom, Subplots, Save };
    enum class Mode { None, Pan, Zoom };
    static constexpr int kMaxDiscardedZoomPixels = 5;

    // Connects to the plot's PlotEvents before any later handler.
    explicit NavigationToolbar(QCustomPlot* plot, QWidget* parent = nullptr);

    QCustomPlot* plot() const { return m_plot; }
    QAction* action(Tool tool) const;

    Mode mode() const { return m_mode; }
    bool isPanActive() const { return m_mode == Mode::Pan; }
    bool isZoomActive() const { return m_mode == Mode::Zoom; }
    void setMode(Mode mode);

    ViewHistory& history() { return m_history; }
    const ViewHistory& history() const { return m_history; }
    void clearHistory() { m_history.clear(); }
    PlotView currentView() const;
    // Sets the vertical, then the horizontal limits (so both are current when the
    // horizontal change is reported) and asks for a replot.
    void applyView(const PlotView& view);

    // Text of the readout while the pointer is over the axes (empty outside them).
    void setCoordinateFormatter(std::function<QString(double x, double y)> formatter);
    QLabel* readout() const { return m_readout; }
    void setReadoutFont(const QFont& font);

    // Widgets packed left, after the tools, in the order added.
    void addWidgetAfterTools(QWidget* widget, int marginLeft = 0, int marginRight = 0);
    // Widgets packed right, just left of the readout, in the order added.
    void addWidgetBeforeReadout(QWidget* widget, int marginLeft = 0, int marginRight = 0);

    // CSV export of the points of `source` in the visible range (by default the plot's
    // first plottable), under the header `columnNames`, e.g. {"temps (s)", "amplitude"};
    // `visible` decides which points of a WaveformPlottable are visible (see
    // saveVisibleCsv).
    void setCsvSource(QCPAbstractPlottable* source, const QStringList& columnNames,
                      VisiblePoints visible = {});
    // A table of another shape (several curves, more columns): `exporter` writes it,
    // for instance with CsvWriter, and says whether the file was written.
    using CsvExporter = std::function<bool(const QString& path, CsvFlavour flavour)>;
    void setCsvExporter(CsvExporter exporter) { m_csvExporter = std::move(exporter); }
    // Saves without a dialog; false when the file could not be written.
    bool saveTo(const QString& path, PlotFileFormat format);
    void setSaveDirectory(const QString& directory) { m_saveDirectory = directory; }
    QString saveDirectory() const { return m_saveDirectory; }
    // Called when a save chosen in the dialog fails (by default a message box).
    void setSaveFailedHandler(std::function<void(const QString& path)> handler);
    // Where the Save tool's file is written: `run` runs the job away from the
    // window's thread, then `done` with its result on it, and says false when
    // it can't start. Without one, the file is written at once, here. A table
    // of another shape (setCsvExporter) is always written here. The Save tool
    // is disabled while its file is being written.
    using SaveRunner = std::function<bool(FileJob job, std::function<void(bool ok)> done)>;
    void setSaveRunner(SaveRunner run) { m_saveRunner = std::move(run); }
    bool isSaving() const { return m_saving; }

public slots:
    void home();
    void back();
    void forward();
    // The Save tool: the save dialog, then saveTo().
    void save();

signals:
    void modeChanged(NavigationToolbar::Mode mode);
    // A view was set by Home, Back, Forward or a completed pan or zoom.
    void viewApplied();

private:
    struct Drag {
        bool active = false;
        Qt::MouseButton button = Qt::NoButton;
        QPointF pressPos;
        PlotView atPress;
        double pivotX = 0.0;
        double pivotY = 0.0;
    };

    QAction* addTool(Tool tool, const QString& tooltip);
    void addSeparator();
    void buildLayout();
    void onPressed(const PlotMouseEvent& e);
    void onMoved(const PlotMouseEvent& e);
    void onReleased(const PlotMouseEvent& e);
    void dragPan(const QPointF& pos);
    void updateZoomBand(const QPointF& pos);
    void finishZoom(const QPointF& pos);
    void cancelDrag();
    QPointF clampToAxes(const QPointF& pos) const;
    void updateCursor(bool inAxes);

    QCustomPlot* m_plot;
    QAction* m_actions[7] = {};
    Mode m_mode = Mode::None;
    ViewHistory m_history;
    Drag m_drag;
    QCPItemRect* m_zoomBand = nullptr;
    QLabel* m_readout = nullptr;
    QHBoxLayout* m_afterTools = nullptr;
    QHBoxLayout* m_beforeReadout = nullptr;
    std::function<QString(double, double)> m_formatter;
    QPointer<QCPAbstractPlottable> m_csvSource;
    QStringList m_csvColumns = {QStringLiteral("x"), QStringLiteral("y")};
    VisiblePoints m_csvVisible;
    CsvExporter m_csvExporter;
    QString m_saveDirectory;
    std::function<void(const QString&)> m_saveFailed;
    SaveRunner m_saveRunner;
    bool m_saving = false;
    // The file's writing, what it holds taken now (not for setCsvExporter's tables).
    FileJob fileJob(const QString& path, PlotFileFormat format) const;
    void saveDone(const QString& path, bool ok);
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
};
