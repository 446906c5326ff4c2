// Sound devices at start, microphone recording, playback and WAV export,
// driven through the window with a scripted sound device.
#include <qcustomplot.h>

#include <QPushButton>
#include <fstream>
#include <future>

#include "app_fixture.h"
#include "audio/sound_file.h"
#include "plot/navigation_toolbar.h"
#include "unit/sound_file_test_files.h"

namespace {

class Audio : public AppTest {
protected:
    // A block of `n` equal samples to deliver as microphone input; at 44100 Hz, 4410 of them last
    // 0.1 s.
    std::vector<float> bloc(int n, float valeur = 0.25f) { return std::vector<float>(n, valeur); }
};

const QString kMessageMicro =
    "Enregistrement impossible !\nVérifiez le branchement du micro ou les paramètres audio de "
    "Windows.";

}  // namespace

// The device accepts the rates in ascending order, but the program's list must start with 44100.
// The text list has to keep the same order as the numeric one.
TEST_F(Audio, StartUpProbesRatesReadsSettingsAndSetsTheLevel) {
    audio->set_accepted_rates({32000, 44100, 48000});
    demarrer();
    EXPECT_EQ(app->supported_samplerates, (std::vector<int>{44100, 32000, 48000}));
    EXPECT_EQ(app->str_supported_samplerates, (std::vector<QString>{"44100", "32000", "48000"}));
    // The acquisition rate is separate from the selected one: here it is 48000, the highest
    // accepted, while the settings select 44100.
    EXPECT_EQ(app->frequence_acquisition, 48000);
    // The settings file beside the program gives 75 % and 44100 Hz.
    EXPECT_EQ(app->volume_micro_selectionne, 75);
    EXPECT_EQ(app->freq_echant_defaut, 44100);
    EXPECT_EQ(app->freq_echant_selectionnee, 44100);
    // One entry only: the microphone level is set a single time, to the volume from the settings.
    EXPECT_EQ(niveaux_micro, std::vector<int>{75});
    EXPECT_DOUBLE_EQ(app->latence, 0.035);
    EXPECT_FALSE(app->probleme_avec_micro);
    EXPECT_TRUE(boites_ouvertes().empty());
}

// With no input device the problem is only kept in a flag, and the microphone level must not be
// touched.
TEST_F(Audio, StartUpWithoutMicrophoneLeavesTheLevelAlone) {
    audio->set_input(std::nullopt);
    audio->set_accepted_rates({});
    demarrer();
    EXPECT_TRUE(app->probleme_avec_micro);
    EXPECT_DOUBLE_EQ(app->latence, 0.0);
    EXPECT_TRUE(niveaux_micro.empty());
    // The list still offers 44100 although the device accepted no rate, so it is not empty.
    EXPECT_EQ(app->supported_samplerates, std::vector<int>{44100});
    EXPECT_TRUE(boites_ouvertes().empty());  // nothing is shown at start
}

TEST_F(Audio, RecordsUntilTheUserStops) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // The handler is registered before the click, because it has to act while the recording box is
    // open: it feeds the device, then ends the recording.
    quand_boite_ouverte([this](MessageBox* b) {
        EXPECT_EQ(b->spec().texte, "Enregistrement en cours...");
        EXPECT_TRUE(app->btn_micro_rouge->isVisible());
        EXPECT_EQ(app->texte_sonotheque(),
                  "Signal enregistré avec le microphone  (fe = 44100  Hz)");
        // Three blocks of 4410 make 13230 samples, which at 44100 Hz is the 0.3 s checked below.
        // The middle block differs in value from its neighbours.
        for (int i = 0; i < 3; ++i) audio->deliver(bloc(4410, i == 1 ? -0.5f : 0.25f));
        b->findChild<QPushButton*>()->click();
    });
    app->btn_micro->click();
    app->attendre_travaux();
    EXPECT_EQ(audio->input_rate(), 44100);
    EXPECT_EQ(app->nombre_echantillons(), 3 * 4410);
    EXPECT_EQ(app->samplerate, 44100);
    EXPECT_EQ(app->intitule_signal, "Signal enregistré avec le microphone  (fe = 44100  Hz)");
    EXPECT_FALSE(app->btn_micro_rouge->isVisible());
    EXPECT_FALSE(app->is_recording);
    EXPECT_NEAR(app->duration, 0.3, 1e-12);
    EXPECT_TRUE(boites_ouvertes().empty());
}

