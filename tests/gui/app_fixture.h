#pragma once
// A real main window for window tests, started in the build folder where the
// data files lie, with a scripted sound device, recorded microphone levels,
// scripted file dialogs, and the process exit replaced by a recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/app.h"
#include "support/fake_audio_device.h"
#include "unit/sound_file_test_files.h"
#include "widgets/message_box.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (tests may adjust services and the device first).
    void demarrer(int largeur = 1024, int hauteur = 768);

    // The message boxes shown now, newest last.
    static std::vector<MessageBox*> boites_ouvertes();
    static void fermer_boites();
    // Once a box is shown, runs `action` on it (from the event loop, also
    // inside a box that waits).
    static void quand_boite_ouverte(std::function<void(MessageBox*)> action);
    // Arranges for the next box to be answered with `bouton`, or closed
    // without an answer when `bouton` is empty.
    static void repondre_prochaine_boite(const QString& bouton);
    // Processes events until `condition` holds or five seconds of real time
    // passed (a worker on a loaded machine may take a while to be scheduled).
    static bool attendre_que(const std::function<bool()>& condition);
    // The loading window, while it shows.
    static QProgressDialog* fenetre_de_progression();

    // Opens `chemin` with the open button, as the user would, and waits for
    // the end of its reading.
    void ouvrir(const std::string& chemin);
    // Writes a 440 Hz tone of amplitude 0.5 in `dossier`, and opens it.
    void ouvrir_ton(double secondes = 1.0, int rate = 8000);
    // The text of the newest message box shown, empty when none is.
    static QString dernier_message();

    std::shared_ptr<FakeAudioDevice> audio = std::make_shared<FakeAudioDevice>();
    std::vector<int> niveaux_micro;  // levels set, in percent
    QString fichier_a_ouvrir;        // what the open dialog answers
    QString fichier_a_enregistrer;   // what the save dialog answers
    int dialogues_ouverts = 0;
    AppServices services;
    std::optional<int> statut_fin;
    std::unique_ptr<App> app;
    TempDir dossier;
};
