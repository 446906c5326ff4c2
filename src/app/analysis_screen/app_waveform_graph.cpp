// The waveform graph of the analysis screen, its toolbar and its selection.
#include <qcustomplot.h>

#include <QLabel>

#include "analysis/sample_range.h"
#include "app/analysis_screen/live_view.h"
#include "app/app.h"
#include "plot/delta_t_label.h"
#include "plot/figure_setup.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_events.h"
#include "plot/span_selector.h"
#include "plot/waveform_plottable.h"
#include "widgets/fonts.h"

namespace {
const QColor couleur_courbe("#0B99E4");
}

// Builds the figure first, then the toolbar, the selection and the event handlers, because each
// step takes objects made by the one before. The zoom tool, the selection and the handlers below
// all listen to the same mouse events, so the order in which they are attached decides who sees an
// event first.
void App::construire_graphiques_analyse() {
    fig1 = canvas_graphique_fig1 = newFigure(frame_analyse_fig1, "canvas_graphique_fig1");
    ax1 = fig1->axisRect();
    setupFigure(fig1, {.title = titre_ax1,
                       .titleColor = QColor(couleur_titre_ax1),
                       .xLabel = "Temps (s)",
                       .yLabel = "Amplitude",
                       .yTickLabels = false});
    signal_onde = new WaveformPlottable(fig1->xAxis, fig1->yAxis);
    signal_onde->setPen(QPen(couleur_courbe, 1));
    signal_onde->setSamples(data, 1.0);
    fig1->xAxis->setRange(0, 1);
    fig1->yAxis->setRange(-1.2, 1.2);

    toolbar_fig1 = new NavigationToolbar(fig1, frame_analyse_fig1);

    ecrire_par_tache(toolbar_fig1, *tache_graphique_onde_);
    toolbar_fig1->setObjectName("toolbar_fig1");
    coord_label = toolbar_fig1->readout();
    toolbar_fig1->setReadoutFont(police("Calibri", 14, true));
    // The second argument, the amplitude, is ignored, as the vertical axis has no tick labels
    // either. A pointer at 0.12346 reads "t = 0.1235 s".
    toolbar_fig1->setCoordinateFormatter(
        [](double x, double) { return QString("t = %1 s").arg(x, 0, 'f', 4); });
    text_duree_selection = new QLabel(toolbar_fig1);
    text_duree_selection->setObjectName("text_duree_selection");
    text_duree_selection->setFont(police("Calibri", 14, true));
    toolbar_fig1->addWidgetAfterTools(text_duree_selection, 10, 10);
    // The CSV holds the very samples that playback and the WAV file take.
    toolbar_fig1->setCsvSource(
        signal_onde, {"temps (s)", "amplitude"}, [this](double t0, double t1, std::int64_t n) {
            const SampleRange r = playback_sample_range(t0, t1, n, samplerate);
            return std::pair{r.first, r.end};
        });
    toolbar_fig1->clearHistory();
    placeFigure(frame_analyse_fig1, fig1, toolbar_fig1, QMargins(15, 15, 5, 10));

    // The selection sees each event after the toolbar and before the handlers below.
    span_ax1 = new SpanSelector(fig1, toolbar_fig1);
    // In seconds, the unit of the axis: 10 µs, less than the 22.7 µs between two samples at 44100
    // Hz, so a stretch of one sample can still be selected.
    span_ax1->setMinimumSpan(1e-05);
    span_ax1->setColor(QColor("#d60093"));
    span_ax1->setOnMove([this](double a, double b) { onmove(a, b); });
    span_ax1->setOnSelect([this](double a, double b) { onselect(a, b); });
    texte_dt = new DeltaTLabel(fig1, span_ax1);

    PlotEvents* evenements = PlotEvents::of(fig1);
    // Rewrites the visible duration and, when the spectrum panel is open, asks for the spectrum of
    // the new range.
    connect(evenements, &PlotEvents::xRangeChanged, this, [this] { on_xlim_changed(); });
    connect(evenements, &PlotEvents::pressed, this,
            [this](const PlotMouseEvent& e) { on_mouse_press_fig1(e); });
    connect(evenements, &PlotEvents::moved, this,
            [this](const PlotMouseEvent& e) { on_mouse_motion_fig1(e); });
    connect(evenements, &PlotEvents::released, this, [this](const PlotMouseEvent& e) {
        on_mouse_release_fig1(e);
        supprime_etiquette_delta_t(e);
    });

    // Must come before the LiveView, whose constructor puts its items on fig2, created here, as
    // well as on fig1 and its toolbar.
    construire_spectre();
    vue_directe_ = std::make_unique<LiveView>(*this);
}
