// The sound library dialog, driven through the window, with lists written
// into a folder of the test's own.
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "app_fixture.h"
#include "unit/sound_file_test_files.h"
#include "widgets/dialog_window.h"

namespace {

namespace fs = std::filesystem;

// Runs the sound library dialog against a list file and a tone written to a temporary folder,
// which becomes the working directory. The Library fixture gives the steps in order: demarrer_avec
// prepares the window and files, ouvrir opens the dialog and waits for its rows, choisir and
// bouton act on it, and ferme waits for loading and closing. Rows and buttons may be used only
// between ouvrir and the closing. Accented names go through u8, so their bytes are read as UTF-8
// whatever the platform's narrow encoding. The last test uses the program's own library instead.
fs::path u8(const char* s) { return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s))); }

class Library : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The working directory belongs to the whole process, so it is saved before a test changes
        // it.
        ancien_dossier = QDir::currentPath();
    }
    void TearDown() override {
        AppTest::TearDown();
        // Later tests need the original directory, above all the one that opens the library beside
        // the program.
        QDir::setCurrent(ancien_dossier);
    }
    // Starts the window, then works in the test's own folder, which holds
    // the library folder `dossier_sons` with `liste` as its list (no list
    // when nothing is given) and a short 440 Hz tone "la.wav".
    void demarrer_avec(std::optional<std::string> liste, const char* dossier_sons = "sonothèque") {
        demarrer();
        app->affichage_analyse_onde_sonore();
        const fs::path base(dossier.file(""));
        const fs::path sons = base / u8(dossier_sons);
        fs::create_directories(sons);
        // One channel of 8000 frames at 8000 Hz: one second of sound, hence the 8000 samples
        // expected after loading.
        write_test_sound(
            (sons / "la.wav").string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 8000,
            [](std::int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 440.0 * i / 8000); });
        // Binary mode keeps line ends as given, so a test's \r\n and \n reach the reader
        // unchanged. The temporary stream closes at the end of the statement, before the dialog
        // can read the file.
        if (liste) std::ofstream(sons / u8("sonothèque.txt"), std::ios::binary) << *liste;
        QDir::setCurrent(QString::fromStdString(base.string()));
    }
    // Opens the dialog and waits for its list.
    void ouvrir() {
        app->btn_note->click();
        ASSERT_TRUE(app->sonotheque_toplevel);
        // The dialog can be open before its list has been read, so rows are touched only once this
        // flag is set.
        ASSERT_TRUE(attendre_que([&] { return app->liste_sonotheque_lue; }));
    }
    QStringList titres() const {
        QStringList t;
        for (int i = 0; i < app->listbox_sonotheque->count(); ++i)
            t << app->listbox_sonotheque->item(i)->text();
        return t;
    }
    // The row must exist, as item() returns null outside the list; callers skip this call for -1.
    void choisir(int ligne) { app->listbox_sonotheque->item(ligne)->setSelected(true); }
    QPushButton* bouton(const QString& texte) const {
        for (auto* b : app->sonotheque_toplevel->findChildren<QPushButton*>())
            if (b->text() == texte) return b;
        return nullptr;
    }
    // The dialog has gone, and the reading of what it chose has ended.
    bool ferme() {
        // The loading ends first, then the dialog pointer is given time to become null. The two
        // note buttons are checked once, after that, without further waiting.
        app->attendre_travaux();
        return attendre_que([&] { return !app->sonotheque_toplevel; }) &&
               !app->btn_note_rouge->isVisible() && app->btn_note->isVisible();
    }
    QString ancien_dossier;
};

