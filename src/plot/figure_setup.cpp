// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/figure_setup.h"

#include <QGridLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

#include "plot/overlay_layer.h"

namespace {

// Builds and styles the plots of the program: a new widget, its place above a toolbar, then axes,
// grids, legend and title. Lengths and paddings given in points are turned into whole pixels for
// the plot at hand. The title is not kept in a variable: it carries a fixed object name, and later
// calls find it again by searching the plot's layout for that name.
const char* const kTitleName = "vt_figure_title";

// An empty family leaves the default family in place; size and weight are set either way.
QFont fontOf(const QString& family, double points, bool bold) {
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void styleAxis(QCustomPlot* plot, QCPAxis* axis, const QString& label, double paddingPoints,
               const FigureStyle& style) {
    axis->setLabel(label);
    axis->setLabelFont(fontOf(style.labelFontFamily, 16.0, true));
    axis->setLabelPadding(static_cast<int>(std::lround(pointsToPixels(plot, paddingPoints))));
    axis->setTickLabelFont(fontOf(style.labelFontFamily, 10.0, false));
    // The first argument is the length inside the axes, the second outside: 0 inside makes the
    // ticks point outwards.
    axis->setTickLength(0, static_cast<int>(std::lround(pointsToPixels(plot, 3.5))));
    axis->setSubTickLength(0, static_cast<int>(std::lround(pointsToPixels(plot, 2.0))));
    axis->setSubTicks(true);
    QPen minor(QColor(0x33, 0x33, 0x33));
    // Opacity goes in as an alpha of 0 to 255: 0.6 * 255 = 153.
    minor.setColor(QColor(0x33, 0x33, 0x33, static_cast<int>(std::lround(0.6 * 255))));
    minor.setWidthF(pointsToPixels(plot, 0.5));
    minor.setStyle(Qt::DotLine);
    axis->grid()->setSubGridPen(minor);
    axis->grid()->setSubGridVisible(true);
    axis->grid()->setVisible(true);
}

// Top and right axes frame the axes, like the bottom and left ones, without ticks.
void frameAxes(QCPAxis* axis) {
    axis->setVisible(true);
    axis->setTicks(false);
    axis->setTickLabels(false);
    axis->grid()->setVisible(false);
}

// An axis reduced to its frame line.
void hideAxis(QCPAxis* axis) {
    frameAxes(axis);
    axis->setLabel(QString());
    axis->grid()->setSubGridVisible(false);
}

void setFrameColor(QCPAxis* axis, const QColor& color) {
    // Starts from the current pen so that its width and style are kept.
    QPen pen = axis->basePen();
    pen.setColor(color);
    axis->setBasePen(pen);
}

}  // namespace

QCustomPlot* newFigure(QWidget* parent, const QString& name) {
    auto* figure = new QCustomPlot(parent);
    figure->setObjectName(name);
    figure->setMinimumSize(100, 80);
    // Curves are min/max columns: antialiasing them costs much on long sounds
    // and changes nothing visible.
    figure->setNotAntialiasedElements(QCP::aePlottables);
    figure->setNoAntialiasingOnDrag(true);
    return figure;
}

void placeFigure(QWidget* panel, QCustomPlot* figure, QWidget* toolbar,
                 const QMargins& figureMargins) {
    // The cast also gives null for a layout of another kind, and a widget takes no second layout:
    // the panel must have a grid or none at all.
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    if (!grid) {
        grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    // Row 0 alone stretches, so extra height goes to the figure and the toolbar keeps its own.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    // The margins belong to the figure's cell alone: a box of its own carries them.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(figureMargins);
    box->setSpacing(0);
    box->addWidget(figure);
    grid->addLayout(box, 0, 0);
    grid->addWidget(toolbar, 1, 0);
}

QCPTextElement* setupFigure(QCustomPlot* plot, const FigureStyle& style) {
    plot->setBackground(Qt::white);
    // Tick labels with a decimal point, like every readout of the program, whatever
    // the locale ("0.2", never "0,2"), and no group separator.
    QLocale numbers(QLocale::C);
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    plot->setLocale(numbers);
    styleAxis(plot, plot->xAxis, style.xLabel, style.xLabelPaddingPoints, style);
    styleAxis(plot, plot->yAxis, style.yLabel, style.yLabelPaddingPoints, style);
    plot->yAxis->setTickLabels(style.yTickLabels);
    frameAxes(plot->xAxis2);
    frameAxes(plot->yAxis2);
    // Must follow styleAxis, which turns the grids on and sets the labels, and the tick label
    // choice above, which this overrides.
    if (style.axesHidden) {
        hideAxis(plot->xAxis);
        hideAxis(plot->yAxis);
    }
    for (QCPAxis* axis : plot->axisRect()->axes()) setFrameColor(axis, style.frameColor);
    if (style.legendFontPoints > 0.0) {
        plot->legend->setVisible(true);
        plot->legend->setFont(fontOf(style.labelFontFamily, style.legendFontPoints, false));
        // Element 0 of the inset layout is the legend that the plot creates by itself.
        plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    }

    overlayLayer(plot);  // made now, so that the first replot sets up its buffer

    QCPTextElement* title = figureTitle(plot);
    if (!style.hasTitle) return title;
    if (!title) {
        // Pushes the axis rect down one row, which leaves cell (0, 0) free for the title.
        plot->plotLayout()->insertRow(0);
        title = new QCPTextElement(plot, style.title, fontOf(style.titleFontFamily, 20.0, true));
        title->setObjectName(kTitleName);
        plot->plotLayout()->addElement(0, 0, title);
    }
    title->setText(style.title);
    title->setTextColor(style.titleColor);
    const int gap = static_cast<int>(std::lround(pointsToPixels(plot, style.titleGapPoints)));
    title->setMargins(QMargins(0, 0, 0, gap));
    // The gap is the title's bottom margin alone; row spacing would be added to it.
    plot->plotLayout()->setRowSpacing(0);
    return title;
}

QCPTextElement* figureTitle(QCustomPlot* plot) {
    QCPLayoutGrid* layout = plot->plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i) {
        // The axis rect sits in the same layout and empty cells give null; the cast turns both
        // into null.
        auto* text = qobject_cast<QCPTextElement*>(layout->elementAt(i));
        if (text && text->objectName() == kTitleName) return text;
    }
    return nullptr;
}

void setFigureTitle(QCustomPlot* plot, const QString& text, const QColor& color) {
    // Without a title the call does nothing: it never adds one.
    if (QCPTextElement* title = figureTitle(plot)) {
        title->setText(text);
        title->setTextColor(color);
    }
}
