// Files in and out through the window: a WAV saved where the disk is full,
// the open dialog's patterns, the library's messages, the loading window's
// keys, and the teacher's own settings file and sound library.
#include <QDir>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <fstream>
#include <future>

#include "app_fixture.h"
#include "audio/sound_file.h"
#include "support/failing_folder.h"
#include "unit/sound_file_test_files.h"
#include "widgets/dialog_window.h"

namespace {

namespace fs = std::filesystem;

// Going through char8_t makes the path take the bytes as UTF-8 on each platform. A plain char
// string would be read in the system's narrow encoding on Windows, where "Sonothèque" could name
// another folder.
fs::path u8(const char* s) { return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s))); }

// Writes a mono float WAV holding a 440 Hz sine of amplitude 0.5. The frame count is rate times
// seconds, cut to a whole number: the defaults give 8000 frames, which the loading window tests
// count on.
void ecrire_ton(const fs::path& chemin, int rate = 8000, double secondes = 1.0) {
    write_test_sound(
        chemin.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate, std::int64_t(rate * secondes),
        [rate](std::int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 440 * i / rate); });
}

// Its ouvrir_ton() and `dossier` hide those of AppTest, so a test built on this class writes in
// this folder, and its tone is longer and at a higher rate than the fixture's.
class Files : public AppTest {
protected:
    // Gives 44100 x 2.0 = 88200 samples, a count that the test of a held-up reading checks.
    // ouvrir() waits for the end of the reading, so the sound is loaded on return.
    void ouvrir_ton() {
        ecrire_ton(dossier.file("ton.wav"), 44100, 2.0);
        ouvrir(dossier.file("ton.wav"));
    }
    TempDir dossier;
};

// ---- A WAV saved on a disk that runs out of room ----

