// How a sound enters the analysis screen: the open dialog, the reading of the
// file, and the conditioning and drawing of the samples.
#include <qcustomplot.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <utility>

#include "analysis/signal_conditioning.h"
#include "app/analysis_screen/spectrum_tasks.h"
#include "app/app.h"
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

// Sounds whose reading fills memory fast enough to slow the building of the
// window (a gigabyte of faults for an hour) are read once the window follows;
// up to about 11 minutes at 44.1 kHz (230 MB of samples) they come in beside
// the building. Told by the header: the size of a compressed file says little.
constexpr std::int64_t kLectureAnticipeeMax = std::int64_t{30'000'000};

bool grande_lecture(const std::string& chemin) {
    const std::optional<std::int64_t> trames = sound_file_frames(chemin);
    return !trames || *trames > kLectureAnticipeeMax;
}

// The memory that reading the sound would take, by its header, when that is
// more than a sound takes without asking the user, and within what the
// machine may give a sound at all (beyond it the reading refuses it, and
// asking first would be in vain).
std::optional<std::uint64_t> grand_son_a_confirmer(const std::string& chemin) {
    const std::optional<std::int64_t> trames = sound_file_frames(chemin);
    if (!trames) return std::nullopt;
    const std::uint64_t octets = sound_memory_bytes(std::uint64_t(*trames));
    const std::optional<std::uint64_t> plus_grand = largest_sound_bytes();
    if (octets <= kLargeSoundBytes || (plus_grand && octets > *plus_grand)) return std::nullopt;
    return octets;
}

}  // namespace

void App::ouvrir_fichier_audio() {
    if (commandes_bloquees()) return;
    btn_ouvrir_rouge->placer_dans_grille();
    const QString chemin = services_.choisir_fichier_a_ouvrir(
        this, "Sélectionner un fichier audio", chemin_ouvrir,
        "Fichiers audio (" + motifs_fichiers_audio() + ");;Tous les fichiers (*.*)");
    // A cancelled dialog changes nothing: folder, title and footer stay.
    if (chemin.isEmpty() || !ouvrir_chemin(chemin)) btn_ouvrir_rouge->retirer_de_grille();
}

bool App::ouvrir_chemin(const QString& chemin) {
    if (commandes_bloquees() || chemin.isEmpty()) return false;
    const QFileInfo info(chemin);
    chemin_ouvrir = info.absolutePath();
    intitule_signal = info.fileName();
    return lire_fichier_audio(chemin, [this] { btn_ouvrir_rouge->retirer_de_grille(); });
}

// What the reading task hands to the window: its progress while it runs,
// then the sound read, conditioned and summarised; or, before reading, the
// memory of a large sound that the user must agree to first.
struct App::Chargement {
    std::atomic<double> fraction{0.0};
    SoundFileData lu;
    SonPrepare son;
    std::uint64_t a_confirmer = 0;
};

bool App::lire_fichier_audio(const QString& filename, std::function<void()> fin) {
    if (filename.isEmpty() || commandes_bloquees()) return false;
    const std::shared_ptr<Chargement> chargement = demarrer_lecture(filename, std::move(fin));
    if (!chargement) return false;
    ouvrir_progression_chargement(chargement);
    return true;
}

