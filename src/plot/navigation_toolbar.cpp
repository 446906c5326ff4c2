// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/navigation_toolbar.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <cmath>

#include "plot/overlay_layer.h"
#include "plot/toolbar_icons.h"
#include "plot/view_math.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// Runs the toolbar under a plot: view history, pan and zoom with the mouse, coordinate readout and
// saving. Mouse events reach onPressed, onMoved and onReleased, which share m_drag: the press
// stores the view and position, motions work from that stored state, and the release adds the
// resulting view to the history. Saving picks a format from the dialog, builds a job and ends in
// saveDone. Tool values serve as indices of m_actions and are cast to ToolbarIcon, so both enums
// must keep the same order.
ToolbarIcon iconOf(NavigationToolbar::Tool tool) {
    return static_cast<ToolbarIcon>(static_cast<int>(tool));
}

AxisLimits xLimits(const PlotView& v) { return {v.xLower, v.xUpper}; }
AxisLimits yLimits(const PlotView& v) { return {v.yLower, v.yUpper}; }
PlotView viewOf(AxisLimits x, AxisLimits y) { return {x.lower, x.upper, y.lower, y.upper}; }

}  // namespace

NavigationToolbar::NavigationToolbar(QCustomPlot* plot, QWidget* parent)
    : QWidget(parent), m_plot(plot) {
    addTool(Tool::Home, QStringLiteral("Réinitialiser la vue d'origine"));
    addTool(Tool::Back, QStringLiteral("Retour à la vue précédente"));
    addTool(Tool::Forward, QStringLiteral("Passer à la vue suivante"));
    addSeparator();
    addTool(Tool::Pan, QStringLiteral("Clic gauche : déplacer le graphique\n"
                                      "Clic droit : dilater/compresser le graphique"));
    addTool(Tool::Zoom, QStringLiteral("Zoomer sur un rectangle"));
    addSeparator();
    addTool(Tool::Subplots, QStringLiteral("Configure subplots"));
    addTool(Tool::Save, QStringLiteral("Enregistrer le graphique"));
    addSeparator();
    action(Tool::Pan)->setCheckable(true);
    action(Tool::Zoom)->setCheckable(true);
    action(Tool::Subplots)->setVisible(false);  // one set of axes: nothing to lay out

    connect(action(Tool::Home), &QAction::triggered, this, &NavigationToolbar::home);
    connect(action(Tool::Back), &QAction::triggered, this, &NavigationToolbar::back);
    connect(action(Tool::Forward), &QAction::triggered, this, &NavigationToolbar::forward);
    connect(action(Tool::Save), &QAction::triggered, this, &NavigationToolbar::save);
    // triggered comes from the user's click and not from setChecked, so setMode can set the check
    // marks without being called again.
    connect(action(Tool::Pan), &QAction::triggered, this,
            [this](bool on) { setMode(on ? Mode::Pan : Mode::None); });
    connect(action(Tool::Zoom), &QAction::triggered, this,
            [this](bool on) { setMode(on ? Mode::Zoom : Mode::None); });

    // Makes its buttons from the actions added so far, so it must come after the last addTool and
    // addSeparator.
    buildLayout();
    m_saveDirectory = dossier_de_depart();
    // Default readout with six significant digits, used until setCoordinateFormatter replaces it.
    m_formatter = [](double x, double y) {
        return QStringLiteral("x = %1    y = %2").arg(x, 0, 'g', 6).arg(y, 0, 'g', 6);
    };

    PlotEvents* events = PlotEvents::of(plot);
    connect(events, &PlotEvents::pressed, this, &NavigationToolbar::onPressed);
    connect(events, &PlotEvents::moved, this, &NavigationToolbar::onMoved);
    connect(events, &PlotEvents::released, this, &NavigationToolbar::onReleased);
    // Clears the readout and gives the arrow back, so that neither outlives the pointer's stay
    // over the axes.
    connect(events, &PlotEvents::leftAxes, this, [this] {
        m_readout->clear();
        updateCursor(false);
    });
}

