#include "app/startup.h"

#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QtGlobal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/analyse_command.h"
#include "app/app.h"

std::optional<int> lancer_sans_fenetre(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!is_analyse_command(arguments)) return std::nullopt;
    return run_analyse(arguments, std::cout, std::cerr);
}

namespace {

void filtre_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only failures that end the program reach the console.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void taire_avertissements() {
    if (!std::getenv("VEL_TURI_DEBUG")) qInstallMessageHandler(filtre_messages);
}

void preparer_polices() {
    QDirIterator it("fonts", {"*.ttf", "*.otf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
    if (!QFontDatabase::families().contains("Calibri", Qt::CaseInsensitive))
        QFont::insertSubstitution("Calibri", "Carlito");
}

void ouvrir_depuis_ligne_de_commande(App& app, const QStringList& arguments,
                                     const QString& dossier_lancement) {
    // The first argument that is not an option names the sound to open.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith("--")) continue;
        app.affichage_analyse_onde_sonore();
        app.btn_ouvrir_rouge->placer_dans_grille();
        app.ouvrir_chemin(QDir(dossier_lancement).absoluteFilePath(arguments[i]));
        app.btn_ouvrir_rouge->retirer_de_grille();
        return;
    }
}
