// Work off the main thread, driven through the window: fast presses, stops,
// closing the window with a task running, reading a file, and sound devices
// that stall. None of it may leave the window waiting for good.
#include <qcustomplot.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <condition_variable>
#include <future>
#include <thread>

#include "app_fixture.h"
#include "audio/sound_file.h"
#include "unit/sound_file_test_files.h"

namespace {

using namespace std::chrono_literals;

const QString kMessageMicro =
    "Enregistrement impossible !\nVérifiez le branchement du micro ou les paramètres audio de "
    "Windows.";

// Runs `secours` on a thread of its own after `delai`, unless destroyed before:
// a test of the old faults then fails instead of hanging.
class Secours {
public:
    Secours(std::chrono::milliseconds delai, std::function<void()> secours)
        : fil_([this, delai, secours = std::move(secours)](std::stop_token fin) {
              std::mutex m;
              std::condition_variable_any cv;
              std::unique_lock lock(m);
              if (cv.wait_for(lock, fin, delai, [] { return false; }) || fin.stop_requested())
                  return;
              intervenu_ = true;
              secours();
          }) {}
    bool intervenu() const { return intervenu_; }

private:
    std::atomic<bool> intervenu_{false};
    std::jthread fil_;
};

class Taches : public AppTest {
protected:
    // Calls that may hang on a real device were all made away from this thread.
    void aucun_appel_bloquant_ici() {
        for (const std::thread::id fil : audio->hanging_call_threads())
            EXPECT_NE(fil, std::this_thread::get_id());
    }
    bool boite_enregistrement_ouverte() {
        return !boites_ouvertes().empty() &&
               boites_ouvertes().back()->spec().texte == "Enregistrement en cours..." &&
               audio->input_started();
    }
};

}  // namespace

TEST_F(Taches, ADoubleClickOnTheMicrophoneStartsOneRecording) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // The second press comes before the first task has done anything.
    app->btn_micro->click();
    app->btn_micro->click();
    EXPECT_TRUE(app->btn_micro_rouge->isVisible());
    EXPECT_TRUE(app->is_recording);
    ASSERT_TRUE(attendre_que([&] { return boite_enregistrement_ouverte(); }));
    EXPECT_EQ(boites_ouvertes().size(), 1u);
    audio->deliver(std::vector<float>(100, 0.25f));
    boites_ouvertes().back()->findChild<QPushButton*>()->click();
    app->attendre_travaux();
    EXPECT_EQ(app->nombre_echantillons(), 100);
    EXPECT_FALSE(app->btn_micro_rouge->isVisible());
    EXPECT_TRUE(boites_ouvertes().empty());
}

// Asking the devices anew may take seconds on a device that hangs: at start,
// on entering the speed screen, before a recording and an acquisition, and
// when the level changes, it is done off the main thread.
TEST_F(Taches, TheMicrophoneTestNeverRunsOnTheMainThread) {
    demarrer();
    app->attendre_travaux();
    app->affichage_vitesse_onde_sonore();
    app->attendre_travaux();
    app->thread_enregistrement->set_wait(
        [](std::chrono::milliseconds, std::stop_token) { return true; });
    app->acquisition();
    ASSERT_TRUE(attendre_que([&] { return !app->thread_enregistrement->busy(); }));
    fermer_boites();
    app->changer_volume_micro(40);
    app->retour_accueil_vitesse();
    app->affichage_analyse_onde_sonore();
    app->btn_micro->click();
    ASSERT_TRUE(attendre_que([&] { return boite_enregistrement_ouverte(); }));
    boites_ouvertes().back()->findChild<QPushButton*>()->click();
    app->attendre_travaux();
    fermer_boites();
    EXPECT_GE(audio->refresh_count(), 5);
    aucun_appel_bloquant_ici();
}