QAction* NavigationToolbar::addTool(Tool tool, const QString& tooltip) {
    auto* a = new QAction(toolbarIcon(iconOf(tool)), QString(), this);
    a->setToolTip(tooltip);
    // The order of these calls is the order of the buttons, as buildLayout walks actions().
    addAction(a);
    m_actions[static_cast<int>(tool)] = a;
    return a;
}

void NavigationToolbar::addSeparator() {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
}

QAction* NavigationToolbar::action(Tool tool) const { return m_actions[static_cast<int>(tool)]; }

void NavigationToolbar::buildLayout() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    for (QAction* a : actions()) {
        if (a->isSeparator()) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            layout->addWidget(line);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 24));
        // A tool button does not follow its action's visibility by itself.
        button->setVisible(a->isVisible());
        connect(a, &QAction::changed, button, [button, a] { button->setVisible(a->isVisible()); });
        layout->addWidget(button);
    }
    // An empty slot next to the tools, filled later by addWidgetAfterTools. The stretch after it
    // pushes the second slot and the readout to the right.
    m_afterTools = new QHBoxLayout;
    m_afterTools->setSpacing(0);
    layout->addLayout(m_afterTools);
    layout->addStretch(1);
    m_beforeReadout = new QHBoxLayout;
    m_beforeReadout->setSpacing(0);
    layout->addLayout(m_beforeReadout);
    m_readout = new QLabel(this);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_readout);
}

// Pan and zoom exclude each other: each button is checked or unchecked from the mode, so choosing
// one releases the other. A drag under way ends first, because its next motion would be handled
// under the new mode.
void NavigationToolbar::setMode(Mode mode) {
    if (mode == m_mode) return;
    cancelDrag();
    m_mode = mode;
    action(Tool::Pan)->setChecked(mode == Mode::Pan);
    action(Tool::Zoom)->setChecked(mode == Mode::Zoom);
    updateCursor(PlotEvents::of(m_plot)->pointerInAxes());
    emit modeChanged(mode);
}

PlotView NavigationToolbar::currentView() const {
    const QCPRange x = m_plot->xAxis->range(), y = m_plot->yAxis->range();
    return {x.lower, x.upper, y.lower, y.upper};
}

