// How a sound enters the analysis screen: the open dialog, the reading of the
// file, and the conditioning and drawing of the samples.
#include <qcustomplot.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "analysis/signal_conditioning.h"
#include "analysis/spectrum_worker.h"
#include "app/app.h"
#include "audio/sound_file.h"
#include "plot/navigation_toolbar.h"
#include "plot/waveform_plottable.h"
#include "widgets/fonts.h"
#include "widgets/message_box.h"

namespace {

// Reads on a thread of its own so that the window keeps repainting; a
// progress window appears when the reading lasts more than half a second.
// The window is modal: nothing else can start meanwhile.
SoundFileData lire_avec_progression(QWidget* parent, const QString& chemin) {
    std::atomic<double> fraction{0.0};
    std::atomic<bool> annule{false};
    std::atomic<bool> fini{false};
    SoundFileData resultat;
    QEventLoop boucle;
    std::thread lecteur([&] {
        resultat = read_sound_file(chemin.toStdString(), [&](double f) {
            fraction = f;
            return !annule.load();
        });
        fini = true;
        QMetaObject::invokeMethod(&boucle, "quit", Qt::QueuedConnection);
    });

    QProgressDialog progression("Lecture du fichier audio...", "Annuler", 0, 1000, parent);
    progression.setWindowTitle("Vel_turi");
    progression.setWindowModality(Qt::ApplicationModal);
    // Wide enough for its title in the frame, the percentage written in the text
    // rather than over the bar.
    progression.setMinimumWidth(460);
    auto* barre = new QProgressBar(&progression);
    barre->setTextVisible(false);
    progression.setBar(barre);
    progression.setFont(police("Calibri", 16, true));
    progression.setMinimumDuration(500);
    progression.setAutoClose(false);
    progression.setAutoReset(false);
    progression.setValue(0);
    QObject::connect(&progression, &QProgressDialog::canceled, [&] { annule = true; });
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        const int pour_mille = static_cast<int>(fraction.load() * 1000);
        progression.setLabelText(QString("Lecture du fichier audio... %1 %").arg(pour_mille / 10));
        progression.setValue(pour_mille);
    });
    minuterie.start(50);
    if (!fini) boucle.exec();
    lecteur.join();
    return resultat;
}

}  // namespace

void App::ouvrir_fichier_audio() {
    if (lecture_en_cours()) return;
    btn_ouvrir_rouge->placer_dans_grille();
    const QString chemin = services_.choisir_fichier_a_ouvrir(
        this, "Sélectionner un fichier audio", chemin_ouvrir,
        "Fichiers audio (*.wav *.mp3 *.aiff *.flac *.ogg);;Tous les fichiers (*.*)");
    // A cancelled dialog changes nothing: folder, title and footer stay.
    if (!chemin.isEmpty()) ouvrir_chemin(chemin);
    btn_ouvrir_rouge->retirer_de_grille();
}

void App::ouvrir_chemin(const QString& chemin) {
    if (is_ecouter_signal || chemin.isEmpty()) return;
    const QFileInfo info(chemin);
    chemin_ouvrir = info.absolutePath();
    intitule_signal = info.fileName();
    lire_fichier_audio(chemin);
}

void App::lire_fichier_audio(const QString& filename) {
    if (filename.isEmpty()) return;
    SoundFileData lu = lire_avec_progression(this, filename);
    if (lu.cancelled) {
        intitule_signal = intitule_signal_charge_;
        return;
    }
    if (!lu.ok()) {
        // The previous sound stays, with its title.
        intitule_signal = intitule_signal_charge_;
        afficher_message(this, boites::lecture_fichier_impossible());
        return;
    }
    data = std::move(lu.samples);
    samplerate = lu.samplerate;
    intitule_signal += QString("  (fe = %1 Hz)").arg(samplerate);
    intitule_signal_charge_ = intitule_signal;
    maj_graphique_onde_sonore();
    set_status_text(intitule_signal);
}

void App::maj_graphique_onde_sonore() {
    // The samples are one channel already: files keep their first channel when
    // read, and recordings are mono.
    calcul_spectre_->cancel();  // no spectrum of the previous sound is drawn now
    const ConditioningResult c = condition_signal(*data, samplerate);
    duration = c.duration;
    signal_onde->setSamples(data, samplerate);
    // A sound that is no sound (one frame) leaves no duration of the previous one.
    if (nombre_echantillons() <= 1) text_duree_selection->clear();
    const QCPRange vue_avant = fig1->xAxis->range();
    fig1->xAxis->setRange(0, duration);
    // The graph reports changes of range only: a new sound as long as the view
    // refreshes the duration label and the spectrum all the same.
    if (fig1->xAxis->range() == vue_avant) on_xlim_changed();
    fig1->yAxis->setRange(-c.vertical_range, c.vertical_range);
    fig1->replot(QCustomPlot::rpQueuedReplot);
    toolbar_fig1->clearHistory();
    if (spectre_frequence) {
        spectre_frequence = false;
        afficher_spectre_frequence();
    }
    fig1->replot(QCustomPlot::rpQueuedReplot);
}

void App::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* m = event->mimeData();
    if (m->hasUrls() && m->urls().size() == 1 && m->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // Opened on the analysis screen, as with the open button.
    const QString chemin = urls.front().toLocalFile();
    QTimer::singleShot(0, this, [this, chemin] {
        if (is_ecouter_signal) return;
        if (!est_ecran_analyse()) {
            if (ecran_vitesse) retour_accueil_vitesse();
            affichage_analyse_onde_sonore();
        }
        btn_ouvrir_rouge->placer_dans_grille();
        ouvrir_chemin(chemin);
        btn_ouvrir_rouge->retirer_de_grille();
    });
}
