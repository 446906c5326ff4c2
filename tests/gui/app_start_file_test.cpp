// A sound given on the command line: read on the loading task while the
// window is built, then shown on the analysis screen.
#include <atomic>
#include <chrono>
#include <future>

#include "app_fixture.h"
#include "audio/sound_file.h"
#include "unit/sound_file_test_files.h"

namespace {

class FichierDeDepart : public AppTest {
protected:
    // Builds the window with `chemin` to open, as main() does, and shows it.
    void demarrer_avec(const QString& chemin) {
        app = std::make_unique<App>(services, chemin);
        ASSERT_TRUE(app->suivre_lecture_initiale());
        app->show();
    }
};

TEST_F(FichierDeDepart, ItsReadingStartsBeforeTheWindowIsShownAndItIsDrawnAfter) {
    const std::string chemin = dossier.file("ton.wav");
    write_test_sound(chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 8000,
                     [](std::int64_t i, int) { return 0.5 * std::sin(i * 0.3); });
    std::promise<void> commencee, relache;
    std::future<void> debut = commencee.get_future();
    std::shared_future<void> attente = relache.get_future().share();
    services.lire_fichier_son = [&](const std::string& c, const ReadProgress& progression) {
        commencee.set_value();
        attente.wait();  // held until the test has looked
        return read_sound_file(c, progression);
    };
    app = std::make_unique<App>(services, QString::fromStdString(chemin));
    // No event has been processed yet: only the constructor can have started it.
    EXPECT_EQ(debut.wait_for(std::chrono::seconds(5)), std::future_status::ready);

    ASSERT_TRUE(app->suivre_lecture_initiale());
    app->show();
    EXPECT_TRUE(app->est_ecran_analyse());
    EXPECT_TRUE(app->btn_ouvrir_rouge->isVisible());  // busy while it reads
    relache.set_value();
    app->attendre_travaux();
    EXPECT_EQ(app->nombre_echantillons(), 8000);
    EXPECT_EQ(app->intitule_signal, "ton.wav  (fe = 8000 Hz)");
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
    EXPECT_EQ(fenetre_de_progression(), nullptr);
}

TEST_F(FichierDeDepart, AReadingEndedBeforeTheWindowIsBuiltIsDrawnOnceItIs) {
    const std::string chemin = dossier.file("court.wav");
    write_test_sound(chemin, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80,
                     [](std::int64_t i, int) { return 0.5 * std::sin(i * 0.3); });
    std::atomic<bool> finie{false};
    services.lire_fichier_son = [&](const std::string& c, const ReadProgress& progression) {
        SoundFileData lu = read_sound_file(c, progression);
        finie = true;
        return lu;
    };
    app = std::make_unique<App>(services, QString::fromStdString(chemin));
    ASSERT_TRUE(attendre_que([&] { return finie.load(); }));  // events processed meanwhile
    ASSERT_TRUE(app->suivre_lecture_initiale());
    app->show();
    app->attendre_travaux();
    EXPECT_EQ(app->nombre_echantillons(), 80);
    EXPECT_EQ(app->intitule_signal, "court.wav  (fe = 8000 Hz)");
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
}

TEST_F(FichierDeDepart, OneThatCannotBeReadIsToldOnceTheWindowShows) {
    demarrer_avec(QString::fromStdString(dossier.file("absent.wav")));
    app->attendre_travaux();
    ASSERT_TRUE(attendre_que([] { return !boites_ouvertes().empty(); }));
    EXPECT_EQ(dernier_message(), "Lecture du fichier audio impossible !");
    EXPECT_LE(app->nombre_echantillons(), 1);  // no sound
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
}

TEST_F(FichierDeDepart, NoneLeavesTheHomeScreen) {
    app = std::make_unique<App>(services);
    EXPECT_FALSE(app->suivre_lecture_initiale());
    app->show();
    EXPECT_FALSE(app->est_ecran_analyse());
}

}  // namespace
