// A sound file whose reading would take more memory than a sound takes
// without asking: the window asks first, naming the size, and reads it only
// when the user says yes.
#include <QPushButton>

#include "app_fixture.h"
#include "audio/sound_file.h"

namespace {

class LargeSound : public AppTest {
protected:
    // 8-bit mono at 48 kHz, 3 h 28 min: about 4.6 GiB once read as doubles.
    static constexpr std::uint64_t kFrames = 600'000'000;

    void SetUp() override {
        AppTest::SetUp();
        const std::optional<std::uint64_t> half = largest_sound_bytes();
        if (!half || sound_memory_bytes(kFrames) > *half)
            GTEST_SKIP() << "a machine of less than 10 GB refuses such a sound without asking";
        grand = dossier.file("immense.wav");
        write_sparse_wav(grand, 8, kFrames);
        petit = dossier.file("petit.wav");
        write_test_sound(petit, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 4000,
                         [](std::int64_t i, int) { return sine(i, 440, 8000, 0.5); });
        // What the reading gives once allowed: a small sound standing for it.
        services.lire_fichier_son = [this](const std::string& chemin, const ReadProgress& p) {
            if (chemin != grand) return read_sound_file(chemin, p);
            lus.push_back(chemin);
            return read_sound_file(petit, p);
        };
        demarrer();
        app->affichage_analyse_onde_sonore();
        ouvrir_ton();  // the sound loaded before: 8000 samples
    }

    MessageBox* question() {
        fichier_a_ouvrir = QString::fromStdString(grand);
        app->ouvrir_fichier_audio();
        app->attendre_travaux();
        const bool posee = attendre_que([] { return boites_ouvertes().size() == 1; });
        return posee ? boites_ouvertes().front() : nullptr;
    }

    static void repondre(MessageBox* boite, const QString& bouton) {
        for (QPushButton* p : boite->findChildren<QPushButton*>())
            if (p->text() == bouton) p->click();
    }

    std::string grand, petit;
    std::vector<std::string> lus;
};

TEST_F(LargeSound, TheQuestionNamesTheSizeAndNoReadsNothing) {
    const QString titre = app->intitule_signal;
    const std::int64_t avant = app->nombre_echantillons();
    MessageBox* boite = question();
    ASSERT_TRUE(boite);
    // 4.62 GiB, named rounded up.
    EXPECT_TRUE(boite->spec().texte.startsWith("Ce fichier demande 4,7 Go de mémoire ("))
        << boite->spec().texte.toStdString();
    EXPECT_EQ(boite->spec().boutons, (QStringList{"Non", "Oui"}));
    EXPECT_EQ(boite->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(app->btn_ouvrir_rouge->isVisible());  // busy until the answer
    EXPECT_TRUE(lus.empty());

    repondre(boite, "Non");
    EXPECT_TRUE(attendre_que([] { return boites_ouvertes().empty(); }));
    app->attendre_travaux();
    EXPECT_TRUE(lus.empty());
    EXPECT_EQ(app->nombre_echantillons(), avant);
    EXPECT_EQ(app->intitule_signal, titre);
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
}

TEST_F(LargeSound, YesReadsIt) {
    MessageBox* boite = question();
    ASSERT_TRUE(boite);
    repondre(boite, "Oui");
    EXPECT_TRUE(attendre_que([&] { return !lus.empty() && !app->commandes_bloquees(); }));
    app->attendre_travaux();
    EXPECT_EQ(lus, std::vector<std::string>{grand});
    EXPECT_EQ(app->nombre_echantillons(), 4000);
    EXPECT_EQ(app->intitule_signal, "immense.wav  (fe = 8000 Hz)");
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
    EXPECT_TRUE(boites_ouvertes().empty());
}

}  // namespace
