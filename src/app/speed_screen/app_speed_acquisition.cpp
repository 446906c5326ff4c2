// The two-microphone acquisition: the space key, the countdown window, and
// the worker that counts down, records both channels and has them drawn.
#include <QApplication>
#include <QLabel>
#include <chrono>

#include "app/app.h"
#include "app/home/screen_frames.h"
#include "app/speed_screen/app_speed_traces.h"
#include "audio/audio_device.h"
#include "audio/device_checks.h"
#include "speed/acquisition_math.h"
#include "speed/acquisition_rate.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"
#include "widgets/message_box.h"

void App::creation_toplevel_decompte() {
    // Shown over the window without taking the keyboard from it: the space and
    // Escape keys of the main window must keep working after the countdown.
    fenetre_decompte =
        new QWidget(this, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus);
    fenetre_decompte->setObjectName("fenetre_decompte");
    fenetre_decompte->setAttribute(Qt::WA_ShowWithoutActivating);
    fenetre_decompte->setStyleSheet("#fenetre_decompte { background-color: white; }");
    fenetre_decompte->setAutoFillBackground(true);
    auto* g = new QGridLayout(fenetre_decompte);
    g->setContentsMargins(0, 0, 0, 0);
    frame_border_color = new QFrame(fenetre_decompte);
    frame_border_color->setObjectName("frame_border_color");
    frame_border_color->setStyleSheet(
        "#frame_border_color { background-color: white; border: 5px solid #C20078; }");
    g->addWidget(frame_border_color, 0, 0);
    auto* g2 = new QGridLayout(frame_border_color);
    g2->setContentsMargins(0, 0, 0, 0);
    message_decompte = new QLabel("3", frame_border_color);
    message_decompte->setObjectName("message_decompte");
    message_decompte->setAlignment(Qt::AlignCenter);
    message_decompte->setFont(police("Roboto", 120, true));
    message_decompte->setStyleSheet("background-color: white; color: #C20078;");
    placer(g2, message_decompte, {0, 0, 1, 1, QMargins(10, 10, 10, 10), {}});
    fenetre_decompte->hide();
    centrer_toplevel(fenetre_decompte, 470, 250);
    fenetre_decompte->setFixedSize(fenetre_decompte->size());
}

void App::acquisition() {
    if (!ecran_vitesse) return;
    // One acquisition at a time: presses during one are ignored.
    if (thread_enregistrement->busy()) return;
    thread_enregistrement->start([this, audio = services_.audio](const TaskRunner::Context& tache) {
        acquisition_deux_micros(tache, audio);
    });
}

bool App::decompte(int num_of_secs, const TaskRunner::Context& tache) {
    if (!tache.run_on_main([this] { fenetre_decompte->show(); })) return false;
    while (num_of_secs != 0) {
        if (!tache.run_on_main([this, num_of_secs] {
                message_decompte->setText(QString::number(num_of_secs));
                fenetre_decompte->repaint();
            }))
            return false;
        tache.wait_for(std::chrono::seconds(1));
        --num_of_secs;
    }
    return tache.run_on_main([this] {
        message_decompte->setText("CLAP !");
        fenetre_decompte->repaint();
    });
}

void App::acquisition_deux_micros(const TaskRunner::Context& tache,
                                  std::shared_ptr<AudioDevice> audio) {
    // The microphone test asks the devices anew: here, off the main thread.
    double latence_acquisition = 0;
    const bool micro = test_microphone(*audio, latence_acquisition);
    // What the worker reads of the window's state, taken once on the main thread.
    double duree_acquisition = 0;
    int frequence = 0;
    std::vector<int> frequences;
    if (!tache.run_on_main([&] {
            probleme_avec_micro = !micro;
            if (micro) latence = latence_acquisition;
            duree_acquisition = duree;
            frequence = frequence_acquisition;
            frequences = supported_samplerates;
        }))
        return;
    if (!micro) {
        tache.post([this] { message_pb_micro(); });
        return;
    }

    if (!decompte(3, tache)) return;

    bool reussi = false;
    try {
        // An input that refuses the preferred rate in stereo records at the
        // largest rate it accepts; the Δt of this acquisition then uses it.
        const std::optional<int> rate = choose_acquisition_rate(
            frequence, frequences,
            [&audio](int r) { return audio->is_stereo_input_rate_supported(r); });
        if (rate) {
            const AcquisitionFrames frames =
                acquisition_frames(duree_acquisition, latence_acquisition, *rate);
            std::vector<float> buffer;
            const AudioError erreur = audio->record_stereo(*rate, frames.total, latence_acquisition,
                                                           buffer, tache.stop_token());
            if (tache.stop_requested()) return;
            TracesVitesse traces;
            if (!erreur && std::int64_t(buffer.size()) == frames.total * 2 &&
                preparer_traces_vitesse(std::move(buffer), frames, *rate, traces)) {
                if (!tache.run_on_main([&] { dessiner_acquisition(traces); })) return;
                reussi = true;
            }
        }
    } catch (const std::exception&) {
        reussi = false;
    }
    if (!reussi && !tache.run_on_main([this] { afficher_message(this, boites::probleme_micro()); }))
        return;
    tache.run_on_main([this] { fin_acquisition(); });
}

void App::fin_acquisition() {
    // A platform that activated the countdown anyway hands the keyboard back.
    const bool decompte_actif = fenetre_decompte->isActiveWindow();
    fenetre_decompte->hide();
    if (decompte_actif) activateWindow();
    if (!btn_principe) {
        btn_principe = new Mes_Boutons(
            frame_haut_menu_gauche_vitesse, "Afficher/Masquer le principe de la mesure",
            icone_principe_blanc, icone_principe_vert, 1, 0, [this] { affichage_principe(); });
    }
    if (recording && !btn_proposer_selection) {
        btn_proposer_selection =
            new Mes_Boutons(frame_haut_menu_gauche_vitesse,
                            "Proposer la sélection entre les deux arrivées", icone_proposer_blanc,
                            icone_proposer_vert, 2, 0, [this] { proposer_selection_vitesse(); });
    }
}
