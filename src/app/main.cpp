// SPDX-License-Identifier: GPL-3.0-or-later
// Vel_turi: a classroom program about sound.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleHints>
#include <cstring>

#include "app/app.h"
#include "app/screenshots.h"
#include "app/startup.h"
#include "widgets/data_path.h"

int main(int argc, char** argv) {
    if (const std::optional<int> statut = lancer_sans_fenetre(argc, argv)) return *statut;

    taire_avertissements();
    QApplication application(argc, argv);
    application.setApplicationName("Vel_turi");
    const QString dossier_lancement = QDir::currentPath();
    aller_au_dossier_donnees(QCoreApplication::applicationDirPath());
    preparer_polices();
    charger_traductions_qt();

    std::unique_ptr<App> app;
    try {
        app = std::make_unique<App>();
    } catch (const ImageIllisible& e) {
        QMessageBox::critical(nullptr, "Vel_turi",
                              QString("Impossible de lire l'image « %1 ».\n"
                                      "Vel_turi ne peut pas démarrer sans ses images.")
                                  .arg(chemin_donnees(e.chemin)));
        return 1;
    }
    app->show();
    QStringList arguments = application.arguments();
    QString dossier_captures;
    if (const qsizetype i = arguments.indexOf("--captures"); i > 0 && i + 1 < arguments.size()) {
        dossier_captures = QDir(dossier_lancement).absoluteFilePath(arguments[i + 1]);
        arguments.remove(i, 2);
    }
    ouvrir_depuis_ligne_de_commande(*app, arguments, dossier_lancement);
    if (!dossier_captures.isEmpty()) return capturer_ecrans(*app, dossier_captures) ? 0 : 1;
    return application.exec();
}
