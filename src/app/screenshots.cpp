/*
 * Walks the window through its screens at two sizes and saves a PNG of each. capturer_ecrans
 * changes the size or screen, lets pending events run with attendre_dessin, then calls
 * enregistrer. It goes back home after each screen, so the next size starts from there.
 */
#include "app/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPixmap>
#include <QSaveFile>

#include "app/app.h"
#include "widgets/message_box.h"

namespace {

// Handling one event can post others, such as a layout change that asks for a repaint, so a single
// pass may not be enough.
void attendre_dessin() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window as a PNG, whole or not at all: drawn into memory, then every
// byte written and flushed before the file takes its name.
bool enregistrer(App& app, const QString& chemin) {
    QByteArray image;
    QBuffer tampon(&image);
    if (!tampon.open(QIODevice::WriteOnly) || !app.grab().save(&tampon, "PNG")) return false;
    QSaveFile fichier(chemin);
    // A failure at one step skips commit(), and the QSaveFile then drops what it wrote, leaving an
    // existing picture as it was.
    return fichier.open(QIODevice::WriteOnly) && fichier.write(image) == image.size() &&
           fichier.flush() && fichier.commit();
}

void fermer_boites() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<MessageBox*>(w); b && b->isVisible()) b->close();
}

}  // namespace

bool capturer_ecrans(App& app, const QString& dossier) {
    QDir().mkpath(dossier);
    bool ok = true;
    attendre_dessin();  // the start-up maximise request runs first
    app.setWindowState(Qt::WindowNoState);
    for (const QSize taille : {QSize(1024, 768), QSize(1920, 1080)}) {
        app.resize(taille);
        attendre_dessin();
        const QString suffixe = QString("_%1x%2.png").arg(taille.width()).arg(taille.height());
        // &= still runs the save after an earlier failure, so one lost picture doesn't stop the
        // rest.
        ok &= enregistrer(app, dossier + "/accueil" + suffixe);
        app.affichage_analyse_onde_sonore();
        attendre_dessin();
        ok &= enregistrer(app, dossier + "/analyse" + suffixe);
        app.afficher_spectre_frequence();
        app.attendre_spectre();
        attendre_dessin();
        ok &= enregistrer(app, dossier + "/analyse_spectre" + suffixe);
        app.afficher_spectre_frequence();
        app.retour_accueil_analyse();
        app.affichage_vitesse_onde_sonore();
        fermer_boites();
        attendre_dessin();
        ok &= enregistrer(app, dossier + "/vitesse" + suffixe);
        app.retour_accueil_vitesse();
    }
    return ok;
}
