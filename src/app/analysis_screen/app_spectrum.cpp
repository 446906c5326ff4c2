// The spectrum panel: magnitude spectrum of the whole sound when it is shown,
// then of exactly the samples visible on the waveform after each change of
// its range, and a cursor with the frequency under the pointer.
#include <qcustomplot.h>

#include <QTimer>

#include "analysis/sample_range.h"
#include "app/analysis_screen/spectrum_tasks.h"
#include "app/app.h"
#include "plot/cursor_overlay.h"
#include "plot/figure_setup.h"
#include "plot/minmax_summary.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_events.h"
#include "plot/plot_labels.h"
#include "plot/waveform_plottable.h"
#include "widgets/grid_place.h"

void App::construire_spectre() {
    fig2 = canvas_graphique_fig2 = newFigure(frame_analyse_fig2, "canvas_graphique_fig2");
    ax2 = fig2->axisRect();
    setupFigure(fig2, {.title = titre_ax2,
                       .titleColor = QColor(couleur_titre_ax1),
                       .xLabel = "Fréquence (Hz)",
                       .yLabel = "Amplitude"});
    signal_spectre = new WaveformPlottable(fig2->xAxis, fig2->yAxis);
    signal_spectre->setPen(QPen(QColor("#0B99E4"), 1));
    signal_spectre->setData(std::make_shared<const std::vector<double>>(1, 0.0), UniformGrid{});
    // Labelled ticks every 500 Hz over the usual range, as readable as the
    // waveform's time axis.
    fig2->xAxis->ticker()->setTickCount(8);
    // Room right of the axes for the last label (QCustomPlot drops a tick
    // label that would cross the widget's edge).
    ax2->setMinimumMargins(QMargins(0, 0, 25, 0));
    fig2->xAxis->setRange(0, frequence_max);
    fig2->yAxis->setRange(0, 1.1);

    toolbar_fig2 = new NavigationToolbar(fig2, frame_analyse_fig2);

    ecrire_par_tache(toolbar_fig2, *tache_graphique_spectre_);
    toolbar_fig2->setObjectName("toolbar_fig2");
    toolbar_fig2->setCoordinateFormatter([](double, double) { return QString(); });
    toolbar_fig2->setCsvSource(signal_spectre, {"fréquence (Hz)", "amplitude"});
    toolbar_fig2->clearHistory();
    placeFigure(frame_analyse_fig2, fig2, toolbar_fig2, QMargins(15, 15, 5, 10));
    frame_analyse_fig2->hide();

    cursor_ax2 = new CursorOverlay(fig2);
    PlotEvents* evenements = PlotEvents::of(fig2);
    connect(evenements, &PlotEvents::moved, this,
            [this](const PlotMouseEvent& e) { on_mouse_move_frequence(e); });
    connect(evenements, &PlotEvents::leftAxes, this, [this] { efface_annotation_frequence(); });

    btn_spectre->command = [this] { afficher_spectre_frequence(); };
    btn_agrandir->command = [this] { agrandir_spectre_frequence(); };
    btn_reduire->command = [this] { reduire_spectre_frequence(); };

    // Results, with the summary that draws them, are made by tasks and
    // drawn here.
    calcul_spectre_ = std::make_unique<SpectrumTasks>(
        [this](const SpectrumResult& r, std::shared_ptr<const MinMaxSummary> courbe) {
            afficher_resultat_spectre(r, std::move(courbe));
        });

    // A computation that lasts gets a sign on the graph.
    minuterie_calcul_spectre_ = new QTimer(this);
    minuterie_calcul_spectre_->setSingleShot(true);
    minuterie_calcul_spectre_->setInterval(services_.delai_signe_calcul_spectre);
    connect(minuterie_calcul_spectre_, &QTimer::timeout, this,
            [this] { montrer_calcul_spectre(true); });
}

namespace {

// Discreet: small grey text without a box, in the upper part of the axes.
RoundedTextItem* texte_discret(QCustomPlot* figure, const QString& texte) {
    LabelStyle style = labelStyle();
    style.font.setPointSizeF(11);
    style.textColor = QColor("#606060");
    style.fill = Qt::transparent;
    style.border = Qt::transparent;
    style.borderWidthPoints = 0;
    style.opacity = 1.0;
    return addAxesFractionLabel(figure, texte, 0.5, 0.8, style);
}

}  // namespace

void App::effacer_courbe_spectre() {
    montrer_message_spectre({});
    signal_spectre->setData(std::make_shared<const std::vector<double>>(1, 0.0), UniformGrid{});
    fig2->replot(QCustomPlot::rpQueuedReplot);
}

void App::montrer_message_spectre(const QString& texte) {
    if (!message_spectre && texte.isEmpty()) return;
    if (message_spectre) removeLabel(fig2, message_spectre);
    message_spectre = texte.isEmpty() ? nullptr : texte_discret(fig2, texte);
    fig2->replot(QCustomPlot::rpQueuedReplot);
}

void App::montrer_calcul_spectre(bool oui) {
    if (!oui) minuterie_calcul_spectre_->stop();
    if (oui == (signe_calcul_spectre != nullptr)) return;
    if (oui) {
        montrer_message_spectre({});  // a new computation: the old reason no longer holds
        signe_calcul_spectre = texte_discret(fig2, QString::fromUtf8("Calcul du spectre…"));
        frame_analyse_fig2->setCursor(Qt::BusyCursor);
    } else {
        removeLabel(fig2, signe_calcul_spectre);
        signe_calcul_spectre = nullptr;
        frame_analyse_fig2->unsetCursor();
    }
}

