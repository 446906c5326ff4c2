// Recording a sound of free length with the microphone. The main thread lays
// the busy twin and marks the recording before its task starts, so a second
// press is refused at once; the task opens the stream, waits for the box's
// button (which asks it to stop) or a lost device, and hands each change of
// the window back to the main thread. The samples arrive on the audio thread.
#include <algorithm>

#include "app/app.h"
#include "app/sound/recording_box_meter.h"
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
    if (commandes_bloquees() || tache_un_micro_->busy()) return;
    btn_micro_rouge->placer_dans_grille();
    is_recording = true;
    tache_un_micro_->start(
        [this, audio = services_.audio, options = services_.options_enregistrement,
         rate = freq_echant_selectionnee](TaskRunner::Context& tache) {
            enregistrement_un_micro(tache, audio, options, rate);
        },
        [this] {
            is_recording = false;
            btn_micro_rouge->retirer_de_grille();
        });
}

void App::enregistrement_un_micro(const TaskRunner::Context& tache,
                                  std::shared_ptr<AudioDevice> audio, RecorderOptions options,
                                  int rate) {
    // The microphone test asks the devices anew: here, off the main thread.
    double latence_micro = 0;
    const bool micro = test_microphone(*audio, latence_micro);
    const bool fenetre = tache.run_on_main([&] {
        probleme_avec_micro = !micro;
        if (!micro) return;
        latence = latence_micro;
        rate_avant_enregistrement_ = samplerate;
        titre_avant_enregistrement_ = intitule_signal;
        samplerate = rate;
        intitule_signal =
            QString("Signal enregistré avec le microphone  (fe = %1  Hz)").arg(samplerate);
        canvas_deco->set_texte_sonotheque(intitule_signal);
    });
    if (!fenetre) return;
    if (!micro) {
        tache.post([this] { message_pb_micro(); });
        return;
    }
    MonoRecorder enregistreur(options);
    if (enregistreur.start(*audio, rate)) {
        tache.run_on_main([this] { echec_enregistrement(); });
        return;
    }
    if (!tache.run_on_main([this, mesure = enregistreur.meter(), rate] {
            ouvrir_boite_enregistrement(mesure, rate);
        })) {
        enregistreur.stop();  // the window is closing
        return;
    }
    // Until the box's button (or closing it in another way) asks the stop, or
    // the device is lost (stalled, gone) or the memory is full.
    const bool perdu = enregistreur.wait_for_loss(tache.stop_token());
    // A fault is told at once, with what is kept: stopping the stream of a
    // device that hangs may take a while.
    std::optional<bool> garde;
    if (perdu) {
        const std::int64_t gardees = enregistreur.frames_kept();
        garde = gardees >= minimum_garde(rate);
        tache.post([this, garde = *garde, secondes = double(gardees) / rate] {
            fermer_boite_enregistrement();
            if (garde)
                afficher_message(this, boites::enregistrement_interrompu(secondes));
            else
                echec_enregistrement();
        });
    } else {
        tache.post([this] { fermer_boite_enregistrement(); });
    }
    // Static: the window may be gone by now, and this task abandoned.
    stop_recording(this, tache, enregistreur, rate, garde);
}

void App::stop_recording(App* fenetre, const TaskRunner::Context& tache, MonoRecorder& enregistreur,
                         int rate, std::optional<bool> garde_annoncee) {
    tache.post([fenetre] { fenetre->is_recording = false; });
    RecordingResult r = enregistreur.stop();
    // What the user was told at a fault holds. Otherwise a recording stopped
    // by the user is kept whole, and one that a fault found only now ended
    // keeps what came before it, if there is enough to be a sound.
    const bool interrompu = r.error.has_value();
    const bool garder = garde_annoncee.value_or(
        !r.samples.empty() &&
        (!interrompu || std::int64_t(r.samples.size()) >= minimum_garde(rate)));
    if (!garder || r.samples.empty()) {
        if (!garde_annoncee) tache.run_on_main([fenetre] { fenetre->echec_enregistrement(); });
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
        tache.run_on_main([fenetre] { fenetre->echec_enregistrement(); });
        return;
    }
    tache.run_on_main([fenetre, samples, son, dire, secondes] {
        fenetre->data = samples;
        fenetre->intitule_signal_charge_ = fenetre->intitule_signal;
        fenetre->dessiner_son(*son);
        fenetre->canvas_deco->set_texte_sonotheque(fenetre->intitule_signal);
        if (dire) afficher_message(fenetre, boites::enregistrement_interrompu(secondes));
    });
}

void App::ouvrir_boite_enregistrement(std::shared_ptr<InputMeter> mesure, int rate) {
    auto* boite = new MessageBox(this, boites::enregistrement_en_cours());
    // The time recorded so far and the input's level, under the text.
    if (mesure) brancher_indicateur_enregistrement(boite, std::move(mesure), rate);
    boite->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, so that closing the window still asks the quit question;
    // the window takes no input while the box is open all the same.
    new InputBlocker(this, boite);
    connect(boite, &QDialog::finished, this, [this] { tache_un_micro_->request_stop(); });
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
    if (est_ecran_analyse()) canvas_deco->set_texte_sonotheque(intitule_signal);
    afficher_message(this, boites::probleme_micro());
}
