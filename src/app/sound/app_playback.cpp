// Playing and saving the part of the sound that the waveform shows.
#include <qcustomplot.h>

#include <QFileInfo>

#include "analysis/sample_range.h"
#include "app/app.h"
#include "audio/audio_device.h"
#include "audio/player.h"
#include "audio/sound_file.h"
#include "widgets/message_box.h"

namespace {

// A name typed without an extension gets ".wav".
QString avec_extension_wav(const QString& chemin) {
    return QFileInfo(chemin).suffix().isEmpty() ? chemin + ".wav" : chemin;
}

}  // namespace

void App::ecouter_signal() {
    // Covered by its twin during a playback; a file being read keeps it too.
    if (tache_chargement_->busy() || tache_lecture_->busy() || vue_directe_active()) return;
    if (nombre_echantillons() <= 1) {
        is_ecouter_signal = false;
        afficher_message(this, boites::aucun_signal_a_ecouter());
        return;
    }
    is_ecouter_signal = true;
    btn_haut_parleur_rouge->placer_dans_grille();
    // The task plays what is visible now; later zooms don't change the sound.
    const QCPRange vue = fig1->xAxis->range();
    const SampleRange r =
        playback_sample_range(vue.lower, vue.upper, nombre_echantillons(), samplerate);
    tache_lecture_->start(
        [this, audio = services_.audio, d = std::shared_ptr<const std::vector<double>>(data), r,
         rate = samplerate](TaskRunner::Context& tache) {
            thread_ecouter_signal_audio(tache, audio, d, r.first, r.count(), rate);
        },
        [this] {
            is_ecouter_signal = false;
            btn_haut_parleur_rouge->retirer_de_grille();
        });
}

void App::thread_ecouter_signal_audio(const TaskRunner::Context& tache,
                                      std::shared_ptr<AudioDevice> audio,
                                      std::shared_ptr<const std::vector<double>> samples,
                                      std::int64_t premier, std::int64_t nombre, int rate) {
    Player lecteur(*audio);
    const AudioError echec =
        lecteur.play(samples->data() + premier, nombre, rate, tache.stop_token());
    // A sound that can't start, or a device that stalls or goes away.
    if (echec) tache.post([this] { afficher_message(this, boites::lecture_signal_impossible()); });
}

void App::stop_lecture() {
    // Only asks: the task stops the sound and closes its stream away from
    // this thread; the guarded commands are free once it has (its end).
    tache_lecture_->request_stop();
}

void App::sauvegarder_signal_wav() {
    if (commandes_bloquees() || tache_sauvegarde_->busy()) return;
    if (nombre_echantillons() <= 1) {
        afficher_message(this, boites::aucun_signal_a_enregistrer());
        return;
    }
    btn_enregistrer_rouge->placer_dans_grille();
    const QString reponse = services_.choisir_fichier_a_enregistrer(
        this, "Enregistrer un fichier audio sous...", chemin_enregistrer_sous,
        "Fichiers audio (*.wav);;Tous les fichiers (*.*)");
    // A cancelled dialog keeps the folder remembered before.
    if (reponse.isEmpty()) {
        btn_enregistrer_rouge->retirer_de_grille();
        return;
    }
    const QString chemin = avec_extension_wav(reponse);
    chemin_enregistrer_sous = QFileInfo(chemin).absolutePath();
    const QCPRange vue = fig1->xAxis->range();
    const SampleRange r =
        playback_sample_range(vue.lower, vue.upper, nombre_echantillons(), samplerate);
    // Written by a task: an hour of sound takes a second on a fast disk, half
    // a minute on a USB key, and a folder that stops answering would hold the
    // window for good. The samples of a Signal never change once drawn, so
    // the task shares them.
    const bool lancee = ecrire_fichier(
        *tache_sauvegarde_,
        [echantillons = data, r, rate = samplerate, chemin = chemin.toStdString(),
         ecrire = services_.ecrire_fichier_wav] {
            const std::span<const double> partie(echantillons->data() + r.first, size_t(r.count()));
            return ecrire(chemin, partie, rate);
        },
        [this](bool ecrit) {
            btn_enregistrer_rouge->retirer_de_grille();
            if (!ecrit) afficher_message(this, boites::ecriture_fichier_impossible());
        });
    if (!lancee) btn_enregistrer_rouge->retirer_de_grille();
}

void App::attendre_travaux() {
    for (TaskRunner* t :
         {tache_lecture_.get(), tache_un_micro_.get(), tache_test_micro_.get(),
          tache_chargement_.get(), tache_sauvegarde_.get(), tache_graphique_onde_.get(),
          tache_graphique_spectre_.get(), tache_graphique_vitesse_.get()})
        t->wait_idle();
    QCoreApplication::processEvents();
}
