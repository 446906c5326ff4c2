// The main window's screens, footer, keys and closing, driven as a user would.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "app_fixture.h"
#include "plot/delta_t_label.h"
#include "plot/navigation_toolbar.h"
#include "plot/span_selector.h"
#include "plot_test_support.h"
#include "widgets/grid_place.h"

namespace {

// Drives the real main window with clicks, keys and resizes, then compares its state with an
// expected screen. The three constants describe the home, analysis and speed screens, and verifier
// checks one of them against the window's flags, grid, frame visibility and footer in a single
// call. Each test starts with demarrer, as everything after it goes through app. Where the window
// works off the main thread, attendre_travaux has to come before the result is read.
struct Ecran {
    bool accueil;
    bool vitesse;
    bool analyse_placee;
    bool vitesse_placee;
    QString statut;
};

// Placement in the grid and visibility are compared separately, so a frame that is hidden but
// still takes up its cell is caught. The checks are EXPECT, not ASSERT, so one call reports every
// mismatch.
void verifier(const App& a, const Ecran& e) {
    EXPECT_EQ(a.ecran_accueil, e.accueil);
    EXPECT_EQ(a.ecran_vitesse, e.vitesse);
    EXPECT_EQ(est_place(a.grille, a.frame_analyse), e.analyse_placee);
    EXPECT_EQ(est_place(a.grille, a.frame_vitesse), e.vitesse_placee);
    EXPECT_EQ(a.frame_analyse->isVisible(), e.analyse_placee);
    EXPECT_EQ(a.frame_vitesse->isVisible(), e.vitesse_placee);
    EXPECT_EQ(a.texte_sonotheque(), e.statut);
}

const Ecran accueil{true, false, false, false, "Version 3.0"};
// Neither flag is set on the analysis screen: it is told apart from the others by its placed
// frame.
const Ecran analyse{false, false, true, false, ""};
const Ecran vitesse{false, true, false, true, ""};

}  // namespace

TEST_F(AppTest, StartsOnTheHomeScreenWithItsStartingValues) {
    demarrer();
    verifier(*app, accueil);
    EXPECT_EQ(app->windowTitle(), "Vel_turi");
    // 1024 x 768 at most, and never more than the screen can show.
    const QRect zone = app->screen()->availableGeometry();
    // On an available area of 1280 x 720, for example, the minimum width may be at most 1024 and
    // the minimum height at most 720.
    EXPECT_LE(app->minimumWidth(), std::min(1024, zone.width()));
    EXPECT_LE(app->minimumHeight(), std::min(768, zone.height()));
    // The height may stay up to 60 pixels under that limit: 660 to 720 passes on a 720-pixel area.
    EXPECT_GE(app->minimumHeight(), std::min(768, zone.height()) - 60);
    // Before any sound there is one sample at a rate of 1, not an empty array. The sound library
    // tests use this count of 1 as the sign that nothing was loaded.
    EXPECT_EQ(app->data->size(), 1u);
    EXPECT_EQ(app->samplerate, 1);
    EXPECT_EQ(app->frequence_max, 4000);
    EXPECT_FALSE(app->is_recording);
    EXPECT_FALSE(app->is_ecouter_signal);
    EXPECT_EQ(app->titre_ax1, "Amplitude du signal en fonction du temps");
    EXPECT_EQ(app->titre_ax2, "Spectre en fréquence");
    EXPECT_EQ(app->logo_analyse->texte(), "  Analyse d'un signal sonore");
    EXPECT_EQ(app->logo_vitesse->texte(), "  Mesure de la vitesse d'une onde sonore");
    EXPECT_EQ(app->btn_suite_analyse->text(), "Suite...");
    EXPECT_TRUE(app->frame_accueil->isVisible());
}

TEST_F(AppTest, SwitchesScreensAsTheMenusSay) {
    demarrer();
    QTest::mouseClick(app->btn_suite_analyse, Qt::LeftButton);
    verifier(*app, analyse);
    app->label_retour_accueil->click();
    verifier(*app, accueil);

    QTest::mouseClick(app->btn_suite_vitesse, Qt::LeftButton);
    fermer_boites();  // the microphone message, when the test machine has none
    verifier(*app, vitesse);
    EXPECT_FALSE(app->label_vitesse_principe->pixmap().isNull());
    app->label_retour_accueil_vitesse->click();
    verifier(*app, accueil);
}

TEST_F(AppTest, AnalysisScreenShowsTheSignalTitle) {
    demarrer();
    // Set before the screen is entered, since the footer is expected to show this title as soon as
    // the screen appears.
    app->intitule_signal = "piano.wav  (fe = 44100 Hz)";
    app->affichage_analyse_onde_sonore();
    EXPECT_EQ(app->texte_sonotheque(), "piano.wav  (fe = 44100 Hz)");
    // A resize redraws the footer with the same text.
    app->resize(1300, 800);
    // Runs the events the resize has queued, so the footer is read after the redraw and not before
    // it.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->texte_sonotheque(), "piano.wav  (fe = 44100 Hz)");
}

TEST_F(AppTest, EnteringTheSpeedScreenWithoutMicrophoneTellsTheUser) {
    demarrer();
    audio->set_input(std::nullopt);
    app->affichage_vitesse_onde_sonore();
    EXPECT_TRUE(boites_ouvertes().empty());  // the test runs off the main thread
    // The flag and the message are read only once this wait has ended; the check above shows that
    // no box is open before it.
    app->attendre_travaux();
    EXPECT_TRUE(app->probleme_avec_micro);
    const auto boites = boites_ouvertes();
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_TRUE(boites[0]->spec().texte.startsWith("Enregistrement impossible !"));
    verifier(*app, vitesse);
}

