// The window shown while a long file is read: its bar and its percentage tell
// the same part of the file.
#include <QProgressBar>
#include <QProgressDialog>
#include <future>

#include "app_fixture.h"
#include "audio/sound_file.h"
#include "unit/sound_file_test_files.h"

namespace {

TEST_F(AppTest, TheLoadingWindowsBarFollowsItsPercentage) {
    std::promise<void> relache;
    std::shared_future<void> attente = relache.get_future().share();
    services.lire_fichier_son = [&](const std::string& chemin, const ReadProgress& progression) {
        progression(0.25);  // a quarter read, then held until the test has looked
        attente.wait();
        return read_sound_file(chemin, progression);
    };
    demarrer();
    app->affichage_analyse_onde_sonore();
    const std::string chemin = dossier.file("ton.wav");
    write_test_sound(chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 8000,
                     [](std::int64_t i, int) { return 0.5 * std::sin(i * 0.3); });
    fichier_a_ouvrir = QString::fromStdString(chemin);

    app->ouvrir_fichier_audio();  // returns at once: the reading goes on meanwhile
    ASSERT_TRUE(attendre_que([&] {
        const QProgressDialog* d = fenetre_de_progression();
        return d && d->labelText().endsWith("25 %");
    }));
    const QProgressDialog* d = fenetre_de_progression();
    const QProgressBar* barre = d->findChild<QProgressBar*>();
    EXPECT_EQ(d->labelText(), "Lecture du fichier audio... 25 %");
    EXPECT_NEAR(double(barre->value() - barre->minimum()) / (barre->maximum() - barre->minimum()),
                0.25, 0.01);
    relache.set_value();
    app->attendre_travaux();
    EXPECT_EQ(fenetre_de_progression(), nullptr);
    EXPECT_EQ(app->nombre_echantillons(), 8000);
}

}  // namespace
