// The speed graph: its figure and toolbar, the drawing of an acquisition, the
// multiplier of Micro 2's trace, the span selection and its Δt label, and the
// proposal of the span between the two arrivals of a clap.
#include <qcustomplot.h>

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

#include "app/app.h"
#include "app/home/screen_frames.h"
#include "app/speed_screen/app_speed_traces.h"
#include "plot/delta_t_label.h"
#include "plot/figure_setup.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_events.h"
#include "plot/plot_export.h"
#include "plot/span_selector.h"
#include "plot/waveform_plottable.h"
#include "speed/arrival_detection.h"
#include "speed/arrival_messages.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"
#include "widgets/message_box.h"

namespace {

const QColor couleur_micro1("#FFA500");  // "orange"
// Also the background of the multiplier's spin box, which ties that control to its trace.
const QColor couleur_micro2("#0B99E4");
const QColor couleur_ligne("#808080");  // "gray"

// A horizontal line across the whole graph at height y.
QCPItemStraightLine* ligne_horizontale(QCustomPlot* f, double y) {
    // QCPItemStraightLine runs endlessly through its two points, so two different x values at the
    // same y are enough.
    auto* l = new QCPItemStraightLine(f);
    l->setPen(QPen(couleur_ligne, 1));
    l->point1->setCoords(0, y);
    l->point2->setCoords(1, y);
    l->setSelectable(false);
    return l;
}

}  // namespace

bool preparer_traces_vitesse(std::vector<float> interleaved, const AcquisitionFrames& frames,
                             int frequence, App::TracesVitesse& traces) {
    const auto layout = prepare_traces(interleaved, frames.start_rec);
    if (!layout) return false;
    // Each frame holds two samples, channels 0 and 1: with Micro 2 on channel 0, Micro 1 is on
    // channel 1 - 0 = 1.
    const int canal_micro1 = 1 - layout->canal_micro2;
    // Micro 1 is copied with the layout's offset added. The recording kept below does not carry
    // that offset, and the CSV export reads the recording.
    traces.micro1 =
        std::make_shared<const MinMaxSummary>(std::make_shared<const std::vector<double>>(
            kept_channel(interleaved, frames.start_rec, canal_micro1, 1.0, layout->offset)));
    traces.micro2 =
        std::make_shared<const MinMaxSummary>(std::make_shared<const std::vector<double>>(
            kept_channel(interleaved, frames.start_rec, layout->canal_micro2)));
    // Moved last, because both kept_channel calls above still read the samples.
    traces.recording = std::make_shared<const std::vector<float>>(std::move(interleaved));
    traces.frames = frames;
    traces.layout = *layout;
    traces.frequence = frequence;
    return true;
}