TEST_F(AppTest, KeysActWhicheverWidgetHasTheFocus) {
    demarrer();
    // On the home screen both keys are harmless.
    app->btn_suite_analyse->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Space normally clicks a focused QPushButton, which here would open the analysis screen.
    // Still being on the home screen shows that the key was taken before the button could act on
    // it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    verifier(*app, accueil);

    // On the analysis screen, with the waveform graph holding the focus, Escape
    // removes the Δt label of a selection made with the mouse.
    app->affichage_analyse_onde_sonore();
    QCustomPlot* fig = app->fig1;
    // pixelOf turns plot coordinates into widget pixels, so the drag covers 0.2 to 0.6 on the x
    // axis whatever the window's size.
    QTest::mousePress(fig, Qt::LeftButton, {}, pixelOf(*fig, 0.2, 0).toPoint());
    QTest::mouseMove(fig, pixelOf(*fig, 0.6, 0).toPoint());
    QTest::mouseRelease(fig, Qt::LeftButton, {}, pixelOf(*fig, 0.6, 0).toPoint());
    // Without a label at this point, the check after Escape would pass without proving anything.
    ASSERT_TRUE(app->texte_dt->label());
    fig->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), fig);
    QTest::keyClick(fig, Qt::Key_Escape);
    EXPECT_FALSE(app->texte_dt->label());
    EXPECT_TRUE(app->span_ax1->isShown());

    // Space does nothing there, not even to the focused toolbar button it would
    // otherwise press.
    QToolButton* pan = nullptr;
    // The toolbar's buttons are found through their default action, which identifies the pan
    // button without relying on its text or position.
    for (QToolButton* b : app->toolbar_fig1->findChildren<QToolButton*>())
        if (b->defaultAction() == app->toolbar_fig1->action(NavigationToolbar::Tool::Pan)) pan = b;
    ASSERT_TRUE(pan);
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (QWidget* focus : {static_cast<QWidget*>(fig), static_cast<QWidget*>(pan)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Space);
        verifier(*app, analyse);
        // A press of the focused pan button would have changed the mode from None.
        EXPECT_EQ(app->toolbar_fig1->mode(), NavigationToolbar::Mode::None);
        EXPECT_TRUE(app->span_ax1->isShown());
        EXPECT_FALSE(app->is_recording);
        EXPECT_EQ(dialogues_ouverts, 0);
        EXPECT_TRUE(boites_ouvertes().empty());
    }
}

TEST_F(AppTest, HomeScreenFollowsTheWindowSize) {
    demarrer(1024, 768);
    app->update_image_accueil();
    EXPECT_EQ(app->logo_analyse->police().pixelSize(), 45);
    EXPECT_EQ(app->logo_analyse->police().family(), "Calibri");
    // Sizes are compared in device-independent pixels, so the expected height holds on dense
    // screens too: at a ratio of 2, 204 stands for 408 real pixels.
    EXPECT_EQ(app->image_analyse->pixmap().deviceIndependentSize().toSize(),
              app->image_vitesse->pixmap().deviceIndependentSize().toSize());
    EXPECT_EQ(app->image_analyse->pixmap().deviceIndependentSize().toSize().height(), 204);

    app->resize(1920, 1080);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->logo_vitesse->police().pixelSize(), 49);
    // The credit keeps 370 pixels from the right edge: x = 1550 for a width of 1920.
    EXPECT_EQ(app->canvas_deco->x_credit(), 1920 - 370);
    EXPECT_EQ(app->canvas_deco->taille_image(), QSize(1920, 40));
    EXPECT_EQ(app->canvas_deco->height(), 32);
}

// The margins around the home panels and the corners outside their rounded edges
// are of the window's background colour.
TEST_F(AppTest, HomeMarginsAreOfTheBackgroundColour) {
    demarrer(1024, 768);
    const QImage image = app->centralWidget()->grab().toImage();
    // geometry() is relative to the parent widget, so it is shifted by the home frame's position
    // to match the coordinates of the grabbed image.
    const QRect panneau = app->frame_accueil_analyse->geometry().translated(
        app->frame_accueil->mapTo(app->centralWidget(), QPoint(0, 0)));
    const QColor fond(app->couleur_fond);
    // The panel's corner points belong to its rectangle, as topRight() is its last pixel and not
    // one beyond, but they lie outside the rounded edge.
    for (const QPoint p : {QPoint(5, 5), QPoint(30, 200), QPoint(image.width() - 20, 15),
                           panneau.topLeft(), panneau.topRight()})
        EXPECT_EQ(image.pixelColor(p), fond) << p.x() << "," << p.y();
    // A white centre confirms that the computed rectangle really falls on the panel, so the corner
    // checks are not just reading empty margin.
    EXPECT_EQ(image.pixelColor(panneau.center()), QColor(Qt::white));
}

TEST_F(AppTest, CloseConfirmationQuitsOnlyOnOui) {
    demarrer();
    // The answer is prepared before close(), because the outcome is checked as soon as that call
    // returns.
    repondre_prochaine_boite("Non");
    app->close();
    EXPECT_FALSE(statut_fin.has_value());
    EXPECT_TRUE(app->isVisible());

    repondre_prochaine_boite("");
    app->close();
    EXPECT_FALSE(statut_fin.has_value());
    EXPECT_TRUE(app->isVisible());

    repondre_prochaine_boite("Oui");
    app->close();
    // ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(statut_fin.has_value());
    EXPECT_EQ(*statut_fin, 0);
}
