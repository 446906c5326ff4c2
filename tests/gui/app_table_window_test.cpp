// The tempered-scale table window: not modal, on top, one at a time, closed
// by its button, its close box or the red twin.
#include <qcustomplot.h>

#include <QLabel>
#include <QPushButton>

#include "app_fixture.h"
#include "unit/sound_file_test_files.h"
#include "widgets/dialog_window.h"

namespace {

// Drives the table through the app's own buttons and reads the result from two things that must
// agree: the window pointer with its flag, and which of the normal and red buttons is visible.
// Each test reaches the analysis screen, opens the table with ouvrir(), then closes it and waits,
// since the pointer is cleared only after events run. The fixture's helpers read the pointer
// afresh, so fermer() needs an open table.
class Table : public AppTest {
protected:
    QPushButton* fermer() const {
        for (auto* b : app->tableau_toplevel->findChildren<QPushButton*>())
            if (b->text() == "Fermer") return b;
        return nullptr;
    }
    bool ferme() {
        // Only the pointer is waited for; the flag and both buttons are then read once, so they
        // must already be back when it turns null.
        return attendre_que([&] { return !app->tableau_toplevel; }) &&
               !app->tableau_toplevel_window && !app->btn_tableau_rouge->isVisible() &&
               app->btn_tableau->isVisible();
    }
    QPoint centre() const {
        const QRect cadre = app->frameGeometry();
        // The offset uses the inner size but starts from the outer frame's corner: a 1280 by 900
        // window puts the table 165 right and 110 down.
        return {cadre.x() + (app->width() - 950) / 2, cadre.y() + (app->height() - 680) / 2};
    }
    void ouvrir() {
        app->btn_tableau->click();
        ASSERT_TRUE(app->tableau_toplevel);
        ASSERT_TRUE(app->tableau_toplevel->isVisible());
    }
};

TEST_F(Table, OpensOnTopAndClosesEachOfItsThreeWays) {
    demarrer(1280, 900);
    app->affichage_analyse_onde_sonore();
    // The lambdas look the window up when called, because each turn of the loop opens a new one.
    const std::vector<std::pair<const char*, std::function<void()>>> fermetures = {
        {"Fermer", [&] { fermer()->click(); }},
        {"close box", [&] { app->tableau_toplevel->close(); }},
        {"red twin", [&] { app->btn_tableau_rouge->click(); }},
    };
    for (const auto& [nom, fermeture] : fermetures) {
        SCOPED_TRACE(nom);
        ouvrir();
        // Valid only until fermeture() runs.
        auto* w = app->tableau_toplevel.data();
        EXPECT_TRUE(app->tableau_toplevel_window);
        EXPECT_EQ(w->windowModality(), Qt::NonModal);
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(w->size(), QSize(950, 680));
        EXPECT_EQ(w->windowTitle(), "Vel_turi");
        // From the second turn on, this also proves that the move to (5, 5) was not remembered.
        EXPECT_EQ(w->pos(), centre());
        EXPECT_TRUE(app->btn_tableau_rouge->isVisible());
        EXPECT_EQ(app->btn_tableau_rouge->tooltip()->texte(),
                  "Masquer la fréquence (en Hz) des notes de la gamme tempérée");
        auto* image = w->findChild<QLabel*>("image_tableau");
        ASSERT_TRUE(image);
        // Compared in device-independent pixels, so a scaled screen gives the same size.
        EXPECT_EQ(image->pixmap().deviceIndependentSize().toSize(), QSize(800, 524));
        // A second press cannot open a second window.
        app->afficher_tableau_frequence();
        EXPECT_EQ(app->tableau_toplevel.data(), w);
        // Moved away, it comes back at the centre at the next opening.
        w->move(5, 5);
        fermeture();
        EXPECT_TRUE(ferme());
    }
}

TEST_F(Table, StaysOpenWhenGoingHome) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir();
    app->retour_accueil_analyse();
    EXPECT_TRUE(app->tableau_toplevel && app->tableau_toplevel->isVisible());
    app->tableau_toplevel->close();
    EXPECT_TRUE(attendre_que([&] { return !app->tableau_toplevel; }));
    // The table was closed from the home screen, so coming back must show the normal button.
    app->affichage_analyse_onde_sonore();
    EXPECT_TRUE(app->btn_tableau->isVisible());
    EXPECT_FALSE(app->btn_tableau_rouge->isVisible());
}

TEST_F(Table, NotOpenedDuringAPlaybackButClosedDuringOne) {
    const std::string chemin = dossier.file("ton.wav");
    write_test_sound(
        chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 8000,
        [](std::int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 440.0 * i / 8000); });
    fichier_a_ouvrir = QString::fromStdString(chemin);
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->ouvrir_fichier_audio();
    app->attendre_travaux();
    // Opened before the sound starts, as a press during playback opens nothing.
    ouvrir();
    // Keeps the one-second sound playing until stop_lecture(), so the checks below cannot outlast
    // it.
    audio->set_block_playback_until_stopped(true);
    app->btn_haut_parleur->click();
    ASSERT_TRUE(attendre_que([&] { return audio->playing(); }));
    // The main window stays usable: zoom while the window is open.
    app->fig1->xAxis->setRange(0.1, 0.2);
    app->btn_tableau_rouge->click();
    EXPECT_TRUE(ferme());
    app->btn_tableau->click();
    EXPECT_FALSE(app->tableau_toplevel);
    EXPECT_FALSE(app->tableau_toplevel_window);
    EXPECT_FALSE(app->btn_tableau_rouge->isVisible());
    app->stop_lecture();
    app->attendre_travaux();
}

}  // namespace
