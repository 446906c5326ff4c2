/*
 * Gathers the steps that surround the creation of the application object: answering command lines
 * that need no window, then setting messages, language, translations and fonts. Their order
 * matters: parler_francais changes the environment Qt reads at start-up, so it runs before that
 * object exists, while charger_traductions_qt and preparer_polices need it.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_line/analyse_command.h"
#include "app/command_line/delay_command.h"

std::optional<int> lancer_sans_fenetre(const LigneDeCommande& ligne,
                                       const std::vector<std::string>& arguments, std::ostream& out,
                                       std::ostream& err) {
    switch (ligne.mode) {
        case ModeLancement::fenetre:
            // No status means that the caller goes on to open the window.
            return std::nullopt;
        case ModeLancement::analyse:
            return run_analyse(arguments, out, err);
        case ModeLancement::delai:
            return run_delay(arguments, out, err);
        case ModeLancement::aide:
            out << texte_aide();
            return 0;
        case ModeLancement::version:
            out << texte_version();
            return 0;
        case ModeLancement::erreur:
            err << "vel_turi : " << ligne.message << "\n"
                << texte_usage() << "Pour en savoir plus : vel_turi --help\n";
            return 2;
    }
    // Reached only if `mode` holds none of the listed values; it counts as a usage error.
    return 2;
}

namespace {

// Qt still ends the program after this returns from a fatal message.
void filtre_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only failures that end the program reach the console.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void taire_avertissements() {
    // The variable's presence is what counts, not its value: setting it to 0 also keeps Qt's own
    // output.
    if (!std::getenv("VEL_TURI_DEBUG")) qInstallMessageHandler(filtre_messages);
}

void parler_francais() {
    // LC_ALL would override the categories below; the character set it gave stays.
    if (const QByteArray tout = qgetenv("LC_ALL"); !tout.isEmpty()) {
        // For example, LC_ALL=de_DE.UTF-8 becomes LC_CTYPE=de_DE.UTF-8 before LC_ALL is removed.
        if (qEnvironmentVariableIsEmpty("LC_CTYPE")) qputenv("LC_CTYPE", tout);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_NUMERIC", "fr_FR.UTF-8");
    qputenv("LC_TIME", "fr_FR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

QTranslator* charger_traductions_qt() {
    // The C library reads and writes numbers with a point whatever Qt set.
    std::setlocale(LC_NUMERIC, "C");
    auto* traducteur = new QTranslator(QCoreApplication::instance());
    const QString dossiers[] = {QCoreApplication::applicationDirPath() + "/translations",
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& dossier : dossiers) {
        // The program's own folder is tried first. A file that loads but can't be installed counts
        // as not found, and the next folder is tried.
        if (traducteur->load(QLocale(QLocale::French, QLocale::France), "qtbase", "_", dossier) &&
            QCoreApplication::installTranslator(traducteur))
            return traducteur;
    }
    delete traducteur;
    return nullptr;
}

void preparer_polices() {
    // The path is relative, so the working directory must already be the data folder.
    QDirIterator it("fonts", {"*.ttf", "*.otf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
    // Tested after the registration above, so a shipped Calibri prevents the substitution.
    if (!QFontDatabase::families().contains("Calibri", Qt::CaseInsensitive))
        QFont::insertSubstitution("Calibri", "Carlito");
}

QString chemin_ligne_de_commande(const QString& fichier, const QString& dossier_lancement) {
    // Empty stays empty, since resolving it would yield the folder itself. "son.wav" started from
    // "/tmp" gives "/tmp/son.wav"; an absolute path is kept.
    return fichier.isEmpty() ? QString() : QDir(dossier_lancement).absoluteFilePath(fichier);
}
