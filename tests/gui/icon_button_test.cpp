// Icon buttons of the menus: hover pictures, tooltips and busy twins.
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include "app_fixture.h"
#include "widgets/grid_place.h"

// Sends synthetic mouse events to the icon buttons of the running main window and reads back their
// picture, tooltip text and place in the grid. The tests that use app first call demarrer() and
// then affichage_analyse_onde_sonore(), because the buttons they read are looked up through app
// after that menu is shown. The tooltip tests need no main window: they attach a Tooltip to a bare
// widget and inspect its box directly.
TEST_F(AppTest, IconButtonSwapsItsPictureUnderTheMouse) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    Mes_Boutons* b = app->btn_ouvrir;
    // QIcon has no equality operator, so both icons are rendered at 32 × 32 and compared as
    // images.
    EXPECT_EQ(b->icon().pixmap(32, 32).toImage(),
              QIcon(app->icone_dossier_ouvert_blanc).pixmap(32, 32).toImage());
    QEnterEvent entree(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent() delivers the event before it returns, so the hover state can be checked without
    // running the event loop.
    QCoreApplication::sendEvent(b, &entree);
    EXPECT_TRUE(b->survole());
    EXPECT_EQ(b->icon().pixmap(32, 32).toImage(),
              QIcon(app->icone_dossier_ouvert_vert).pixmap(32, 32).toImage());
    QEvent sortie(QEvent::Leave);
    QCoreApplication::sendEvent(b, &sortie);
    EXPECT_FALSE(b->survole());
    EXPECT_EQ(b->tooltip()->texte(), "Ouvrir un fichier audio...");
}

TEST_F(AppTest, MenusAreBuiltInTheirRowsWithTwinsOffTheGrid) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    struct Ligne {
        Mes_Boutons* bouton;
        Mes_Boutons* jumeau;
        int rang;
        QString info;
    };
    // A null jumeau marks a button whose twin is not checked. Where there is a twin, rang is
    // expected of both, which lets the twin appear in its button's row later.
    const Ligne lignes[] = {
        {app->label_retour_accueil, nullptr, 0, "Retour à l'accueil"},
        {app->btn_ouvrir, app->btn_ouvrir_rouge, 1, "Ouvrir un fichier audio..."},
        {app->btn_micro, app->btn_micro_rouge, 2,
         "Acquisition d'un signal sonore avec un microphone"},
        {app->btn_haut_parleur, app->btn_haut_parleur_rouge, 3,
         "Ecouter le signal sonore sélectionné"},
        {app->btn_spectre, nullptr, 4, "Afficher/Masquer le spectre en fréquence"},
        {app->btn_enregistrer, app->btn_enregistrer_rouge, 5,
         "Enregistrer le signal sonore sélectionné..."},
        {app->btn_note, app->btn_note_rouge, 6,
         "Sélectionner un signal sonore dans la sonothèque..."},
        {app->btn_tableau, app->btn_tableau_rouge, 7,
         "Afficher la fréquence (en Hz) des notes de la gamme tempérée"},
        {app->btn_parametres, app->btn_parametres_rouge, 8,
         "Modifier les paramètres du microphone..."},
    };
    for (const Ligne& l : lignes) {
        EXPECT_EQ(l.bouton->row, l.rang);
        EXPECT_TRUE(l.bouton->est_dans_grille()) << l.info.toStdString();
        EXPECT_TRUE(l.bouton->isVisible());
        EXPECT_EQ(l.bouton->tooltip()->texte(), l.info);
        if (l.jumeau) {
            EXPECT_EQ(l.jumeau->row, l.rang);
            EXPECT_FALSE(l.jumeau->est_dans_grille());
            EXPECT_FALSE(l.jumeau->isVisible());
        }
    }
    EXPECT_EQ(app->btn_haut_parleur_rouge->tooltip()->texte(), "Arrêter l'écoute du signal sonore");
    EXPECT_TRUE(app->btn_enregistrer_rouge->tooltip()->texte().isEmpty());
    EXPECT_FALSE(app->btn_agrandir->est_dans_grille());
    EXPECT_FALSE(app->btn_reduire->est_dans_grille());
    EXPECT_TRUE(app->parametre_vitesse->est_dans_grille());
    EXPECT_FALSE(app->btn_parametres_vitesse_rouge->est_dans_grille());
}

TEST_F(AppTest, BusyTwinCoversItsButtonInTheSameCell) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    Mes_Boutons* jumeau = app->btn_note_rouge;
    jumeau->placer_dans_grille();
    // The layout gives the twin its geometry when the pending events are handled, so comparing it
    // earlier could read an old rectangle.
    QCoreApplication::processEvents();
    EXPECT_TRUE(jumeau->isVisible());
    EXPECT_EQ(jumeau->geometry(), app->btn_note->geometry());
    // A twin without command does nothing when clicked.
    jumeau->click();
    EXPECT_TRUE(jumeau->est_dans_grille());
    // childAt() returns the topmost visible child. The point (10, 10) of the covered button,
    // translated to window coordinates, must therefore find the twin, although btn_note is still
    // shown beneath it.
    EXPECT_EQ(app->childAt(app->btn_note->mapTo(app.get(), QPoint(10, 10))), jumeau);
    jumeau->retirer_de_grille();
    EXPECT_FALSE(jumeau->isVisible());
    EXPECT_TRUE(app->btn_note->isVisible());
}

TEST(TooltipStyle, ShowsNumbersAndNothing) {
    QWidget w;
    Tooltip t(&w, 42);
    EXPECT_EQ(t.texte(), "42");
    t.configure(QVariant());
    EXPECT_TRUE(t.texte().isEmpty());
    // Qt keeps the opacity in steps of 1/255, so 0.9 may read back as 229/255, about 0.898.
    EXPECT_NEAR(t.fenetre()->windowOpacity(), 0.9, 0.01);
}

// The box is painted by the tooltip itself: yellow behind dark grey bold text, also
// as a window of its own (where a style-sheet background never showed).
TEST(TooltipStyle, PaintsItsYellowBoxAndDarkText) {
    QWidget w;
    Tooltip t(&w, "Ouvrir un fichier audio...");
    QWidget* bulle = t.fenetre();
    EXPECT_TRUE(bulle->isWindow());
    EXPECT_FALSE(bulle->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(bulle->font().bold());
    EXPECT_EQ(bulle->font().pixelSize(), 16);
    ASSERT_GT(bulle->width(), QFontMetrics(bulle->font()).horizontalAdvance("Ouvrir un fichier"));
    const QImage image = bulle->grab().toImage();
    int jaunes = 0, sombres = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor("#f2d10e")) ++jaunes;
            // Lightness runs from 0 to 255. The yellow #f2d10e has (242 + 14) / 2 = 128, so the
            // background does not count as dark.
            if (c.lightness() < 90) ++sombres;
        }
    }
    // More than half of the box must be exactly this yellow. Blended pixels at the letters' edges
    // do not count, and the threshold leaves room for them.
    EXPECT_GT(jaunes, image.width() * image.height() / 2);
    EXPECT_GT(sombres, 50);  // the letters
    // The corners are cut off by the window's mask.
    EXPECT_FALSE(bulle->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(bulle->mask().contains(QPoint(bulle->width() / 2, bulle->height() / 2)));
}