// Sets the ranges without touching the history; callers that make a new view push it themselves.
// The queued replot lets several motions in a row share one redraw.
void NavigationToolbar::applyView(const PlotView& view) {
    m_plot->yAxis->setRange(view.yLower, view.yUpper);
    m_plot->xAxis->setRange(view.xLower, view.xUpper);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void NavigationToolbar::home() {
    // The history gives nothing when it has no view to return to; then neither the plot nor the
    // listeners are disturbed.
    if (auto view = m_history.home()) {
        applyView(*view);
        emit viewApplied();
    }
}

void NavigationToolbar::back() {
    if (auto view = m_history.back()) {
        applyView(*view);
        emit viewApplied();
    }
}

void NavigationToolbar::forward() {
    if (auto view = m_history.forward()) {
        applyView(*view);
        emit viewApplied();
    }
}

void NavigationToolbar::setCoordinateFormatter(std::function<QString(double, double)> formatter) {
    m_formatter = std::move(formatter);
}

void NavigationToolbar::setReadoutFont(const QFont& font) { m_readout->setFont(font); }

namespace {
QWidget* withMargins(QWidget* widget, int left, int right, QWidget* parent) {
    // Without margins the widget goes in as it is, with no box around it.
    if (left == 0 && right == 0) return widget;
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(left, 0, right, 0);
    layout->setSpacing(0);
    layout->addWidget(widget);
    return box;
}
}  // namespace

void NavigationToolbar::addWidgetAfterTools(QWidget* widget, int marginLeft, int marginRight) {
    m_afterTools->addWidget(withMargins(widget, marginLeft, marginRight, this));
}

void NavigationToolbar::addWidgetBeforeReadout(QWidget* widget, int marginLeft, int marginRight) {
    m_beforeReadout->addWidget(withMargins(widget, marginLeft, marginRight, this));
}

void NavigationToolbar::setCsvSource(QCPAbstractPlottable* source, const QStringList& columnNames,
                                     VisiblePoints visible) {
    // A null source is allowed: fileJob then takes the plot's first curve, if it has one.
    m_csvSource = source;
    m_csvColumns = columnNames;
    m_csvVisible = std::move(visible);
}

FileJob NavigationToolbar::fileJob(const QString& path, PlotFileFormat format) const {
    if (!isCsvFormat(format)) return plotPictureJob(m_plot, path, format);
    QCPAbstractPlottable* source = m_csvSource;
    if (!source && m_plot->plottableCount() > 0) source = m_plot->plottable(0);
    return visibleCsvJob(m_plot, path, source, m_csvColumns, csvFlavourOf(format), m_csvVisible);
}

// Writes at once and returns the result, with no dialog, no save runner and no failure message. A
// CSV exporter, when set, takes the place of the job for CSV formats; an empty job counts as a
// failure.
bool NavigationToolbar::saveTo(const QString& path, PlotFileFormat format) {
    if (isCsvFormat(format) && m_csvExporter) return m_csvExporter(path, csvFlavourOf(format));
    const FileJob job = fileJob(path, format);
    return job && job();
}

void NavigationToolbar::setSaveFailedHandler(std::function<void(const QString&)> handler) {
    m_saveFailed = std::move(handler);
}

void NavigationToolbar::save() {
    if (m_saving) return;  // one file at a time
    const QStringList filters = plotFileFilters();
    QString selected = filters.front();
    QString path =
        choisir_fichier_a_enregistrer(this, QStringLiteral("Enregistrer le graphique"),
                                      m_saveDirectory, filters.join(";;"), QString(), &selected);
    if (path.isEmpty()) return;
    PlotFileFormat format = plotFileFormatOfFilter(static_cast<int>(filters.indexOf(selected)));
    // A suffix typed by the user wins over the filter, and a name without a known suffix gets the
    // one of the chosen filter.
    if (auto named = plotFileFormatFromPath(path)) {
        // A ".csv" name keeps the CSV form chosen in the filter list.
        if (!(isCsvFormat(*named) && isCsvFormat(format))) format = *named;
    } else {
        path += plotFileSuffix(format);
    }
    // Remembered before writing, so the next dialog opens in this folder even when the save fails.
    m_saveDirectory = QFileInfo(path).absolutePath();
    // The exporter runs here and now, so m_saving need not be set.
    if (isCsvFormat(format) && m_csvExporter) {
        saveDone(path, m_csvExporter(path, csvFlavourOf(format)));
        return;
    }
    const FileJob job = fileJob(path, format);
    // An empty job means there is nothing that can be written; it is reported like a failed save.
    if (!job) {
        saveDone(path, false);
        return;
    }
    // The CSV of an hour of sound is gigabytes, and a folder may stop
    // answering: the file is written away from the window when it can be.
    m_saving = true;
    action(Tool::Save)->setEnabled(false);
    // The toolbar may be destroyed while the file is still being written; the callback then does
    // nothing.
    const QPointer<NavigationToolbar> self(this);
    auto done = [self, path](bool ok) {
        if (self) self->saveDone(path, ok);
    };
    // A runner that returns true has taken over the job and must call done, or the Save button
    // stays disabled. When it is not set or returns false, the job runs here and the window waits
    // for it.
    if (!m_saveRunner || !m_saveRunner(job, done)) done(job());
}

void NavigationToolbar::saveDone(const QString& path, bool ok) {
    m_saving = false;
    // Enabled again before any message appears, so a failed save can be tried anew.
    action(Tool::Save)->setEnabled(true);
    if (ok) return;
    if (m_saveFailed)
        m_saveFailed(path);
    else
        afficher_message(this, boites::enregistrement_graphique_impossible());
}

// --- Mouse -----------------------------------------------------------------

void NavigationToolbar::onPressed(const PlotMouseEvent& e) {
    // A second button pressed during a drag is ignored: the first one owns the drag until its
    // release.
    if (m_mode == Mode::None || m_drag.active || !e.inAxes) return;
    if (e.button != Qt::LeftButton && e.button != Qt::RightButton) return;
    // Recorded before the first change of view, so that Home and Back can return to the view the
    // user started from.
    m_history.recordHomeIfEmpty(currentView());
    m_drag.active = true;
    m_drag.button = e.button;
    m_drag.pressPos = e.pos;
    // Every motion is computed from this view and not from the last one drawn, so rounding errors
    // do not add up over a drag.
    m_drag.atPress = currentView();
    // The data point under the press, kept in axis coordinates: the stretch with the right button
    // works around it.
    m_drag.pivotX = e.x;
    m_drag.pivotY = e.y;
}

void NavigationToolbar::onMoved(const PlotMouseEvent& e) {
    if (m_drag.active) {
        if (m_mode == Mode::Pan)
            dragPan(e.pos);
        else if (m_mode == Mode::Zoom)
            updateZoomBand(e.pos);
    }
    // After a pan step the pointer stands over other coordinates.
    const double x = m_plot->xAxis->pixelToCoord(e.pos.x());
    // Computed anew from the pixel, since e.x and e.y may date from before the pan step.
    const double y = m_plot->yAxis->pixelToCoord(e.pos.y());
    m_readout->setText(e.inAxes && m_formatter ? m_formatter(x, y) : QString());
    updateCursor(e.inAxes);
}

void NavigationToolbar::onReleased(const PlotMouseEvent& e) {
    // Only the button that began the drag ends it.
    if (!m_drag.active || e.button != m_drag.button) return;
    if (m_mode == Mode::Pan) {
        // Applies the release position as well, which may differ from that of the last motion.
        dragPan(e.pos);
        m_drag.active = false;
        // One history entry for the whole drag, not one per motion.
        m_history.push(currentView());
        emit viewApplied();
    } else if (m_mode == Mode::Zoom) {
        finishZoom(e.pos);
    }
}

void NavigationToolbar::dragPan(const QPointF& pos) {
    const QRect rect = m_plot->axisRect()->rect();
    // Axes without area would mean a division by zero below.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // Fractions of the axes' size, positive towards higher values on each axis.
    const double fx = (pos.x() - m_drag.pressPos.x()) / rect.width();
    // Pixels count downwards, hence the sign: a move from y = 200 up to y = 170 in axes 300 pixels
    // high gives +0.1.
    const double fy = -(pos.y() - m_drag.pressPos.y()) / rect.height();
    const PlotView& v = m_drag.atPress;
    PlotView next;
    if (m_drag.button == Qt::LeftButton) {
        next = viewOf(pannedLimits(xLimits(v), fx), pannedLimits(yLimits(v), fy));
    } else {
        next = viewOf(stretchedLimits(xLimits(v), m_drag.pivotX, fx),
                      stretchedLimits(yLimits(v), m_drag.pivotY, fy));
    }
    // Motions that leave the view as it is cost no replot.
    if (next != currentView()) applyView(next);
}

// Adds the width to the left edge because QRect::right() is one less: axes from pixel 50 with a
// width of 400 allow x up to 450, not 449.
QPointF NavigationToolbar::clampToAxes(const QPointF& pos) const {
    const QRect r = m_plot->axisRect()->rect();
    return {std::clamp<double>(pos.x(), r.left(), r.left() + r.width()),
            std::clamp<double>(pos.y(), r.top(), r.top() + r.height())};
}

void NavigationToolbar::updateZoomBand(const QPointF& pos) {
    // Made at the first zoom drag, then hidden and reused.
    if (!m_zoomBand) {
        m_zoomBand = new QCPItemRect(m_plot);
        m_zoomBand->setLayer(overlayLayer(m_plot));
        m_zoomBand->setSelectable(false);
        m_zoomBand->setClipToAxisRect(false);
        m_zoomBand->setPen(QPen(Qt::black, 1.0, Qt::DashLine));
        m_zoomBand->setBrush(QColor(0, 0, 0, 20));
        // Corners in widget pixels, the unit of the mouse positions, so no axis conversion is
        // needed while dragging.
        m_zoomBand->topLeft->setType(QCPItemPosition::ptAbsolute);
        m_zoomBand->bottomRight->setType(QCPItemPosition::ptAbsolute);
    }
    const QPointF end = clampToAxes(pos);
    m_zoomBand->topLeft->setCoords(m_drag.pressPos);
    m_zoomBand->bottomRight->setCoords(end);
    m_zoomBand->setVisible(true);
    replotOverlay(m_plot);
}

void NavigationToolbar::finishZoom(const QPointF& pos) {
    const Qt::MouseButton button = m_drag.button;
    const QPointF start = m_drag.pressPos;
    // Comes before the size test, so that the band disappears even when the rectangle is
    // discarded.
    cancelDrag();
    const QPointF end = clampToAxes(pos);
    // Too small in one direction is enough to discard: a click, or a nearly flat band, leaves view
    // and history alone.
    if (std::abs(end.x() - start.x()) <= kMaxDiscardedZoomPixels ||
        std::abs(end.y() - start.y()) <= kMaxDiscardedZoomPixels)
        return;
    QCPAxis* xAxis = m_plot->xAxis;
    QCPAxis* yAxis = m_plot->yAxis;
    const double x1 = xAxis->pixelToCoord(start.x()), x2 = xAxis->pixelToCoord(end.x());
    const double y1 = yAxis->pixelToCoord(start.y()), y2 = yAxis->pixelToCoord(end.y());
    // The drag may go in any direction, and pixel y runs against axis y, so the ends are put in
    // order here.
    AxisLimits x{std::min(x1, x2), std::max(x1, x2)};
    AxisLimits y{std::min(y1, y2), std::max(y1, y2)};
    // The left button makes the rectangle the new view; the right one zooms out, with limits
    // worked out from the current view and the rectangle.
    if (button == Qt::RightButton) {
        const PlotView v = currentView();
        x = zoomedOutLimits(xLimits(v), x.lower, x.upper);
        y = zoomedOutLimits(yLimits(v), y.lower, y.upper);
    }
    applyView(viewOf(x, y));
    // Reads the ranges back from the axes, so the history holds what they accepted, which may
    // differ from what was asked.
    m_history.push(currentView());
    emit viewApplied();
}

// Also serves as the normal end of a zoom drag. A pan stopped this way keeps the view it has
// reached, without a history entry.
void NavigationToolbar::cancelDrag() {
    m_drag.active = false;
    if (m_zoomBand && m_zoomBand->visible()) {
        m_zoomBand->setVisible(false);
        replotOverlay(m_plot);
    }
}

void NavigationToolbar::updateCursor(bool inAxes) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (inAxes && m_mode == Mode::Pan) shape = Qt::SizeAllCursor;
    if (inAxes && m_mode == Mode::Zoom) shape = Qt::CrossCursor;
    // Called at every motion, so the widget is touched only when the shape changes. m_cursor
    // mirrors the plot's cursor, which holds as long as changes go through here.
    if (shape == m_cursor) return;
    m_cursor = shape;
    if (shape == Qt::ArrowCursor)
        m_plot->unsetCursor();
    else
        m_plot->setCursor(shape);
}
