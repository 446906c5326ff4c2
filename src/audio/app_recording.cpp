// Recording a sound of free length with the microphone. The recording runs on
// a worker of its own, which hands every change of the window to the main
// thread; the samples arrive on the audio thread.
#include <QThread>
#include <QTimer>

#include "app/app.h"
#include "audio/audio_device.h"
#include "audio/mono_recorder.h"
#include "widgets/message_box.h"

void App::sur_le_fil_principal(const std::function<void()>& f) {
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void App::enregistrer_avec_micro() {
    tester_micro();
    if (probleme_avec_micro) {
        message_pb_micro();
        return;
    }
    if (lecture_en_cours()) return;
    // A worker that found another recording running has ended by now.
    if (is_recording) return;
    if (fil_enregistrement_.joinable()) fil_enregistrement_.join();
    ++travaux_actifs_;
    fil_enregistrement_ = std::thread([this] {
        enregistrement_un_micro();
        --travaux_actifs_;
    });
}

void App::enregistrement_un_micro() {
    int rate_precedent = 0;
    QString titre_precedent;
    sur_le_fil_principal([&] {
        btn_micro_rouge->placer_dans_grille();
        rate_precedent = samplerate;
        titre_precedent = intitule_signal;
        samplerate = freq_echant_selectionnee;
        intitule_signal =
            QString("Signal enregistré avec le microphone  (fe = %1  Hz)").arg(samplerate);
        set_status_text(intitule_signal);
    });
    if (is_recording.exchange(true)) return;

    enregistreur_ = std::make_unique<MonoRecorder>();
    if (enregistreur_->start(*services_.audio, samplerate)) {
        echec_enregistrement(rate_precedent, titre_precedent);
        return;
    }
    // The box is the only way to stop; closing it in another way stops too.
    sur_le_fil_principal([this] {
        MessageBox boite(this, boites::enregistrement_en_cours());
        boite.setModal(true);
        QTimer surveillance;
        QObject::connect(&surveillance, &QTimer::timeout, &boite, [&] {
            if (enregistreur_->device_lost()) boite.reject();
        });
        surveillance.start(200);
        boite.exec();
    });
    stop_recording();
    if (!enregistreur_) return;  // stopped and drawn
    echec_enregistrement(rate_precedent, titre_precedent);
}

void App::stop_recording() {
    if (is_recording) {
        is_recording = false;
        RecordingResult r = enregistreur_->stop();
        if (r.error || r.samples.empty()) return;  // the worker reports the failure
        auto samples = std::make_shared<std::vector<double>>(std::move(r.samples));
        sur_le_fil_principal([&] {
            data = std::move(samples);
            intitule_signal_charge_ = intitule_signal;
            maj_graphique_onde_sonore();
            set_status_text(intitule_signal);
        });
        enregistreur_.reset();
    }
    sur_le_fil_principal([this] { btn_micro_rouge->retirer_de_grille(); });
}

void App::echec_enregistrement(int rate_precedent, const QString& titre_precedent) {
    is_recording = false;
    enregistreur_.reset();
    // The previous sound stays, with its own rate and title.
    sur_le_fil_principal([&] {
        samplerate = rate_precedent;
        intitule_signal = titre_precedent;
        if (est_ecran_analyse()) set_status_text(intitule_signal);
        afficher_message(this, boites::probleme_micro());
        btn_micro_rouge->retirer_de_grille();
    });
}