class WavOnAFailingDisk : public Files, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WavOnAFailingDisk, SaysSoAndKeepsTheOldFile) {
    FailingFolder lieu(GetParam());
    if (!lieu.usable()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    demarrer();
    app->affichage_analyse_onde_sonore();
    // The tone lies in `dossier`, not in the failing folder, so that folder holds nothing but the
    // old file when its names are listed.
    ouvrir_ton();
    const std::string ancien = lieu.file("cours.wav");
    // Written while the folder still accepts writes. The bytes read back next are the reference
    // for "unchanged".
    ASSERT_TRUE(write_wav_16(ancien, std::vector<double>(1000, 0.25), 8000));
    const std::string octets = file_bytes(ancien);
    fichier_a_enregistrer = QString::fromStdString(ancien);
    // The fault covers the click and the wait for the work it starts. Disarming before
    // attendre_travaux() could let the save succeed, and disarming before the first assertion
    // means no early return leaves the fault on.
    lieu.arm();
    app->btn_enregistrer->click();
    app->attendre_travaux();
    lieu.disarm();
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_EQ(boites_ouvertes().size(), 1u);
    EXPECT_EQ(boites_ouvertes().back()->spec().texte,
              "Enregistrement du fichier audio impossible !");
    EXPECT_EQ(file_bytes(ancien), octets);
    // Comparing the whole set of names also catches a temporary or half-written file left beside
    // the old one.
    EXPECT_EQ(lieu.names(), std::set<std::string>{"cours.wav"});
    EXPECT_FALSE(app->btn_enregistrer_rouge->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Faults, WavOnAFailingDisk,
                         ::testing::Values(WriteFault::FullDisk, WriteFault::SizeLimit),
                         [](const auto& info) {
                             // This becomes the end of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return std::string(write_fault_name(info.param));
                         });

// ---- The open dialog shows every sound file the program reads ----

struct Extension {
    // Serves twice: as the extension of the file written and as the pattern looked for in the
    // dialog's filter.
    const char* nom;
    // A libsndfile format, the container and the sample encoding joined with "|".
    int format;
};

TEST_F(Files, TheOpenDialogsPatternsNameEveryFormatRead) {
    QString filtres;
    // Takes the place of the fixture's scripted dialog, and is set before demarrer() hands the
    // services to App. It records the filter and returns an empty name, as Qt's own dialog does
    // when cancelled, so there is no file to read.
    services.choisir_fichier_a_ouvrir = [&](QWidget*, const QString&, const QString&,
                                            const QString& f) {
        filtres = f;
        return QString();
    };
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->ouvrir_fichier_audio();
    // Qt separates the filters of a file dialog with ";;".
    const QStringList deux = filtres.split(";;");
    ASSERT_EQ(deux.size(), 2);
    EXPECT_TRUE(deux[0].startsWith("Fichiers audio (*.wav *.mp3 *.aiff *.flac *.ogg "));
    EXPECT_EQ(deux[1], "Tous les fichiers (*.*)");
    // mid(16) drops the 16 characters of "Fichiers audio (" and chopped(1) the closing
    // parenthesis, which leaves "*.wav", "*.mp3" and so on, one per item. A new wording of the
    // label needs a new count here.
    const QStringList motifs = deux[0].mid(16).chopped(1).split(' ');
    const Extension lues[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
        {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
        {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
        {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
    };
    for (const Extension& e : lues) {
        SCOPED_TRACE(e.nom);
        // A sound of this kind, named so, is one the reader reads...
        const std::string chemin = dossier.file(std::string("son.") + e.nom);
        // One rate has to suit every format in the table: Opus takes 48000 Hz but not 44100. 4800
        // frames make a tenth of a second.
        ASSERT_TRUE(write_test_sound(chemin, e.format, 1, 48000, 4800,
                                     [](std::int64_t i, int) { return 0.3 * std::sin(i * 0.1); }));
        EXPECT_TRUE(read_sound_file(chemin).ok());
        // ...and one the dialog shows, whatever the case of its name.
        EXPECT_TRUE(motifs.contains(QString("*.") + e.nom)) << filtres.toStdString();
#ifndef _WIN32
        // Where file names are case-sensitive, "*.wav" may hide "SON.WAV", so the upper-case
        // pattern has to be listed too. Windows ignores case, hence the condition.
        EXPECT_TRUE(motifs.contains(QString("*.") + QString(e.nom).toUpper()));
#endif
    }
}

// ---- The library's messages come above the library dialog ----

TEST_F(Files, TheLibrarysMessageComesAboveItsDialogAndTakesClicks) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    const QString ancien = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dossier.file("")));  // no library here
    app->btn_note->click();
    ASSERT_TRUE(app->sonotheque_toplevel);
    // Kept in a variable instead of asserted, so that a timeout still puts the working folder
    // back. That folder belongs to the whole process, and later tests find their data files
    // through it.
    const bool lue = attendre_que([&] { return app->liste_sonotheque_lue; });
    QDir::setCurrent(ancien);
    ASSERT_TRUE(lue);
    ASSERT_TRUE(attendre_que([&] { return !boites_ouvertes().empty(); }));
    MessageBox* boite = boites_ouvertes().back();
    EXPECT_EQ(boite->spec().texte, "Le fichier 'sonothèque.txt' n'a pas été trouvé.");
    // Stacked on the dialog, which stays on top of everything...
    ASSERT_TRUE(boite->windowHandle());
    // A window with a transient parent is kept above that parent by the window system, so the
    // message cannot end up hidden behind the dialog.
    EXPECT_EQ(boite->windowHandle()->transientParent(), app->sonotheque_toplevel->windowHandle());
    EXPECT_TRUE(boite->windowFlags() & Qt::WindowStaysOnTopHint);
    // ...and not held back by it: its button closes it.
    QTest::mouseClick(boite->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_TRUE(attendre_que([&] { return boites_ouvertes().empty(); }));
    EXPECT_TRUE(app->sonotheque_toplevel->isVisible());
    app->fermer_toplevel_sonotheque();
}

// ---- The loading window: Return does not cancel, Escape does ----

struct Touche {
    const char* nom;
    Qt::Key touche;
    // Whether this key is expected to stop the reading.
    bool annule;
};

class LoadingKeys : public Files, public ::testing::WithParamInterface<Touche> {};

TEST_P(LoadingKeys, OnlyEscapeCancels) {
    // Holds the reading half-way until set_value(), so the keys surely arrive while the loading
    // window can be seen, however fast the machine reads so small a file.
    std::promise<void> relache;
    std::shared_future<void> attente = relache.get_future().share();
    services.lire_fichier_son = [&](const std::string& chemin, const ReadProgress& progression) {
        progression(0.5);
        attente.wait();
        return read_sound_file(chemin, progression);
    };
    demarrer();
    app->affichage_analyse_onde_sonore();
    ecrire_ton(dossier.file("ton.wav"));
    fichier_a_ouvrir = QString::fromStdString(dossier.file("ton.wav"));
    app->ouvrir_fichier_audio();
    // Not asserted yet: the reader refers to `attente`, a local of this test, so the test must not
    // return before the reader is released and has finished.
    const bool vue = attendre_que([] { return fenetre_de_progression() != nullptr; });
    if (QProgressDialog* d = fenetre_de_progression()) {
        // The key a user presses a second time after choosing the file.
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : d;
        QTest::keyClick(cible, GetParam().touche);
        // Sent to the dialog as well, in case the focus was on another widget and the first key
        // went there.
        QTest::keyClick(d, GetParam().touche);
    }
    relache.set_value();
    app->attendre_travaux();
    ASSERT_TRUE(vue);
    // The file has 8000 samples. After a cancel the count stays at 1, its value with no sound
    // loaded.
    EXPECT_EQ(app->nombre_echantillons(), GetParam().annule ? 1 : 8000);
}

INSTANTIATE_TEST_SUITE_P(Keys, LoadingKeys,
                         ::testing::Values(Touche{"Return", Qt::Key_Return, false},
                                           Touche{"Enter", Qt::Key_Enter, false},
                                           Touche{"Escape", Qt::Key_Escape, true}),
                         [](const auto& info) { return std::string(info.param.nom); });

// A reading that the system holds up (a failing USB key, a network folder
// that no longer answers) never looks at its progress again: "Annuler" still
// gives the window back at once, with the sound and title it had, and what
// the reading gives when the system lets it go is dropped.
TEST_F(Files, CancellingAReadingHeldUpByTheSystemGivesTheWindowBackAtOnce) {
    // Unlike in the test above, the reader holds copies of the future and of a shared flag. A
    // cancelled reading is left running, so it must not depend on this test's locals.
    std::promise<void> relache;
    std::shared_future<void> systeme = relache.get_future().share();
    auto revenue = std::make_shared<std::atomic<bool>>(false);
    services.lire_fichier_son = [systeme, revenue](const std::string& chemin,
                                                   const ReadProgress& p) {
        // Other files are read normally, which ouvrir_ton() needs to load the first sound.
        if (!chemin.ends_with("cle_usb.wav")) return read_sound_file(chemin, p);
        p(0.3);
        systeme.wait();  // stuck in a read
        // Read without the progress callback, so this reading has no way to learn that it was
        // cancelled and comes back with a complete sound.
        SoundFileData lu = read_sound_file(chemin);
        *revenue = true;
        return lu;
    };
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    const QString titre = app->intitule_signal;
    // 8000 x 3.0 = 24000 samples, unlike the 88200 already loaded, so a late result wrongly kept
    // would show in the count.
    ecrire_ton(dossier.file("cle_usb.wav"), 8000, 3.0);
    fichier_a_ouvrir = QString::fromStdString(dossier.file("cle_usb.wav"));
    app->ouvrir_fichier_audio();
    ASSERT_TRUE(attendre_que([] { return fenetre_de_progression() != nullptr; }));

    QTest::keyClick(fenetre_de_progression(), Qt::Key_Escape);
    // Tested while the reader is still blocked: the loading window, the command lock and the red
    // button must all be gone without its help. The outcome is checked only after the release.
    const bool rendue = attendre_que([&] {
        return fenetre_de_progression() == nullptr && !app->commandes_bloquees() &&
               !app->btn_ouvrir_rouge->isVisible();
    });
    relache.set_value();
    // Waits until the late reading has its result; otherwise the checks below could pass merely
    // because it had not come back yet.
    EXPECT_TRUE(attendre_que([&] { return revenue->load(); }));
    app->attendre_travaux();
    EXPECT_TRUE(rendue);
    EXPECT_EQ(app->nombre_echantillons(), 88200);
    EXPECT_EQ(app->intitule_signal, titre);
}

// ---- The teacher's own settings and sounds ----

// Points the user's configuration and data folders at temporary ones, under
// the program's name, for the test's length.
class UserFolders : public Files {
protected:
    // Runs before the test body, so a test can fill the folders and then call demarrer(), which
    // has to find them.
    void SetUp() override {
        Files::SetUp();
        ancien_nom = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("Vel_turi");
        // The order matters: TearDown() puts back anciens[0] as the configuration folder and
        // anciens[1] as the data folder. A variable that was not set is saved and restored as
        // empty, which the XDG rules treat as unset.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) anciens.push_back(qgetenv(v));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
    }
    // The base class goes first because it destroys the window: whatever App does while closing
    // still sees the temporary folders, not the real user's.
    void TearDown() override {
        Files::TearDown();
        QCoreApplication::setApplicationName(ancien_nom);
        qputenv("XDG_CONFIG_HOME", anciens[0]);
        qputenv("XDG_DATA_HOME", anciens[1]);
    }
    // Only names the folder. A test that wants a settings file there creates it first.
    fs::path dossier_config() const { return fs::path(config.path().toStdString()) / "Vel_turi"; }
    fs::path sonotheque_perso() const {
        return fs::path(donnees.path().toStdString()) / "Vel_turi" / u8("Sonothèque");
    }
    QTemporaryDir config, donnees;
    QString ancien_nom;
    std::vector<QByteArray> anciens;
};

TEST_F(UserFolders, TheUsersSettingsFileComesBeforeTheOneBesideTheProgram) {
    fs::create_directories(dossier_config());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before demarrer() reads it.
    std::ofstream(dossier_config() / u8("paramètres.txt"), std::ios::binary)
        << "Volume d'enregistrement du microphone : 40\n"
           "Fréquence d'échantillonnage du microphone : 48000\n";
    demarrer();
    EXPECT_EQ(app->volume_micro_selectionne, 40);
    EXPECT_EQ(app->freq_echant_defaut, 48000);
    // Exactly one entry: the level was set once, straight to the user's 40, without passing
    // through another value.
    EXPECT_EQ(niveaux_micro, std::vector<int>{40});
}

TEST_F(UserFolders, WithoutItTheFileBesideTheProgramCounts) {
    demarrer();
    EXPECT_EQ(app->volume_micro_selectionne, 75);
    EXPECT_EQ(app->freq_echant_defaut, 44100);
}

TEST_F(UserFolders, TheUsersSoundsFollowTheLibrarysOwn) {
    fs::create_directories(sonotheque_perso());
    // One second at 11025 Hz, so the rate and the number of samples are both 11025 in the checks
    // below.
    ecrire_ton(sonotheque_perso() / "cloche.wav", 11025);
    std::ofstream(sonotheque_perso() / u8("sonothèque.txt"), std::ios::binary)
        << "Cloche de l'école ; cloche.wav\n";
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->btn_note->click();
    ASSERT_TRUE(attendre_que([&] { return app->liste_sonotheque_lue; }));
    const int n = app->listbox_sonotheque->count();
    // The user's one sound and 17 others. An ASSERT, since a wrong count could make item() return
    // null below.
    ASSERT_EQ(n, 18);
    EXPECT_EQ(app->listbox_sonotheque->item(0)->text(), "Diapason - la3 (440 Hz)");
    EXPECT_EQ(app->listbox_sonotheque->item(n - 1)->text(), "Cloche de l'école");
    EXPECT_TRUE(boites_ouvertes().empty());
    app->listbox_sonotheque->item(n - 1)->setSelected(true);
    app->selection_sonotheque();
    app->attendre_travaux();
    EXPECT_EQ(app->samplerate, 11025);
    EXPECT_EQ(app->nombre_echantillons(), 11025);
    // The title carries the name given in the list, not the file name "cloche.wav".
    EXPECT_EQ(app->intitule_signal, "Cloche de l'école  (fe = 11025 Hz)");
    EXPECT_TRUE(boites_ouvertes().empty());
}

}  // namespace
