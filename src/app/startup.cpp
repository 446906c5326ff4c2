#include "app/startup.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QtGlobal>
#include <cstdlib>

#include "app/app.h"

std::optional<int> lancer_sans_fenetre(int, char**) { return std::nullopt; }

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

void ouvrir_depuis_ligne_de_commande(App&, const QStringList&) {}