TEST_F(Library, ListsTheTitlesAndLoadsTheChosenSoundUnderItsTitle) {
    // Five lines give three titles: the two blank ones are dropped, spaces, the tab and the \r
    // around a title are trimmed, and a title needs no file name.
    demarrer_avec("\n  Diapason - la3 ; la.wav ; note\n\n\tTitre seul\r\nAutre;absent.wav\n",
                  "Sonothèque");
    ouvrir();
    auto* d = app->sonotheque_toplevel.data();
    EXPECT_EQ(d->size(), QSize(600, 490));
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(app->btn_note_rouge->isVisible());
    EXPECT_EQ(titres(), (QStringList{"Diapason - la3", "Titre seul", "Autre"}));
    // The list names absent.wav, which does not exist, yet listing it raises no message; a missing
    // sound is reported only when it is chosen.
    EXPECT_TRUE(boites_ouvertes().empty());

    // The sounds' folder is written "sonothèque": found though it is
    // "Sonothèque" here.
    choisir(0);
    bouton("Ok")->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(app->samplerate, 8000);
    EXPECT_EQ(app->nombre_echantillons(), 8000);
    // The title comes from the list and not from the name la.wav, followed by the rate read from
    // the file.
    EXPECT_EQ(app->intitule_signal, "Diapason - la3  (fe = 8000 Hz)");
    EXPECT_EQ(app->texte_sonotheque(), "Diapason - la3  (fe = 8000 Hz)");
}

TEST_F(Library, OkWithNothingOrATitleOnlyOnlyCloses) {
    demarrer_avec("Diapason;la.wav\nTitre seul\nVide ;  \n");
    // -1 leaves nothing selected, row 1 has no file field, and row 2 has one made of spaces only,
    // which counts as none.
    for (int ligne : {-1, 1, 2}) {
        SCOPED_TRACE(ligne);
        ouvrir();
        if (ligne >= 0) choisir(ligne);
        bouton("Ok")->click();
        EXPECT_TRUE(ferme());
        EXPECT_EQ(app->nombre_echantillons(), 1);
        EXPECT_TRUE(app->intitule_signal.isEmpty());
        EXPECT_TRUE(boites_ouvertes().empty());
    }
}

TEST_F(Library, CancelAndTheCloseBoxCloseWithoutLoading) {
    demarrer_avec("Diapason;la.wav\n");
    ouvrir();
    choisir(0);
    bouton("Annuler")->click();
    EXPECT_TRUE(ferme());
    ouvrir();
    choisir(0);
    app->sonotheque_toplevel->close();
    EXPECT_TRUE(ferme());
    // Row 0 was selected both times, so a load by mistake would show 8000 samples here instead of
    // the starting 1.
    EXPECT_EQ(app->nombre_echantillons(), 1);
}

TEST_F(Library, AMissingOrUnreadableListSaysSoAndLeavesAnEmptyList) {
    struct Cas {
        const char* nom;
        std::optional<std::string> liste;
        QString titre, texte;
    };
    // The byte FB never occurs in valid UTF-8, so the second list opens normally but cannot be
    // decoded.
    const std::vector<Cas> cas = {
        {"missing", std::nullopt, "Vel-turi", "Le fichier 'sonothèque.txt' n'a pas été trouvé."},
        {"not_utf8", std::string("Fl\xFBte;la.wav\n"), "Vel_turi",
         "Impossible de lire le fichier 'sonothèque.txt'."},
    };
    // One window serves both cases, so each opening has to read the list of the current folder
    // afresh.
    demarrer();
    app->affichage_analyse_onde_sonore();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TempDir ici;
        const fs::path sons = fs::path(ici.file("")) / u8("Sonothèque");
        fs::create_directories(sons);
        if (c.liste) std::ofstream(sons / u8("sonothèque.txt"), std::ios::binary) << *c.liste;
        QDir::setCurrent(QString::fromStdString(ici.file("")));
        ouvrir();
        ASSERT_EQ(boites_ouvertes().size(), 1u);
        const MessageBoxSpec spec = boites_ouvertes().back()->spec();
        EXPECT_EQ(spec.titre, c.titre);
        EXPECT_EQ(spec.texte, c.texte);
        EXPECT_EQ(spec.icone, "warning");
        EXPECT_TRUE(app->sonotheque_toplevel->isVisible());
        EXPECT_EQ(app->listbox_sonotheque->count(), 0);
        fermer_boites();
        bouton("Ok")->click();
        EXPECT_TRUE(ferme());
        // Leaves the temporary folder before `ici` is destroyed at the end of this pass.
        QDir::setCurrent(ancien_dossier);
    }
}