// One way for a recording to fail. `preparer` sets the device up before the click and `pendant`
// acts while the recording box is open. `nom` becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct CasEchec {
    const char* nom;
    std::function<void(FakeAudioDevice&)> preparer;
    std::function<void(FakeAudioDevice&, MessageBox*)> pendant;  // null: no box expected
};

class RecordingFailure : public Audio, public ::testing::WithParamInterface<CasEchec> {};

// Whatever makes the recording fail, the sound opened before it must survive with its samples,
// rate and title, and the user must see the microphone message.
TEST_P(RecordingFailure, KeepsThePreviousSoundWithItsRateAndTitle) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // 8000 Hz differs from the 44100 Hz used for recording, so a rate overwritten by the failed
    // attempt would show.
    ouvrir_ton(1.0, 8000);
    const auto avant = app->data;
    GetParam().preparer(*audio);
    // Cases without `pendant` fail before a recording box is expected, so no handler is installed
    // for them.
    if (GetParam().pendant)
        quand_boite_ouverte([this](MessageBox* b) { GetParam().pendant(*audio, b); });
    app->btn_micro->click();
    app->attendre_travaux();
    // The error box may open after the work has ended, so the test waits for it before reading its
    // message.
    attendre_que([&] { return !boites_ouvertes().empty(); });
    EXPECT_EQ(dernier_message(), kMessageMicro);
    EXPECT_EQ(app->data, avant);
    EXPECT_EQ(app->samplerate, 8000);
    EXPECT_EQ(app->intitule_signal, "ton.wav  (fe = 8000 Hz)");
    EXPECT_EQ(app->texte_sonotheque(), "ton.wav  (fe = 8000 Hz)");
    EXPECT_FALSE(app->btn_micro_rouge->isVisible());
    EXPECT_FALSE(app->is_recording);
}

// The first three cases fail before any recording box: no input, a stream that does not open, one
// that does not start. The last two fail with the box open: stopped before any block arrived, and
// input lost midway.
INSTANTIATE_TEST_SUITE_P(
    Cas, RecordingFailure,
    ::testing::Values(
        CasEchec{"sans_micro", [](FakeAudioDevice& a) { a.set_input(std::nullopt); }, nullptr},
        CasEchec{"flux_refuse", [](FakeAudioDevice& a) { a.set_fail_open(true); }, nullptr},
        CasEchec{"demarrage_refuse", [](FakeAudioDevice& a) { a.set_fail_start(true); }, nullptr},
        CasEchec{"aucun_bloc", [](FakeAudioDevice&) {},
                 [](FakeAudioDevice&, MessageBox* b) { b->findChild<QPushButton*>()->click(); }},
        CasEchec{"micro_debranche", [](FakeAudioDevice&) {},
                 [](FakeAudioDevice& a, MessageBox*) {
                     // 100 samples, about 2 ms at 44100 Hz, do arrive before the loss, yet the
                     // previous sound is still expected to stay.
                     a.deliver(std::vector<float>(100, 0.1f));
                     a.lose_input();  // the box closes by itself
                 }}),
    [](const auto& info) { return std::string(info.param.nom); });

// reject() closes the box without a button being pressed. That must end the recording as the
// button does, keeping the 1000 samples delivered.
TEST_F(Audio, RecordingBoxClosedAnotherWayStopsTheRecording) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    quand_boite_ouverte([this](MessageBox* b) {
        audio->deliver(bloc(1000));
        b->reject();
    });
    app->btn_micro->click();
    app->attendre_travaux();
    EXPECT_EQ(app->nombre_echantillons(), 1000);
    EXPECT_FALSE(app->btn_micro_rouge->isVisible());
}

