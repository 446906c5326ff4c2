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
    // The suffix is whatever follows the last dot: "essai" becomes "essai.wav", while "essai.mp3"
    // and "essai.v2" stay as typed.
    return QFileInfo(chemin).suffix().isEmpty() ? chemin + ".wav" : chemin;
}

}  // namespace

// Runs on the main thread: it reads the visible range there, then leaves the blocking playback to
// a worker, which takes the red button away when it ends.
void App::ecouter_signal() {
    if (nombre_echantillons() <= 1) {
        is_ecouter_signal = false;
        afficher_message(this, boites::aucun_signal_a_ecouter());
        return;
    }
    // Set before the worker exists, because the worker clears it at its end; set later, it could
    // overwrite that clearing.
    is_ecouter_signal = true;
    btn_haut_parleur_rouge->placer_dans_grille();
    // The worker plays what is visible now; later zooms don't change the sound.
    const QCPRange vue = fig1->xAxis->range();
    const SampleRange r =
        playback_sample_range(vue.lower, vue.upper, nombre_echantillons(), samplerate);
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // is joined first, even if it finished long ago.
    if (fil_lecture_.joinable()) fil_lecture_.join();
    // Counted before the thread starts, so that attendre_travaux() can't see zero while a worker
    // is about to run. The worker counts itself out last, after its final call to the main thread.
    ++travaux_actifs_;
    // The shared pointer keeps these samples alive if a recording replaces data meanwhile, and the
    // rate is copied because samplerate can change too.
    fil_lecture_ = std::thread(
        [this, d = std::shared_ptr<const std::vector<double>>(data), r, rate = samplerate] {
            thread_ecouter_signal_audio(d, r.first, r.count(), rate);
            --travaux_actifs_;
        });
}

void App::thread_ecouter_signal_audio(std::shared_ptr<const std::vector<double>> samples,
                                      std::int64_t premier, std::int64_t nombre, int rate) {
    Player lecteur(*services_.audio);
    const AudioError echec = lecteur.play(samples->data() + premier, nombre, rate);
    is_ecouter_signal = false;
    sur_le_fil_principal([this, echec] {
        btn_haut_parleur_rouge->retirer_de_grille();
        if (echec) afficher_message(this, boites::lecture_signal_impossible());
    });
}

void App::stop_lecture() {
    services_.audio->stop_playback();
    is_ecouter_signal = false;
}

void App::sauvegarder_signal_wav() {
    if (lecture_en_cours()) return;
    if (nombre_echantillons() <= 1) {
        afficher_message(this, boites::aucun_signal_a_enregistrer());
        return;
    }
    btn_enregistrer_rouge->placer_dans_grille();
    const QString reponse = services_.choisir_fichier_a_enregistrer(
        this, "Enregistrer un fichier audio sous...", chemin_enregistrer_sous,
        "Fichiers audio (*.wav);;Tous les fichiers (*.*)");
    // A cancelled dialog keeps the folder remembered before.
    if (!reponse.isEmpty()) {
        const QString chemin = avec_extension_wav(reponse);
        chemin_enregistrer_sous = QFileInfo(chemin).absolutePath();
        const QCPRange vue = fig1->xAxis->range();
        // The same range computation as for listening, so the file holds what would be heard.
        const SampleRange r =
            playback_sample_range(vue.lower, vue.upper, nombre_echantillons(), samplerate);
        const std::span<const double> partie(data->data() + r.first, size_t(r.count()));
        if (!write_wav_16(chemin.toStdString(), partie, samplerate))
            afficher_message(this, boites::ecriture_fichier_impossible());
    }
    btn_enregistrer_rouge->retirer_de_grille();
}

void App::attendre_travaux() {
    // Workers hand work to this thread while we wait for them.
    while (travaux_actifs_ > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (fil_lecture_.joinable()) fil_lecture_.join();
    if (fil_enregistrement_.joinable()) fil_enregistrement_.join();
    QCoreApplication::processEvents();
}