// Called once by construire_ecran_vitesse, after frame_vitesse exists. The figure starts hidden
// and empty; dessiner_acquisition fills it and places it in the centre cell.
void App::construire_graphique_vitesse() {
    frame_vitesse_fig = cadre(frame_vitesse, "frame_vitesse_fig", "white");
    frame_vitesse_fig->hide();
    fig_vitesse = canvas_graphique_fig_vitesse =
        newFigure(frame_vitesse_fig, "canvas_graphique_fig_vitesse");
    ax_vitesse = fig_vitesse->axisRect();
    FigureStyle style;
    style.hasTitle = false;
    style.axesHidden = true;
    style.frameColor = QColor(couleur_fond);
    style.legendFontPoints = 17.28;  // "x-large": 1.728 times the base size of 10 pt
    setupFigure(fig_vitesse, style);
    // dessiner_acquisition adds the two traces to the legend itself, after setting their names and
    // pens.
    fig_vitesse->setAutoAddPlottableToLegend(false);
    fig_vitesse->legend->setVisible(false);  // until the first traces
    fig_vitesse->xAxis->setRange(0, 1);
    fig_vitesse->yAxis->setRange(-1, 1);

    toolbar_fig_vitesse = new NavigationToolbar(fig_vitesse, frame_vitesse_fig);

    ecrire_par_tache(toolbar_fig_vitesse, *tache_graphique_vitesse_);
    toolbar_fig_vitesse->setObjectName("toolbar_fig_vitesse");
    // An empty text keeps the cursor's coordinates out of the toolbar.
    toolbar_fig_vitesse->setCoordinateFormatter([](double, double) { return QString(); });
    text_micro2 = new QLabel("Amplitude du micro 2 x", toolbar_fig_vitesse);
    text_micro2->setObjectName("text_micro2");
    text_micro2->setFont(police("Calibri", 14, true));
    spinbox_micro2 = new QSpinBox(toolbar_fig_vitesse);
    spinbox_micro2->setObjectName("spinbox_micro2");
    // The multiplier starts at 1, the trace as recorded, and cannot reach 0, which would flatten
    // it. Without wrapping, the up arrow stays at 10 instead of jumping back to 1.
    spinbox_micro2->setRange(1, 10);
    spinbox_micro2->setSingleStep(1);
    spinbox_micro2->setWrapping(false);
    spinbox_micro2->setValue(1);
    spinbox_micro2->setAlignment(Qt::AlignCenter);
    spinbox_micro2->setFont(police("Calibri", 14, true));
    // Only the arrows change the value.
    spinbox_micro2->findChild<QLineEdit*>()->setReadOnly(true);
    // Without focus, a click on the arrows leaves the keyboard to the main window, whose space key
    // starts an acquisition.
    spinbox_micro2->setFocusPolicy(Qt::NoFocus);
    spinbox_micro2->setStyleSheet("QSpinBox { background-color: #0b99e4; }");
    spinbox_micro2->setFixedWidth(QFontMetrics(spinbox_micro2->font()).horizontalAdvance("000") +
                                  40);
    connect(spinbox_micro2, &QSpinBox::valueChanged, this, [this] { amplitude_micro2(); });
    toolbar_fig_vitesse->addWidgetBeforeReadout(text_micro2, 5, 5);
    toolbar_fig_vitesse->addWidgetBeforeReadout(spinbox_micro2, 5, 5);
    // Save as CSV: the visible positions of both traces as recorded (Micro 2 less
    // its mean), never the drawing's offset or multiplier.
    toolbar_fig_vitesse->setCsvExporter([this](const QString& path, CsvFlavour flavour) {
        CsvWriter csv(path, flavour);
        if (!csv.open({"position (échantillon)", "temps (s)", "Micro 1 (amplitude enregistrée)",
                       "Micro 2 (amplitude enregistrée moins sa moyenne)"}))
            return false;
        // Before the first acquisition the file gets its header row alone and is still committed.
        if (recording && signal_micro2 && frequence_vitesse > 0) {
            const QCPRange r = fig_vitesse->xAxis->range();
            const auto [first, last] = signal_micro2->indexRange(r.lower, r.upper);
            // Index i counts from the first kept frame, as the x axis does, and each frame takes
            // two floats. With canal_micro2 = 1, frame i gives Micro 1 at kept[2i] and Micro 2 at
            // kept[2i + 1]; at 44100 Hz, i = 441 is written with the time 0.01 s.
            const float* kept = recording->data() + start_rec * 2;
            for (std::int64_t i = first; i <= last; ++i)
                csv.row({double(i), double(i) / frequence_vitesse,
                         double(kept[i * 2 + 1 - canal_micro2]),
                         double(kept[i * 2 + canal_micro2])});
        }
        return csv.commit();
    });
    toolbar_fig_vitesse->clearHistory();

    placeFigure(frame_vitesse_fig, fig_vitesse, toolbar_fig_vitesse, QMargins(5, 5, 5, 5));

    span_vitesse = new SpanSelector(fig_vitesse, toolbar_fig_vitesse);
    span_vitesse->setMinimumSpan(0.0001);
    span_vitesse->setColor(QColor("#d60093"));
    span_vitesse->setOnMove([this](double a, double b) { onmove_vitesse(a, b); });
    span_vitesse->setOnSelect([this](double a, double b) { onselect_vitesse(a, b); });
    // The label needs the span selector, so it is built after it. The rate given here is the
    // preferred one; dessiner_acquisition replaces it with the rate really used.
    texte_dt_vitesse = new DeltaTLabel(fig_vitesse, span_vitesse, frequence_acquisition);
    connect(PlotEvents::of(fig_vitesse), &PlotEvents::released, this,
            [this](const PlotMouseEvent& e) { supprime_etiquette_delta_t_vitesse(e); });
}