// First without a sound, where only a message may appear, then with a view of part of a sound.
TEST_F(Audio, PlaysExactlyTheVisiblePart) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->btn_haut_parleur->click();
    EXPECT_EQ(dernier_message(), "Aucun signal sonore à écouter !");
    EXPECT_FALSE(app->is_ecouter_signal);
    fermer_boites();

    ouvrir_ton(2.0, 44100);
    // The view from 0.5 s to 1.5 s starts at sample 0.5 * 44100 = 22050 and holds 44100 samples;
    // the one at 1.5 s itself is not played.
    app->fig1->xAxis->setRange(0.5, 1.5);
    app->btn_haut_parleur->click();
    app->attendre_travaux();
    ASSERT_EQ(audio->played().size(), 1u);
    EXPECT_EQ(audio->played()[0].samples.size(), 44100u);
    EXPECT_EQ(audio->played()[0].rate, 44100);
    EXPECT_FLOAT_EQ(audio->played()[0].samples[0], float((*app->data)[22050]));
    EXPECT_FALSE(app->is_ecouter_signal);
    EXPECT_FALSE(app->btn_haut_parleur_rouge->isVisible());
}

TEST_F(Audio, WhileAPlaybackRunsTheGuardedCommandsDoNothing) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton(1.0, 44100);
    const auto avant = app->data;
    // Playback lasts until it is stopped, so the commands below are certain to run during it.
    audio->set_block_playback_until_stopped(true);
    app->btn_haut_parleur->click();
    // Playback may start after the click returns. Without this wait the guards could be tested
    // before there is anything to guard against.
    ASSERT_TRUE(attendre_que([&] { return audio->playing(); }));
    EXPECT_TRUE(app->is_ecouter_signal);
    EXPECT_TRUE(app->btn_haut_parleur_rouge->isVisible());
    // Counted at this point because only dialogs opened by the commands below matter.
    const int dialogues = dialogues_ouverts;
    // The commands are called directly, not through their buttons, so the refusal has to come from
    // the commands themselves.
    app->ouvrir_fichier_audio();
    app->sauvegarder_signal_wav();
    app->afficher_spectre_frequence();
    app->enregistrer_avec_micro();
    EXPECT_EQ(dialogues_ouverts, dialogues);
    EXPECT_FALSE(app->spectre_frequence);
    EXPECT_FALSE(app->is_recording);
    EXPECT_TRUE(boites_ouvertes().empty());
    EXPECT_EQ(app->data, avant);
    // Zooming still works, and the twin stops the sound at once.
    app->fig1->xAxis->setRange(0.1, 0.2);
    app->btn_haut_parleur_rouge->click();
    app->attendre_travaux();
    EXPECT_FALSE(app->is_ecouter_signal);
    EXPECT_FALSE(audio->playing());
    EXPECT_FALSE(app->btn_haut_parleur_rouge->isVisible());
    // The command refused during playback works again, which shows that the guard is lifted.
    app->afficher_spectre_frequence();
    EXPECT_TRUE(app->spectre_frequence);
}

// A playback that fails to start must still reset its flag and hide the red button, or the guarded
// commands would stay blocked.
TEST_F(Audio, APlaybackThatCannotStartSaysSoAndGivesBackTheCommands) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton(1.0, 44100);
    audio->set_fail_play(true);
    app->btn_haut_parleur->click();
    app->attendre_travaux();
    EXPECT_FALSE(app->is_ecouter_signal);
    EXPECT_FALSE(app->btn_haut_parleur_rouge->isVisible());
    EXPECT_EQ(dernier_message(), "Lecture du signal sonore impossible !");
}