void App::disposer_spectre(bool visible, bool agrandi) {
    const QMargins dessous(0, 0, 0, 20);
    retirer(grille_analyse, frame_analyse_fig1);
    retirer(grille_analyse, frame_analyse_fig2);
    btn_agrandir->retirer_de_grille();
    btn_reduire->retirer_de_grille();
    if (!visible) {
        placer(grille_analyse, frame_analyse_fig1, {1, 1, 2, 1, dessous, {}});
        btn_spectre->set_images(icone_spectre_blanc, icone_spectre_vert);
        return;
    }
    if (agrandi) {
        placer(grille_analyse, frame_analyse_fig2, {1, 1, 2, 1, dessous, {}});
        placer(grille_analyse, frame_menu_droite_analyse, {1, 2, 1, 1, {}, Qt::AlignTop});
        btn_reduire->placer_dans_grille();
    } else {
        placer(grille_analyse, frame_analyse_fig1, {1, 1, 1, 1, dessous, {}});
        placer(grille_analyse, frame_analyse_fig2, {2, 1, 1, 1, dessous, {}});
        placer(grille_analyse, frame_menu_droite_analyse, {2, 2, 1, 1, {}, Qt::AlignTop});
        btn_agrandir->placer_dans_grille();
    }
    btn_spectre->set_images(icone_spectre_actif, icone_spectre_actif);
}

void App::afficher_spectre_frequence() {
    if (commandes_bloquees() && !vue_directe_active()) return;  // live: the live spectrum
    if (spectre_frequence) {
        spectre_frequence = false;
        // Nothing of the hidden panel is seen: pending computations are dropped.
        calcul_spectre_->cancel();
        montrer_calcul_spectre(false);
        disposer_spectre(false, false);
        return;
    }
    spectre_frequence = true;
    disposer_spectre(true, false);
    if (nombre_echantillons() > 1) calculer_spectre_frequence();
}

void App::agrandir_spectre_frequence() { disposer_spectre(true, true); }

void App::reduire_spectre_frequence() { disposer_spectre(true, false); }

void App::calculer_spectre_frequence() {
    demander_spectre(0, nombre_echantillons());
    fig2->xAxis->setRange(0, frequence_max);
    fig2->yAxis->setRange(0, 1.1);
    fig2->replot();
    toolbar_fig2->clearHistory();
}

void App::spectre_partie_visible() {
    // While the panel is hidden its curve is never seen (showing it computes
    // the whole sound's spectrum first), so nothing is computed then.
    if (!spectre_frequence || graphes_en_direct()) return;
    const QCPRange r = fig1->xAxis->range();
    const SampleRange run = visible_sample_run(r.lower, r.upper, nombre_echantillons(), samplerate);
    if (run.count() <= 1) return;
    demander_spectre(run.first, run.count());
}

void App::demander_spectre(std::int64_t premier, std::int64_t nombre) {
    calcul_spectre_->submit({data, premier, nombre, double(samplerate)});
    // Timed from the first request still waiting for its curve: during a drag
    // the sign stays until the curve of the last position is drawn.
    if (!signe_calcul_spectre && !minuterie_calcul_spectre_->isActive())
        minuterie_calcul_spectre_->start();
}

void App::afficher_resultat_spectre(const SpectrumResult& r,
                                    std::shared_ptr<const MinMaxSummary> courbe) {
    generation_spectre_affichee_ = r.generation;
    if (r.generation >= calcul_spectre_->latest_generation()) montrer_calcul_spectre(false);
    if (r.status == SpectrumStatus::too_large) {
        // Nothing started: the old curve would pass for the visible part's.
        effacer_courbe_spectre();
        montrer_message_spectre(
            QString::fromUtf8("Partie visible trop longue pour la mémoire disponible : zoomez."));
        return;
    }
    if (!courbe) return;
    montrer_message_spectre({});
    // Drawn with the rate of the samples it was computed from: the Signal's
    // rate may have changed since (a recording that starts meanwhile).
    signal_spectre->setData(std::move(courbe), UniformGrid{0.0, r.spectrum.frequency_step, 1.0});
    fig2->replot(QCustomPlot::rpQueuedReplot);
}

std::uint64_t App::generation_spectre_demandee() const {
    return calcul_spectre_->latest_generation();
}

void App::attendre_spectre() {
    calcul_spectre_->wait_idle();
    QCoreApplication::processEvents();
}

void App::on_mouse_move_frequence(const PlotMouseEvent& e) {
    if (!e.inAxes || toolbar_fig2->mode() != NavigationToolbar::Mode::None) return;
    if (annotation_frequence) removeLabel(fig2, annotation_frequence);
    const QCPRange vue = fig2->xAxis->range();
    const double milieu = (vue.lower + vue.upper) / 2;
    // The label extends towards the middle of the graph.
    annotation_frequence = addPointerLabel(fig2, QString(" f = %1 Hz ").arg(e.x, 0, 'f', 1), e.x,
                                           e.y, e.x < milieu, labelStyle());
    cursor_ax2->showAt(e.x);
}

void App::efface_annotation_frequence() {
    if (annotation_frequence) removeLabel(fig2, annotation_frequence);
    annotation_frequence = nullptr;
    cursor_ax2->hide();
}