// Runs on the main thread, through run_on_main, with traces the worker has already prepared; it
// shares their data by pointer. It also sets the state that the CSV export, the proposal of the
// span and the table of measurements read later.
void App::dessiner_acquisition(const TracesVitesse& t) {
    // The new acquisition becomes the current one.
    recording = t.recording;
    start_rec = t.frames.start_rec;
    canal_micro2 = t.layout.canal_micro2;
    temps = t.frames.kept();
    frequence_vitesse = t.frequence;
    // The input may have refused the preferred rate, so Δt must use the rate of this recording:
    // 441 frames are 0.01 s at 44100 Hz but about 0.0092 s at 48000 Hz.
    texte_dt_vitesse->setUnitsPerSecond(t.frequence);

    // Clear the axes: traces, lines, labels, legend and the old span.
    remove_texte_delta_t_vitesse();
    // The old span is in frames of the previous recording and would give a meaningless Δt on the
    // new one.
    span_vitesse->clear();
    fig_vitesse->clearPlottables();
    for (QCPAbstractItem* ligne : {ligne_micro1.data(), ligne_micro2.data()})
        if (ligne) fig_vitesse->removeItem(ligne);
    fig_vitesse->legend->clearItems();
    // clearPlottables has deleted the old waveforms. maj_graphique and the CSV export test
    // signal_micro2 before using it.
    signal_micro1 = signal_micro2 = nullptr;

    // Unblocked, a change back to 1 would run amplitude_micro2 and ask for a replot of a graph
    // that is still empty. coef_micro2 is therefore reset by hand.
    const QSignalBlocker bloqueur(spinbox_micro2);
    spinbox_micro2->setValue(1);
    coef_micro2 = 1;

    // One x unit per frame, starting at 0 for the first kept frame. The span's bounds, the
    // arrivals and the CSV positions rely on this scale.
    const UniformGrid positions{0.0, 1.0, 1.0};
    // The level of Micro 1 at rest: its samples keep their mean and are shifted by the offset.
    // Micro 2 has lost its mean, so its line is at 0.
    ligne_micro1 = ligne_horizontale(fig_vitesse, t.layout.offset + t.layout.mean_micro1);
    signal_micro1 = new WaveformPlottable(fig_vitesse->xAxis, fig_vitesse->yAxis);
    signal_micro1->setPen(QPen(couleur_micro1, 1));
    signal_micro1->setName("Micro 1");
    signal_micro1->setData(t.micro1, positions);
    ligne_micro2 = ligne_horizontale(fig_vitesse, 0.0);
    signal_micro2 = new WaveformPlottable(fig_vitesse->xAxis, fig_vitesse->yAxis);
    signal_micro2->setPen(QPen(couleur_micro2, 1));
    signal_micro2->setName("Micro 2");
    signal_micro2->setData(t.micro2, positions);
    signal_micro1->addToLegend();
    signal_micro2->addToLegend();
    fig_vitesse->legend->setVisible(true);

    toolbar_fig_vitesse->clearHistory();
    // The duration in frames: 0.05 s at 44100 Hz shows 0 to 2205.
    fig_vitesse->xAxis->setRange(0, duree * t.frequence);
    // Fitted to everything drawn, with a margin of 5 % of the height each side.
    double bas = std::min({t.micro1->whole().min, t.micro2->whole().min, 0.0,
                           t.layout.offset + t.layout.mean_micro1});
    double haut = std::max({t.micro1->whole().max, t.micro2->whole().max, 0.0,
                            t.layout.offset + t.layout.mean_micro1});
    // Two flat traces at 0 give bas = haut = 0, a range without height. They are widened to -0.05
    // and 0.05, and the margin then makes the range -0.055 to 0.055.
    if (!(haut > bas)) {
        bas -= 0.05;
        haut += 0.05;
    }
    const double marge = (haut - bas) * 0.05;
    fig_vitesse->yAxis->setRange(bas - marge, haut + marge);

    // Takes the place of the picture of the principle if that was on display.
    placer_centre_vitesse(frame_vitesse_fig);
    fig_vitesse->replot(QCustomPlot::rpQueuedReplot);
}

// Runs when the spin box changes. Before the first acquisition there is no trace to scale, and the
// value chosen is lost when dessiner_acquisition resets it to 1.
void App::amplitude_micro2() {
    coef_micro2 = spinbox_micro2->value();
    maj_graphique();
}

void App::maj_graphique() {
    // Micro 2's kept frames times the multiplier, without refitting the view.
    if (signal_micro2) signal_micro2->setValueScale(coef_micro2);
    fig_vitesse->replot(QCustomPlot::rpQueuedReplot);
}

void App::onmove_vitesse(double t_min_vitesse, double t_max_vitesse) {
    texte_dt_vitesse->moved(t_min_vitesse, t_max_vitesse);
}

void App::onselect_vitesse(double t_min_vitesse, double t_max_vitesse) {
    texte_dt_vitesse->selected(t_min_vitesse, t_max_vitesse);
}

void App::supprime_etiquette_delta_t_vitesse(const PlotMouseEvent&) {
    texte_dt_vitesse->released();
}

void App::remove_texte_delta_t_vitesse() { texte_dt_vitesse->remove(); }

// Looks for the arrivals in the recording as it was made, so neither the multiplier nor the
// current zoom changes the result. Without a recording, the default report goes through the same
// tests.
void App::proposer_selection_vitesse() {
    const ArrivalReport arrivees =
        recording ? find_arrivals(*recording, start_rec, frequence_vitesse) : ArrivalReport{};
    // A span only between two distinct arrivals; a cut one is proposed with a warning.
    if (arrivees.has_arrivals && arrivees.status != ArrivalStatus::simultaneous) {
        const double debut = double(arrivees.arrivals.first());
        const double fin = double(arrivees.arrivals.last());
        // The arrivals serve directly as x positions. The two handlers are then called by hand, in
        // the order of a drag, so that the Δt label follows the proposed span.
        span_vitesse->setSelection(debut, fin);
        onmove_vitesse(debut, fin);
        onselect_vitesse(debut, fin);
    }
    // Independent of the test above: a report can both set a span and carry a warning. A null text
    // means there is nothing to tell.
    if (const char* texte = arrival_message(arrivees)) {
        // Borrows this box's settings and replaces its text alone.
        MessageBoxSpec boite = boites::aucun_claquement();
        boite.texte = QString::fromUtf8(texte);
        afficher_message(this, boite);
    }
}