// The CSV of the waveform and the WAV file of the same view hold the same
// samples, from the same first one, whatever the view's limits.
TEST_F(Audio, CsvAndWavOfAViewHoldTheSameSamples) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton(3.0, 44100);
    // The views cover limits between two samples, limits exactly on samples, a start before the
    // sound and an end after it.
    const struct {
        double t0, t1;
    } vues[] = {{2.172727, 2.718077}, {0.5, 1.5}, {-0.3, 0.00005}, {2.9, 3.5}};
    int n = 0;
    for (const auto& v : vues) {
        app->fig1->xAxis->setRange(v.t0, v.t1);
        const std::string base = dossier.file("vue" + std::to_string(n++));
        fichier_a_enregistrer = QString::fromStdString(base + ".wav");
        app->btn_enregistrer->click();
        app->attendre_travaux();
        const SoundFileData wav = read_sound_file(base + ".wav");
        // A WAV that can't be read back counts as 0 frames, and the CSV must then have no rows
        // either.
        const std::int64_t frames = wav.ok() ? wav.frames : 0;
        ASSERT_TRUE(app->toolbar_fig1->saveTo(QString::fromStdString(base + ".csv"),
                                              PlotFileFormat::CsvStandard));
        std::ifstream csv(base + ".csv");
        std::string ligne;
        // Skips the heading row; each later row gives its time as the text before the first comma.
        std::getline(csv, ligne);
        std::vector<double> temps;
        while (std::getline(csv, ligne))
            temps.push_back(std::stod(ligne.substr(0, ligne.find(','))));
        ASSERT_EQ(std::int64_t(temps.size()), frames) << v.t0 << " .. " << v.t1;
        // An empty view has no first sample to compare.
        if (frames == 0) continue;
        // The first sample is the start time truncated to a sample and not below 0: 2.172727 s
        // gives 95817, and -0.3 s gives 0.
        const std::int64_t premier = std::int64_t(std::max(0.0, std::trunc(v.t0 * 44100)));
        EXPECT_EQ(temps.front(), double(premier) / 44100) << v.t0;
        ASSERT_LT(premier, std::int64_t(app->data->size()));
        // The file holds 16-bit samples, so a value may differ by up to one step of 1/32768.
        EXPECT_NEAR((*wav.samples)[0], (*app->data)[std::size_t(premier)], 1.0 / 32768);
    }
}

TEST_F(Audio, SavesTheVisiblePartAsWav) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->btn_enregistrer->click();
    app->attendre_travaux();
    EXPECT_EQ(dernier_message(), "Aucun signal sonore à enregistrer !");
    // With nothing to save, the message comes instead of the file dialog.
    EXPECT_EQ(dialogues_ouverts, 0);
    fermer_boites();

    ouvrir_ton(2.0, 44100);
    app->fig1->xAxis->setRange(0.5, 1.5);
    // The name is given without an extension; the file is looked for below as "partie.wav", so the
    // program has to add it.
    fichier_a_enregistrer = QString::fromStdString(dossier.file("partie"));
    app->btn_enregistrer->click();
    app->attendre_travaux();
    EXPECT_TRUE(boites_ouvertes().empty());
    EXPECT_FALSE(app->btn_enregistrer_rouge->isVisible());
    const SoundFileData lu = read_sound_file(dossier.file("partie.wav"));
    ASSERT_TRUE(lu.ok()) << lu.error;
    EXPECT_EQ(lu.frames, 44100);
    EXPECT_EQ(lu.samplerate, 44100);
    // Sample 100 of the file is sample 22050 + 100 of the sound, as the view starts at 0.5 s.
    EXPECT_NEAR((*lu.samples)[100], (*app->data)[22150], 1.0 / 32768);
    // The folder of the saved file is remembered, written without its final separator.
    EXPECT_EQ(app->chemin_enregistrer_sous, QString::fromStdString(dossier.file("")).chopped(1));

    // A view wholly after the end writes a WAV without samples.
    app->fig1->xAxis->setRange(5, 6);
    fichier_a_enregistrer = QString::fromStdString(dossier.file("vide.wav"));
    app->btn_enregistrer->click();
    app->attendre_travaux();
    EXPECT_EQ(read_sound_file(dossier.file("vide.wav")).ok(), false);  // no frame to read back
    EXPECT_TRUE(std::filesystem::exists(dossier.file("vide.wav")));

    // A cancelled dialog keeps the folder; a folder that can't be written says so.
    const QString dossier_avant = app->chemin_enregistrer_sous;
    fichier_a_enregistrer.clear();
    app->btn_enregistrer->click();
    app->attendre_travaux();
    EXPECT_EQ(app->chemin_enregistrer_sous, dossier_avant);
    fichier_a_enregistrer = "/dossier/qui/n/existe/pas/son.wav";
    app->btn_enregistrer->click();
    app->attendre_travaux();
    EXPECT_EQ(dernier_message(), "Enregistrement du fichier audio impossible !");
    EXPECT_FALSE(app->btn_enregistrer_rouge->isVisible());
}