std::shared_ptr<App::Chargement> App::demarrer_lecture(const QString& chemin,
                                                       std::function<void()> fin,
                                                       std::shared_future<void> apres,
                                                       bool grand_son_accepte) {
    // Reading, conditioning and summarising take a noticeable time on a long
    // sound: a task does them while the window keeps repainting, and the
    // guarded commands wait for its end as for a playback.
    auto chargement = std::make_shared<Chargement>();
    auto fini = [this, chargement, chemin] {
        fermer_progression_chargement();
        if (chargement->a_confirmer) {
            confirmer_grand_son(chemin, chargement->a_confirmer);
            return;
        }
        fin_chargement(*chargement);
        if (auto fin = std::exchange(fin_lecture_, nullptr)) fin();
    };
    const bool lancee = tache_chargement_->start(
        [chargement, chemin = chemin.toStdString(), lire = services_.lire_fichier_son,
         apres = std::move(apres), grand_son_accepte](TaskRunner::Context& tache) {
            if (apres.valid() && grande_lecture(chemin))
                while (apres.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                    if (tache.stop_requested()) {
                        chargement->lu.cancelled = true;
                        return;
                    }
            if (!grand_son_accepte)
                if (const std::optional<std::uint64_t> octets = grand_son_a_confirmer(chemin)) {
                    chargement->a_confirmer = *octets;
                    return;
                }
            SoundFileData& lu = chargement->lu;
            lu = lire(chemin, [&](double f) {
                chargement->fraction = f;
                return !tache.stop_requested();
            });
            if (lu.ok() && !lu.cancelled && lu.samples) {
                try {
                    chargement->son = preparer_son(lu.samples, lu.samplerate);
                } catch (const std::bad_alloc&) {
                    lu.error = "not enough memory";
                }
            }
            // A stop asked while the sound was being prepared still counts.
            if (tache.stop_requested()) lu.cancelled = true;
        },
        // The reading started with the window may end before the window
        // follows it: its sound is drawn once it does.
        [this, fini = std::move(fini)] {
            if (lecture_initiale_)
                fin_differee_ = fini;
            else
                fini();
        });
    if (!lancee) return nullptr;
    fin_lecture_ = std::move(fin);
    return chargement;
}

bool App::suivre_lecture_initiale() {
    if (!lecture_initiale_) return false;
    fenetre_prete_.set_value();
    affichage_analyse_onde_sonore();
    btn_ouvrir_rouge->placer_dans_grille();
    const QFileInfo info(fichier_initial_);
    chemin_ouvrir = info.absolutePath();
    intitule_signal = info.fileName();
    // Ended already (a short file): drawn now; else the loading window
    // follows the reading.
    const std::shared_ptr<Chargement> chargement = std::exchange(lecture_initiale_, nullptr);
    if (fin_differee_)
        std::exchange(fin_differee_, nullptr)();
    else
        ouvrir_progression_chargement(chargement);
    return true;
}

void App::ouvrir_progression_chargement(const std::shared_ptr<Chargement>& chargement) {
    // Appears when the reading lasts more than half a second; modal, so that
    // nothing else starts meanwhile, without holding this thread.
    auto* progression =
        new QProgressDialog("Lecture du fichier audio...", QString(), 0, 1000, this);
    progression->setCancelButton(bouton_annuler_sans_entree(progression));
    progression->setWindowTitle("Vel_turi");
    progression->setWindowModality(Qt::ApplicationModal);
    // Wide enough for its title in the frame, the percentage written in the text
    // rather than over the bar.
    progression->setMinimumWidth(460);
    auto* barre = new QProgressBar(progression);
    barre->setTextVisible(false);
    progression->setBar(barre);
    progression->setRange(0, 1000);  // a new bar counts 0 to 100: it would stop at a tenth
    progression->setFont(police("Calibri", 16, true));
    progression->setMinimumDuration(500);
    progression->setAutoClose(false);
    progression->setAutoReset(false);
    progression->setValue(0);
    connect(progression, &QProgressDialog::canceled, this, [this] { annuler_chargement(); });
    auto* minuterie = new QTimer(progression);
    connect(minuterie, &QTimer::timeout, progression, [progression, chargement] {
        const int pour_mille = static_cast<int>(chargement->fraction.load() * 1000);
        progression->setLabelText(QString("Lecture du fichier audio... %1 %").arg(pour_mille / 10));
        progression->setValue(pour_mille);
    });
    minuterie->start(50);
    progression_chargement_ = progression;
}

void App::confirmer_grand_son(const QString& chemin, std::uint64_t octets) {
    // The open button stays covered until the answer: "Oui" reads the file,
    // anything else leaves the sound and title as they were.
    poser_question(this, boites::lecture_grand_son(octets, physical_memory_bytes()),
                   [this, chemin](std::optional<QString> reponse) {
                       if (reponse == "Oui") {
                           if (auto c = demarrer_lecture(chemin, fin_lecture_, {}, true)) {
                               ouvrir_progression_chargement(c);
                               return;
                           }
                       }
                       intitule_signal = intitule_signal_charge_;
                       if (auto fin = std::exchange(fin_lecture_, nullptr)) fin();
                   });
}

void App::annuler_chargement() {
    // The window is given back at once: a reading held up in the system (a
    // failing USB key, a network folder that no longer answers) would keep it
    // waiting. The task is let go, asked to stop, and ends on its own thread
    // whenever the system lets it; nothing it read is kept.
    tache_chargement_->abandon();
    fermer_progression_chargement();
    intitule_signal = intitule_signal_charge_;
    if (auto fin = std::exchange(fin_lecture_, nullptr)) fin();
}

void App::fermer_progression_chargement() {
    if (!progression_chargement_) return;
    progression_chargement_->disconnect(this);
    progression_chargement_->hide();
    progression_chargement_->deleteLater();
    progression_chargement_ = nullptr;
}

void App::fin_chargement(Chargement& chargement) {
    SoundFileData& lu = chargement.lu;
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
    dessiner_son(chargement.son);
    canvas_deco->set_texte_sonotheque(intitule_signal);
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
        if (!ouvrir_chemin(chemin)) btn_ouvrir_rouge->retirer_de_grille();
    });
}
