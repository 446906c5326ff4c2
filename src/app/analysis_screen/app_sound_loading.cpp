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
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <new>

#include "analysis/signal_conditioning.h"
#include "analysis/spectrum_worker.h"
#include "app/app.h"
#include "app/task_runner.h"
#include "audio/sound_file.h"
#include "plot/minmax_summary.h"
#include "plot/navigation_toolbar.h"
#include "plot/waveform_plottable.h"
#include "widgets/fonts.h"
#include "widgets/message_box.h"

namespace {

// "Annuler" of the loading window, which Return must not press: the user who
// pressed Return to choose the file may press it twice. Escape and a click
// cancel.
QPushButton* bouton_annuler_sans_entree(QWidget* parent) {
    auto* bouton = new QPushButton("Annuler", parent);
    bouton->setAutoDefault(false);
    bouton->setDefault(false);
    return bouton;
}

// The open dialog's patterns: every extension the reader is meant for, and
// in upper case too where the dialog tells cases apart.
QString motifs_fichiers_audio() {
    QStringList motifs;
    for (const std::string& e : sound_file_extensions()) motifs << "*." + QString::fromStdString(e);
#ifndef _WIN32
    for (const std::string& e : sound_file_extensions())
        motifs << "*." + QString::fromStdString(e).toUpper();
#endif
    return motifs.join(' ');
}

struct FichierLu {
    SoundFileData lu;
    SonPrepare son;
};

// Reads, conditions and summarises in a task so that the window
// keeps repainting (a long sound takes a noticeable time at each step); a
// progress window appears when this lasts more than half a second. The
// window is modal: nothing else can start meanwhile.
FichierLu lire_avec_progression(QWidget* parent, const QString& chemin,
                                const AppServices& services) {
    std::atomic<double> fraction{0.0};
    std::atomic<bool> annule{false};
    FichierLu resultat;
    QEventLoop boucle;
    bool fini = false;
    TaskRunner lecture;
    lecture.start(
        [&](TaskRunner::Context&) {
            SoundFileData& lu = resultat.lu;
            lu = services.lire_fichier_son(chemin.toStdString(), [&](double f) {
                fraction = f;
                return !annule.load();
            });
            if (lu.ok() && !lu.cancelled && lu.samples) {
                try {
                    resultat.son = preparer_son(lu.samples, lu.samplerate);
                } catch (const std::bad_alloc&) {
                    lu.error = "not enough memory";
                }
                // "Annuler" pressed while the sound was being prepared still counts.
                if (annule) lu.cancelled = true;
            }
        },
        [&] {
            fini = true;
            boucle.quit();
        });

    QProgressDialog progression("Lecture du fichier audio...", QString(), 0, 1000, parent);
    progression.setCancelButton(bouton_annuler_sans_entree(&progression));
    progression.setWindowTitle("Vel_turi");
    progression.setWindowModality(Qt::ApplicationModal);
    // Wide enough for its title in the frame, the percentage written in the text
    // rather than over the bar.
    progression.setMinimumWidth(460);
    auto* barre = new QProgressBar(&progression);
    barre->setTextVisible(false);
    progression.setBar(barre);
    progression.setRange(0, 1000);  // a new bar counts 0 to 100: it would stop at a tenth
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
    return resultat;
}

}  // namespace

void App::ouvrir_fichier_audio() {
    if (commandes_bloquees()) return;
    btn_ouvrir_rouge->placer_dans_grille();
    const QString chemin = services_.choisir_fichier_a_ouvrir(
        this, "Sélectionner un fichier audio", chemin_ouvrir,
        "Fichiers audio (" + motifs_fichiers_audio() + ");;Tous les fichiers (*.*)");
    // A cancelled dialog changes nothing: folder, title and footer stay.
    if (!chemin.isEmpty()) ouvrir_chemin(chemin);
    btn_ouvrir_rouge->retirer_de_grille();
}

void App::ouvrir_chemin(const QString& chemin) {
    if (commandes_bloquees() || chemin.isEmpty()) return;
    const QFileInfo info(chemin);
    chemin_ouvrir = info.absolutePath();
    intitule_signal = info.fileName();
    lire_fichier_audio(chemin);
}

void App::lire_fichier_audio(const QString& filename) {
    if (filename.isEmpty() || chargement_en_cours_) return;
    // Until the progress window turns modal, the window still takes clicks:
    // the guarded commands wait for the end of the reading as for a playback.
    chargement_en_cours_ = true;
    FichierLu fichier = lire_avec_progression(this, filename, services_);
    chargement_en_cours_ = false;
    SoundFileData& lu = fichier.lu;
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
    dessiner_son(fichier.son);
    set_status_text(intitule_signal);
}

SonPrepare preparer_son(const std::shared_ptr<std::vector<double>>& samples, int samplerate) {
    SonPrepare p;
    p.conditionnement = condition_signal(*samples, samplerate);
    p.resume = std::make_shared<const MinMaxSummary>(samples);  // of the conditioned samples
    return p;
}

void App::maj_graphique_onde_sonore() { dessiner_son(preparer_son(data, samplerate)); }

void App::dessiner_son(const SonPrepare& son) {
    // The samples are one channel already: files keep their first channel when
    // read, and recordings are mono.
    calcul_spectre_->cancel();  // no spectrum of the previous sound is drawn now
    montrer_calcul_spectre(false);
    effacer_courbe_spectre();  // its curve goes at once, whatever comes next
    const ConditioningResult& c = son.conditionnement;
    duration = c.duration;
    signal_onde->setData(son.resume, UniformGrid{0.0, 1.0, double(samplerate)});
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
        if (commandes_bloquees()) return;
        if (!est_ecran_analyse()) {
            if (ecran_vitesse) retour_accueil_vitesse();
            affichage_analyse_onde_sonore();
        }
        btn_ouvrir_rouge->placer_dans_grille();
        ouvrir_chemin(chemin);
        btn_ouvrir_rouge->retirer_de_grille();
    });
}