// A WAV file written where the system holds the writing up (a slow USB key,
// a network folder that stops answering): the window keeps working
// meanwhile, and a quit asked meanwhile ends the program once the file is
// whole, not before; asked again, at once.
namespace {

// Replaces the program's WAV writer with one that waits until the test lets it go on, so that a
// save stays in progress for as long as a test needs.
class SlowWav : public Audio {
protected:
    void SetUp() override {
        Audio::SetUp();
        services.ecrire_fichier_wav = [this](const std::string& chemin, std::span<const double> s,
                                             int rate) {
            // `systeme` is read when a save runs, so a test can put a new future there to hold up
            // the next save.
            systeme.wait();
            return write_wav_16(chemin, s, rate);
        };
    }
    void TearDown() override {
        // A test that ends with a save still held must release it here, or the writer would wait
        // forever.
        if (!relache_) relacher();
        Audio::TearDown();
    }
    void relacher() {
        // A promise accepts only one value and throws on a second; the flag keeps TearDown() from
        // setting it again.
        relache_ = true;
        relache.set_value();
    }
    void enregistrer_lentement() {
        demarrer();
        app->affichage_analyse_onde_sonore();
        ouvrir_ton(2.0, 44100);
        fichier_a_enregistrer = QString::fromStdString(dossier.file("cle_usb.wav"));
        app->btn_enregistrer->click();  // returns while the file is written
    }
    // Must be declared before `systeme`, which is initialised from it.
    std::promise<void> relache;
    std::shared_future<void> systeme = relache.get_future().share();
    bool relache_ = false;
};

}  // namespace

TEST_F(SlowWav, TheWindowKeepsWorkingWhileTheFileIsWritten) {
    enregistrer_lentement();
    EXPECT_TRUE(app->btn_enregistrer_rouge->isVisible());
    // Unlike a playback, a save in progress does not block the spectrum.
    app->btn_spectre->click();
    EXPECT_TRUE(app->spectre_frequence);
    app->btn_enregistrer->click();  // one file at a time
    relacher();
    app->attendre_travaux();
    EXPECT_FALSE(app->btn_enregistrer_rouge->isVisible());
    EXPECT_TRUE(boites_ouvertes().empty());
    // 2.0 s at 44100 Hz is 88200 frames: the file is whole, and the second click has neither
    // damaged it nor raised a message.
    EXPECT_EQ(read_sound_file(dossier.file("cle_usb.wav")).frames, 88200);
}

TEST_F(SlowWav, AQuitWaitsForTheFileUnlessAskedAgain) {
    enregistrer_lentement();
    // The answer is prepared before close(), which brings up the question it is meant for.
    repondre_prochaine_boite("Oui");
    app->close();
    // The quit is accepted but pending: no exit status may exist while the file is held up.
    EXPECT_FALSE(statut_fin.has_value());
    relacher();
    app->attendre_travaux();
    ASSERT_TRUE(statut_fin.has_value());
    EXPECT_EQ(read_sound_file(dossier.file("cle_usb.wav")).frames, 88200);

    statut_fin.reset();
    // The second round needs a fresh promise, since the first has already been used. The future is
    // taken from it afterwards, and the flag reset so that TearDown() releases this save.
    relache = {};
    systeme = relache.get_future().share();
    relache_ = false;
    fichier_a_enregistrer = QString::fromStdString(dossier.file("encore.wav"));
    app->btn_enregistrer->click();
    repondre_prochaine_boite("Oui");
    app->close();
    EXPECT_FALSE(statut_fin.has_value());
    // The second request ends the program although the file is still held; TearDown() then lets
    // the writer finish.
    repondre_prochaine_boite("Oui");
    app->close();
    EXPECT_TRUE(statut_fin.has_value());
}