// The device's rates are asked at start, and a sound server that hangs may
// never answer: the window comes up all the same, with the fallback rate.
TEST_F(Taches, TheWindowComesUpWhileTheDeviceDoesNotAnswer) {
    audio->set_block_questions(true);
    Secours secours(5s, [this] { audio->set_block_questions(false); });
    app = std::make_unique<App>(services);
    app->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(secours.intervenu());
    EXPECT_TRUE(app->isVisible());
    EXPECT_EQ(app->supported_samplerates, std::vector<int>{44100});
    EXPECT_GT(app->frequence_acquisition, 0);
    audio->set_block_questions(false);
    app->attendre_travaux();
    EXPECT_EQ(app->supported_samplerates, (std::vector<int>{44100, 48000}));
    EXPECT_EQ(app->frequence_acquisition, 48000);
    aucun_appel_bloquant_ici();
}

TEST_F(Taches, ClosingTheWindowDuringARecordingEndsIt) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->btn_micro->click();
    ASSERT_TRUE(attendre_que([&] { return boite_enregistrement_ouverte(); }));
    audio->deliver(std::vector<float>(100, 0.25f));
    app.reset();
    // Its task, abandoned, closes the stream on its own thread.
    EXPECT_TRUE(attendre_que([&] { return !audio->input_open(); }));
    aucun_appel_bloquant_ici();
}

// A two-microphone recording lasts seconds and its device may hang: closing
// the window asks it to stop and waits for neither.
TEST_F(Taches, ClosingTheWindowDuringAnAcquisitionDoesNotWaitForTheRecording) {
    audio->set_input(InputInfo{2, 0.035});
    demarrer();
    app->affichage_vitesse_onde_sonore();
    app->attendre_travaux();
    fermer_boites();
    app->thread_enregistrement->set_wait(
        [](std::chrono::milliseconds, std::stop_token) { return true; });
    audio->set_block_stereo(true);
    app->acquisition();
    ASSERT_TRUE(attendre_que([&] { return audio->stereo_request_count() == 1; }));
    Secours secours(5s, [this] { audio->set_block_stereo(false); });
    QElapsedTimer montre;
    montre.start();
    app.reset();
    EXPECT_LT(montre.elapsed(), 1000);
    EXPECT_FALSE(secours.intervenu());
    aucun_appel_bloquant_ici();
}

TEST_F(Taches, ClosingTheWindowDuringAPlaybackStopsItWithoutWaitingForTheDevice) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    audio->set_block_playback_until_stopped(true);
    app->btn_haut_parleur->click();
    ASSERT_TRUE(attendre_que([&] { return audio->playing(); }));
    audio->set_block_stop(true);
    Secours secours(5s, [this] { audio->set_block_stop(false); });
    app.reset();
    EXPECT_FALSE(secours.intervenu());
    EXPECT_TRUE(attendre_que([&] { return !audio->playing(); }));
    aucun_appel_bloquant_ici();
}

TEST_F(Taches, AStopRightAfterThePlaybackStartsIsKept) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    audio->set_block_playback_until_stopped(true);
    // Both before the task has reached the device.
    app->btn_haut_parleur->click();
    app->btn_haut_parleur_rouge->click();
    // The guarded commands are free once the stream is closed, not before.
    EXPECT_TRUE(attendre_que(
        [&] { return !app->btn_haut_parleur_rouge->isVisible() && !app->is_ecouter_signal; }));
    EXPECT_FALSE(audio->playing());
    audio->stop_playback();  // a sound that played on would block the end of the test
}

TEST_F(Taches, TheSpeakerTwinNeverWaitsForTheDevice) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    audio->set_block_playback_until_stopped(true);
    app->btn_haut_parleur->click();
    ASSERT_TRUE(attendre_que([&] { return audio->playing(); }));
    audio->set_block_stop(true);  // as a server that hangs
    Secours secours(5s, [this] { audio->set_block_stop(false); });
    app->btn_haut_parleur_rouge->click();
    EXPECT_FALSE(secours.intervenu());
    EXPECT_TRUE(attendre_que(
        [&] { return !app->btn_haut_parleur_rouge->isVisible() && !app->is_ecouter_signal; }));
    EXPECT_FALSE(audio->playing());
    EXPECT_TRUE(boites_ouvertes().empty());
    aucun_appel_bloquant_ici();
    audio->set_block_stop(false);
}

