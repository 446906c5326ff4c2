// Recording a sound of free length with the microphone. The main thread lays
// the busy twin and marks the recording before its task starts, so a second
// press is refused at once; the task opens the stream, waits for the box's
// button (which asks it to stop) or a lost device, and hands each change of
// the window back to the main thread. The samples arrive on the audio thread.
#include <algorithm>

#include "app/app.h"
#include "audio/audio_device.h"
#include "audio/device_checks.h"
#include "audio/mono_recorder.h"
#include "widgets/input_blocker.h"
#include "widgets/message_box.h"

namespace {

// A tenth of a second or less that a fault left is no sound to keep.
std::int64_t minimum_garde(int rate) { return std::max(rate / 10, 1); }

}  // namespace

void App::enregistrer_avec_micro() {
    if (commandes_bloquees() || tache_enregistrement_->busy()) return;
    btn_micro_rouge->placer_dans_grille();
    is_recording = true;
    tache_enregistrement_->start(
        [this, rate = freq_echant_selectionnee](TaskRunner::Context& tache) {
            enregistrement_un_micro(tache, rate);
        },
        [this] { btn_micro_rouge->retirer_de_grille(); });
}

void App::enregistrement_un_micro(const TaskRunner::Context& tache, int rate) {
    // The microphone test asks the devices anew: here, off the main thread.
    double latence_micro = 0;
    const bool micro = test_microphone(*services_.audio, latence_micro);
    const bool fenetre = tache.run_on_main([&] {
        probleme_avec_micro = !micro;
        if (!micro) {
            is_recording = false;
            return;
        }
        latence = latence_micro;
        rate_avant_enregistrement_ = samplerate;
        titre_avant_enregistrement_ = intitule_signal;
        samplerate = rate;
        intitule_signal =
            QString("Signal enregistré avec le microphone  (fe = %1  Hz)").arg(samplerate);
        set_status_text(intitule_signal);
    });
    if (!fenetre) return;
    if (!micro) {
        tache.post([this] { message_pb_micro(); });
        return;
    }
    MonoRecorder enregistreur(services_.options_enregistrement);
    if (enregistreur.start(*services_.audio, rate)) {
        is_recording = false;
        tache.run_on_main([this] { echec_enregistrement(); });
        return;
    }
    if (!tache.run_on_main([this] { ouvrir_boite_enregistrement(); })) {
        stop_recording(tache, enregistreur, rate, false);  // the window is closing
        return;
    }
    // The box's button, or closing it in another way, asks the stop; a lost
    // device (or a full memory) ends the recording by itself.
    while (!tache.stop_requested() && !enregistreur.device_lost())
        tache.wait_for(std::chrono::milliseconds(50));
    // A fault is told at once, with what is kept: stopping the stream of a
    // device that hangs may take a while.
    std::optional<bool> garde;
    const double secondes = double(enregistreur.frames_kept()) / rate;
    if (!tache.stop_requested() && enregistreur.device_lost())
        garde = false;
    tache.post([this, garde, secondes] {
        fermer_boite_enregistrement();
        if (garde && *garde) afficher_message(this, boites::enregistrement_interrompu(secondes));
        if (garde && !*garde) echec_enregistrement();
    });
    stop_recording(tache, enregistreur, rate, garde);
}

void App::stop_recording(const TaskRunner::Context& tache, MonoRecorder& enregistreur, int rate,
                         std::optional<bool> garde_annoncee) {
    is_recording = false;
    RecordingResult r = enregistreur.stop();
    // What the user was told at a fault holds. Otherwise a recording stopped
    // by the user is kept whole, and one that a fault found only now ended
    // keeps what came before it.
    const bool interrompu = r.error.has_value();
    if (interrompu) garde_annoncee = garde_annoncee.value_or(false);
    const bool garder = garde_annoncee.value_or(
        !r.samples.empty() &&
        (!interrompu || std::int64_t(r.samples.size()) >= minimum_garde(rate)));
    if (!garder || r.samples.empty()) {
        if (!garde_annoncee) tache.run_on_main([this] { echec_enregistrement(); });
        return;
    }
    const bool dire = interrompu && !garde_annoncee;
    const double secondes = double(r.samples.size()) / rate;
    // Conditioning and summarising an hour of sound takes seconds: here, not
    // on the main thread, which only swaps the result in.
    auto samples = std::make_shared<std::vector<double>>(std::move(r.samples));
    auto son = std::make_shared<SonPrepare>();
    try {
        *son = preparer_son(samples, rate);
    } catch (const std::bad_alloc&) {
        tache.run_on_main([this] { echec_enregistrement(); });
        return;
    }
    tache.run_on_main([this, samples, son, dire, secondes] {
        data = samples;
        intitule_signal_charge_ = intitule_signal;
        dessiner_son(*son);
        set_status_text(intitule_signal);
        if (dire) afficher_message(this, boites::enregistrement_interrompu(secondes));
    });
}

void App::ouvrir_boite_enregistrement() {
    auto* boite = new MessageBox(this, boites::enregistrement_en_cours());
    boite->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, so that closing the window still asks the quit question;
    // the window takes no input while the box is open all the same.
    new InputBlocker(this, boite);
    connect(boite, &QDialog::finished, this, [this] { tache_enregistrement_->request_stop(); });
    boite_enregistrement_ = boite;
    boite->show();
}

void App::fermer_boite_enregistrement() {
    if (!boite_enregistrement_) return;
    boite_enregistrement_->disconnect(this);
    boite_enregistrement_->close();
    boite_enregistrement_ = nullptr;
}

void App::echec_enregistrement() {
    is_recording = false;
    // The previous sound stays, with its own rate and title.
    samplerate = rate_avant_enregistrement_;
    intitule_signal = titre_avant_enregistrement_;
    if (est_ecran_analyse()) set_status_text(intitule_signal);
    afficher_message(this, boites::probleme_micro());
}
