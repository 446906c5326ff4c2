/*
 * Plots a table's distances against its delays, with the fitted line through the origin, whose
 * slope is the speed in m/s. The constructor builds the figure, its two empty graphs and the
 * toolbar once. Each call to afficher then replaces the points from the whole table, sets the axes
 * and asks for a fit. The fit decides what is shown with the points: the line and its slope, or a
 * hint on what to measure.
 */
#include "app/speed_screen/measurement_graph.h"

#include <qcustomplot.h>

#include <algorithm>

#include "plot/figure_setup.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_labels.h"
#include "speed/decimal_text.h"
#include "speed/measurement_table.h"

namespace {
const QColor couleur_points("#0B99E4");
const QColor couleur_droite("#d60093");
}  // namespace

QString nombre_virgule(double valeur, int decimales) {
    return QString::fromStdString(decimal_comma(valeur, decimales));
}

GraphiqueMesures::GraphiqueMesures(QWidget* parent) : QFrame(parent) {
    setObjectName("graphique_mesures");
    setStyleSheet("#graphique_mesures { background-color: white; }");
    figure_ = newFigure(this, "figure_mesures");
    // Tick labels with a decimal comma and no digit groups, as in the table.
    QLocale francais(QLocale::French, QLocale::France);
    francais.setNumberOptions(QLocale::OmitGroupSeparator);
    figure_->setLocale(francais);
    FigureStyle style;
    style.title = "d = f(Δt)";
    style.xLabel = "Δt (s)";
    style.yLabel = "d (m)";
    style.titleGapPoints = 6.0;
    style.xLabelPaddingPoints = 4.0;
    style.yLabelPaddingPoints = 6.0;
    setupFigure(figure_, style);
    // Few ticks: the delays have many digits.
    figure_->xAxis->ticker()->setTickCount(4);
    figure_->yAxis->ticker()->setTickCount(5);

    points_ = figure_->addGraph();
    points_->setName("mesures");
    points_->setLineStyle(QCPGraph::lsNone);
    points_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, couleur_points, couleur_points, 9));
    droite_ = figure_->addGraph();
    droite_->setName("droite");
    droite_->setPen(QPen(couleur_droite, 2));

    barre_ = new NavigationToolbar(figure_, this);
    barre_->setObjectName("barre_mesures");
    barre_->setCoordinateFormatter([](double x, double y) {
        return QString("Δt = %1 s   d = %2 m").arg(nombre_virgule(x, 6), nombre_virgule(y, 2));
    });
    placeFigure(this, figure_, barre_, QMargins(5, 5, 5, 5));
    // The same ranges as afficher uses for an empty table.
    figure_->xAxis->setRange(0, 0.01);
    figure_->yAxis->setRange(0, 3);
}

RoundedTextItem* GraphiqueMesures::etiquette_pente() const { return etiquette_; }
QCPItemText* GraphiqueMesures::consigne() const { return consigne_; }

void GraphiqueMesures::afficher(const MeasurementTable& tableau) {
    QVector<double> x, y;
    for (const SpeedMeasurement& r : tableau.rows()) {
        x << r.delay_s;
        y << r.distance_m;
    }
    points_->setData(x, y);

    // From the origin to a little beyond the farthest point.
    const double x_max = x.isEmpty() ? 0.01 : *std::max_element(x.begin(), x.end()) * 1.15;
    const double y_max = y.isEmpty() ? 3.0 : *std::max_element(y.begin(), y.end()) * 1.15;
    figure_->xAxis->setRange(0, x_max);
    figure_->yAxis->setRange(0, y_max);
    // Views remembered for the previous table no longer suit the new ranges.
    barre_->clearHistory();

    if (etiquette_) removeLabel(figure_, etiquette_);
    if (consigne_) figure_->removeItem(consigne_);
    const std::optional<OriginFit> ajustement = tableau.fit();
    if (ajustement) {
        // Two points draw the whole line: a slope of 340 m/s with x_max = 0.0069 s ends at 2.346
        // m.
        droite_->setData({0.0, x_max}, {0.0, ajustement->slope * x_max});
        // The uncertainty sets the number of decimals for both values, so that the speed and its
        // uncertainty stop at the same digit.
        const int decimales = uncertainty_decimals(ajustement->slope_uncertainty);
        LabelStyle style = labelStyle();
        style.font.setPointSizeF(12);
        etiquette_ =
            addAxesFractionLabel(figure_,
                                 QString("v = %1 m/s\nincertitude-type : %2 m/s")
                                     .arg(nombre_virgule(ajustement->slope, decimales),
                                          nombre_virgule(ajustement->slope_uncertainty, decimales)),
                                 0.3, 0.85, style);
    } else {
        // Without a fit, the line of an earlier table must not stay on the graph.
        droite_->data()->clear();
        auto* c = new QCPItemText(figure_);
        // Placed in fractions of the axes' rectangle, the hint stays centred when the user zooms
        // or moves the view.
        c->position->setType(QCPItemPosition::ptAxisRectRatio);
        c->position->setCoords(0.5, 0.5);
        c->setPositionAlignment(Qt::AlignCenter);
        c->setTextAlignment(Qt::AlignCenter);
        c->setColor(QColor("#606060"));
        QFont f = c->font();
        f.setPointSizeF(11);
        c->setFont(f);
        // No fit has two cases here: a table with no rows, or rows that do not yet allow a line.
        c->setText(tableau.empty() ? "Ajoutez des mesures à plusieurs distances :\n"
                                     "la droite d = v × Δt apparaîtra."
                                   : "La droite d = v × Δt apparaît\n"
                                     "avec deux distances différentes.");
        consigne_ = c;
        etiquette_ = nullptr;
    }
    // Queued, so several changes before the next pass of the event loop cost one drawing.
    figure_->replot(QCustomPlot::rpQueuedReplot);
}
