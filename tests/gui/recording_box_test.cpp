// The recording box while a recording runs: the time recorded so far, the
// level of the input and its saturation warning, and no close control.
#include <QLabel>
#include <QPushButton>

#include "app_fixture.h"
#include "widgets/recording_indicator.h"

namespace {

class RecordingBox : public AppTest {
protected:
    static std::vector<float> bloc(int n, float valeur) { return std::vector<float>(n, valeur); }
};

}  // namespace

TEST_F(RecordingBox, ShowsTheTimeRecordedAndTheLevelAndWarnsOfSaturation) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    bool vu = false;
    quand_boite_ouverte([&](MessageBox* b) {
        vu = true;
        auto* ind = b->findChild<RecordingIndicator*>();
        ASSERT_NE(ind, nullptr);
        EXPECT_EQ(ind->time_label()->text(), "0:00");
        EXPECT_TRUE(ind->saturation_label()->text().isEmpty());

        // Two seconds and a little at 44100 Hz, at a quarter of full scale.
        for (int i = 0; i < 20; ++i) audio->deliver(bloc(4410, i % 2 ? 0.25f : -0.1f));
        audio->deliver(bloc(500, 0.05f));
        EXPECT_TRUE(attendre_que([&] { return ind->time_label()->text() == "0:02"; }))
            << ind->time_label()->text().toStdString();
        // Nothing more arrives: the bar falls back to its floor.
        EXPECT_TRUE(attendre_que([&] { return ind->bar()->level() <= LevelBar::kFloorDb; }));
        EXPECT_EQ(ind->level_label()->text(), "< -60 dB");
        audio->deliver(bloc(441, 0.25f));
        // 20 log10(0.25) = -12.04 dB, until the next reading finds nothing.
        EXPECT_TRUE(attendre_que([&] { return ind->level_label()->text() == "-12 dB"; }))
            << ind->level_label()->text().toStdString();
        EXPECT_NEAR(ind->bar()->level(), -12.04, 0.01);
        EXPECT_FALSE(ind->bar()->saturated());

        // A clipped clap: a few samples at full scale.
        std::vector<float> clap = bloc(441, 0.0f);
        clap[200] = 1.0f;
        clap[201] = -1.0f;
        audio->deliver(clap);
        EXPECT_TRUE(attendre_que([&] { return ind->bar()->saturated(); }));
        EXPECT_EQ(ind->saturation_label()->text(), "Saturation !");
        // The warning stays a moment after the clap, then goes.
        QTest::qWait(300);
        EXPECT_EQ(ind->saturation_label()->text(), "Saturation !");
        EXPECT_TRUE(attendre_que([&] { return ind->saturation_label()->text().isEmpty(); }));
        EXPECT_FALSE(ind->bar()->saturated());
        b->findChild<QPushButton*>("bouton")->click();
    });
    app->btn_micro->click();
    app->attendre_travaux();
    EXPECT_TRUE(vu);
    EXPECT_EQ(app->nombre_echantillons(), 20 * 4410 + 500 + 441 + 441);
}

TEST_F(RecordingBox, HasNoCloseControlUnderAWindowManager) {
    // The four boxes without close control have no window-manager frame, which
    // could show one anyway, and draw their title themselves.
    for (const MessageBoxSpec& spec :
         {boites::enregistrement_en_cours(), boites::aucun_signal_a_ecouter(),
          boites::aucun_signal_a_enregistrer(), boites::probleme_micro()}) {
        MessageBox boite(nullptr, spec);
        EXPECT_TRUE(boite.windowFlags() & Qt::FramelessWindowHint) << spec.texte.toStdString();
        EXPECT_FALSE(boite.windowFlags() & Qt::WindowCloseButtonHint);
        auto* barre = boite.findChild<QLabel*>("barre_titre");
        ASSERT_NE(barre, nullptr);
        EXPECT_EQ(barre->text(), spec.titre);
        EXPECT_EQ(boite.windowTitle(), spec.titre);
    }
    // A box with a close control keeps the window manager's frame.
    MessageBox quitter(nullptr, boites::quitter());
    EXPECT_FALSE(quitter.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(quitter.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(quitter.findChild<QLabel*>("barre_titre"), nullptr);
}
