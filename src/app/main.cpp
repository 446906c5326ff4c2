// SPDX-License-Identifier: GPL-3.0-or-later
// Vel_turi: a classroom program about sound.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleHints>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/screenshots.h"
#include "app/startup.h"
#include "widgets/data_path.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const LigneDeCommande ligne = lire_ligne_de_commande(arguments);
    if (const std::optional<int> statut =
            lancer_sans_fenetre(ligne, arguments, std::cout, std::cerr))
        return *statut;

    taire_avertissements();
    parler_francais();
    QApplication application(argc, argv);
    application.setApplicationName("Vel_turi");
    application.setDesktopFileName("fr.vel_turi.Vel_turi");  // the menu entry, for the taskbar icon
    const QString dossier_lancement = QDir::currentPath();
    aller_au_dossier_donnees(QCoreApplication::applicationDirPath());
    preparer_polices();
    charger_traductions_qt();

    const QString fichier = chemin_ligne_de_commande(
        ligne.fichier ? QString::fromLocal8Bit(*ligne.fichier) : QString(), dossier_lancement);
    std::unique_ptr<App> app;
    try {
        app = std::make_unique<App>(AppServices{}, fichier);
    } catch (const ImageIllisible& e) {
        QMessageBox::critical(nullptr, "Vel_turi",
                              QString("Impossible de lire l'image « %1 ».\n"
                                      "Vel_turi ne peut pas démarrer sans ses images.")
                                  .arg(chemin_donnees(e.chemin)));
        return 1;
    }
    // A sound to open is shown on the analysis screen from the start (the
    // home screen's large pictures are then neither drawn nor read); its
    // reading began with the window's building.
    app->suivre_lecture_initiale();
    app->show();
    if (ligne.captures) {
        const QString dossier = QString::fromLocal8Bit(*ligne.captures);
        return capturer_ecrans(*app, QDir(dossier_lancement).absoluteFilePath(dossier)) ? 0 : 1;
    }
    return application.exec();
}