TEST_F(Library, AListThatCannotBeReadSaysSo) {
    // A folder where the list should be: it exists but can't be read as a file.
    demarrer_avec(std::nullopt);
    fs::create_directories(fs::path(dossier.file("")) / u8("sonothèque") / u8("sonothèque.txt"));
    ouvrir();
    ASSERT_EQ(boites_ouvertes().size(), 1u);
    // The title tells the two failures apart: Vel_turi for a list that can't be read, Vel-turi for
    // a missing one.
    EXPECT_EQ(boites_ouvertes().back()->spec().titre, "Vel_turi");
}

TEST_F(Library, AFailedReadingKeepsThePreviousSoundAndTitle) {
    demarrer_avec("Diapason;la.wav\nAbsent;absent.wav\n");
    ouvrir();
    choisir(0);
    bouton("Ok")->click();
    ASSERT_TRUE(ferme());
    // Keeps the pointer, not a copy of the samples: the later comparison asks for the very same
    // array, not an equal one.
    const auto avant = app->data;
    ouvrir();
    choisir(1);
    bouton("Ok")->click();
    EXPECT_TRUE(ferme());
    // The failure may be shown after the dialog has closed, so the box is waited for.
    ASSERT_TRUE(attendre_que([] { return !boites_ouvertes().empty(); }));
    EXPECT_EQ(boites_ouvertes().back()->spec().texte, "Lecture du fichier audio impossible !");
    EXPECT_EQ(app->data, avant);
    EXPECT_EQ(app->intitule_signal, "Diapason  (fe = 8000 Hz)");
}

TEST_F(Library, TheButtonDoesNothingDuringAPlayback) {
    demarrer_avec("Diapason;la.wav\n");
    ouvrir();
    choisir(0);
    bouton("Ok")->click();
    ASSERT_TRUE(ferme());
    // Makes the playback last until it is stopped, so the click on the note button surely falls
    // within it.
    audio->set_block_playback_until_stopped(true);
    app->btn_haut_parleur->click();
    ASSERT_TRUE(attendre_que([&] { return audio->playing(); }));
    app->btn_note->click();
    EXPECT_FALSE(app->sonotheque_toplevel);
    EXPECT_FALSE(app->btn_note_rouge->isVisible());
    // Has to come before the wait below, which could not end while the playback is still blocked.
    app->stop_lecture();
    app->attendre_travaux();
}

TEST_F(Library, TheLibraryBesideTheProgramLoads) {
    // The library made for the program: every listed sound can be read.
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir();
    ASSERT_EQ(app->listbox_sonotheque->count(), 17);
    EXPECT_EQ(app->listbox_sonotheque->item(0)->text(), "Diapason - la3 (440 Hz)");
    const int n = app->listbox_sonotheque->count();
    for (int i = 0; i < n; ++i) {
        // The first dialog is already open for the count; each pass closes its own, so later
        // passes open a new one.
        if (i > 0) ouvrir();
        // Taken before Ok, since the row goes away with the dialog while the title is still needed
        // for the checks.
        const QString titre = app->listbox_sonotheque->item(i)->text();
        SCOPED_TRACE(titre.toStdString());
        choisir(i);
        bouton("Ok")->click();
        ASSERT_TRUE(ferme());
        EXPECT_TRUE(boites_ouvertes().empty());
        EXPECT_EQ(app->intitule_signal, titre + "  (fe = 44100 Hz)");
        // Three seconds at 44100 Hz, or 132300 samples.
        EXPECT_EQ(app->nombre_echantillons(), 3 * 44100);
    }
}

}  // namespace