TEST_F(Taches, AStalledPlaybackSaysSoAndGivesBackTheCommands) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    audio->set_block_playback_until_stopped(true);
    app->btn_haut_parleur->click();
    ASSERT_TRUE(attendre_que([&] { return audio->playing(); }));
    audio->set_stall(true);
    Secours secours(5s, [this] { audio->set_stall(false); });
    EXPECT_TRUE(
        attendre_que([&] { return dernier_message() == "Lecture du signal sonore impossible !"; }));
    EXPECT_TRUE(attendre_que([&] { return !app->btn_haut_parleur_rouge->isVisible(); }));
    EXPECT_FALSE(app->is_ecouter_signal);
    EXPECT_FALSE(secours.intervenu());
    aucun_appel_bloquant_ici();
    audio->set_stall(false);
}

TEST_F(Taches, AStalledRecordingSaysSoAtOnceAndKeepsThePreviousSound) {
    services.options_enregistrement.stall_timeout = 50ms;
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    const auto avant = app->data;
    app->btn_micro->click();
    ASSERT_TRUE(attendre_que([&] { return boite_enregistrement_ouverte(); }));
    audio->deliver(std::vector<float>(100, 0.25f));
    // No block comes any more, and stopping the stream hangs.
    audio->set_stall(true);
    Secours secours(10s, [this] { audio->set_stall(false); });
    // The message comes while the stream still hangs, and the window works.
    EXPECT_TRUE(attendre_que([&] { return dernier_message() == kMessageMicro; }));
    EXPECT_FALSE(secours.intervenu());
    EXPECT_EQ(boites_ouvertes().size(), 1u);  // the recording box has gone
    EXPECT_FALSE(app->is_recording);
    EXPECT_EQ(app->data, avant);
    EXPECT_EQ(app->samplerate, 8000);
    EXPECT_EQ(app->texte_sonotheque(), "ton.wav  (fe = 8000 Hz)");
    audio->set_stall(false);
    app->attendre_travaux();
    EXPECT_FALSE(app->btn_micro_rouge->isVisible());
    EXPECT_FALSE(audio->input_open());
    aucun_appel_bloquant_ici();
}

TEST_F(Taches, TheGuardedCommandsWaitForTheEndOfAReading) {
    std::atomic<bool> retenir{false};
    std::promise<void> relache;
    std::shared_future<void> attente = relache.get_future().share();
    services.lire_fichier_son = [&](const std::string& chemin, const ReadProgress& progression) {
        if (retenir) attente.wait();
        return read_sound_file(chemin, progression);
    };
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    const int dialogues = dialogues_ouverts;
    retenir = true;
    app->ouvrir_fichier_audio();  // returns at once, the reading held
    // Before its progress window turns modal, the window still takes clicks.
    app->btn_haut_parleur->click();
    app->btn_micro->click();
    app->btn_spectre->click();
    app->btn_enregistrer->click();
    app->ouvrir_fichier_audio();
    relache.set_value();
    app->attendre_travaux();
    EXPECT_TRUE(audio->played().empty());
    EXPECT_FALSE(app->is_ecouter_signal);
    EXPECT_FALSE(app->is_recording);
    EXPECT_FALSE(audio->input_open());
    EXPECT_FALSE(app->spectre_frequence);
    EXPECT_EQ(dialogues_ouverts, dialogues + 1);  // only the open dialog of the reading
    EXPECT_TRUE(boites_ouvertes().empty());
    // Afterwards they work again.
    app->btn_spectre->click();
    EXPECT_TRUE(app->spectre_frequence);
}

#ifndef _WIN32
TEST_F(Taches, AFifoIsRefusedAtOnce) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    const auto avant = app->data;
    const std::string fifo = dossier.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ouvrir(fifo);
    EXPECT_EQ(dernier_message(), "Lecture du fichier audio impossible !");
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
    EXPECT_EQ(app->data, avant);
}
#endif
