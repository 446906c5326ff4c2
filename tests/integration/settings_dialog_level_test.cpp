// The analysis settings dialog sets the real microphone level of the sound
// server. Needs the private server of scripts/sound-server, else skipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "widgets/dialog_window.h"
#include "widgets/volume_slider.h"

namespace {

std::string lire_commande(const std::string& commande) {
    std::string sortie;
    if (FILE* tube = popen((commande + " 2>&1").c_str(), "r")) {
        char tampon[512];
        while (fgets(tampon, sizeof tampon, tube)) sortie += tampon;
        pclose(tube);
    }
    return sortie;
}

TEST(SettingsDialogOnTheSoundServer, SliderAt37SetsTheSourceLevelTo37Percent) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "No sound server.";
    AppServices services;
    services.terminer_processus = [](int) {};
    App app(services);
    app.show();
    app.affichage_analyse_onde_sonore();
    QCoreApplication::processEvents();
    ASSERT_FALSE(app.probleme_avec_micro) << "the server's default source should be usable";

    app.btn_parametres->click();
    ASSERT_TRUE(app.parametres_toplevel);
    app.slider->slider()->setValue(37);
    for (auto* b : app.parametres_toplevel->findChildren<QPushButton*>())
        if (b->text() == "Ok") b->click();
    EXPECT_EQ(app.volume_micro_selectionne, 37);
    app.attendre_travaux();  // the level is set off the main thread
    EXPECT_NE(lire_commande("pactl get-source-volume @DEFAULT_SOURCE@").find(" 37% "),
              std::string::npos);
    lire_commande("pactl set-source-volume @DEFAULT_SOURCE@ 100%");
    app.attendre_travaux();
}

}  // namespace
