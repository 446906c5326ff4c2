#include "widgets/window_geometry.h"

#include <gtest/gtest.h>

#include "app/home/home_fit.h"

TEST(WindowGeometry, CentresTheMainWindowOnTheScreen) {
    EXPECT_EQ(geometrie_centree_ecran(1920, 1080, 1024, 768), "1024x768+448+156");
    // Offsets are scaled, the size is not; fractions are truncated.
    EXPECT_EQ(geometrie_centree_ecran(1920, 1080, 1024, 768, 1.25), "1024x768+560+195");
    EXPECT_EQ(geometrie_centree_ecran(1366, 768, 1025, 768), "1025x768+170+0");
}

TEST(WindowGeometry, CentresADialogOnTheMainWindowWithSignedOffsets) {
    EXPECT_EQ(geometrie_centree_fenetre(0, 0, 1920, 1017, 700, 280, 1.25), "700x280+522+333");
    EXPECT_EQ(geometrie_centree_fenetre(0, 0, 1366, 728, 950, 680, 1.25), "950x680+89-61");
    // Rounded down also when negative: -0.5 gives -1, not 0.
    EXPECT_EQ(geometrie_centree_fenetre(10, 20, 99, 100, 100, 100, 1.0), "100x100+9+20");
}

TEST(WindowGeometry, ParsesGeometryTexts) {
    Geometrie g;
    ASSERT_TRUE(lire_geometrie("950x680+89-61", g));
    EXPECT_EQ(g.largeur, 950);
    EXPECT_EQ(g.hauteur, 680);
    EXPECT_EQ(g.x, 89);
    EXPECT_EQ(g.y, -61);
    EXPECT_FALSE(lire_geometrie("950x680", g));
    EXPECT_FALSE(lire_geometrie("axb+1+2", g));
}

struct CasAccueil {
    int largeur;
    int taille_police;
};

class HomeTitleFont : public ::testing::TestWithParam<CasAccueil> {};

TEST_P(HomeTitleFont, FollowsTheWindowWidth) {
    EXPECT_EQ(ajuster_accueil(GetParam().largeur, 768, 3.0).taille_police,
              GetParam().taille_police);
}

INSTANTIATE_TEST_SUITE_P(Widths, HomeTitleFont,
                         ::testing::Values(CasAccueil{1024, 45}, CasAccueil{1196, 43},
                                           CasAccueil{1197, 42}, CasAccueil{1280, 42},
                                           CasAccueil{1363, 42}, CasAccueil{1364, 43},
                                           CasAccueil{1920, 49}, CasAccueil{2560, 57}));

TEST(HomePictures, FitTheBoxLeftByTheWindow) {
    const AjustementAccueil a = ajuster_accueil(1024, 768, 3.2);
    EXPECT_EQ(a.largeur_boite, 694);
    EXPECT_EQ(a.hauteur_boite, 204);
    // 694 / 204 = 3.4 > 3.2: the height limits, the width follows truncated.
    EXPECT_EQ(a.image.hauteur, 204);
    EXPECT_EQ(a.image.largeur, 652);
    // A wider picture is limited by the width instead.
    const Taille t = ajuster_dans_boite(694, 204, 4.0);
    EXPECT_EQ(t.largeur, 694);
    EXPECT_EQ(t.hauteur, 173);
}

TEST(MainWindowMinimum, FitsSmallScreensWithTheirFrameAndStaysAt1024x768Above) {
    struct Cas {
        int largeur, hauteur, cadre_l, cadre_h, min_l, min_h;
    };
    const Cas cas[] = {
        {1920, 1080, 2, 24, 1024, 768},  // room to spare
        {1024, 768, 2, 24, 1022, 744},   // the title bar must fit on the screen too
        {1024, 768, 0, 0, 1024, 768},    // a frameless window fills the screen exactly
        {1280, 720, 8, 31, 1024, 689},   // a wide but short screen
        {1024, 738, 2, 24, 1022, 714},   // a panel takes 30 px of a 1024 x 768 screen
    };
    for (const Cas& c : cas) {
        const Taille t = taille_minimale_fenetre(c.largeur, c.hauteur, c.cadre_l, c.cadre_h);
        EXPECT_EQ(t.largeur, c.min_l) << c.largeur << "x" << c.hauteur;
        EXPECT_EQ(t.hauteur, c.min_h) << c.largeur << "x" << c.hauteur;
    }
}
