/*
 * Asks the user for a file to open or save and returns its path, or an empty string on cancel.
 * Both choosers resolve the starting folder, set the mode, let preparer set the look and size,
 * then block in exec(). When saving, the default suffix follows the selected filter unless the
 * caller fixes one, and filtre_choisi is written back only if the dialog is accepted.
 */
#include "widgets/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

QString dossier_de_depart() {
    const QDir documents(QDir::home().filePath("Documents"));
    return documents.exists() ? documents.absolutePath() : QDir::homePath();
}

QString dossier_existant_ou_depart(const QString& dossier) {
    if (!dossier.isEmpty() && QFileInfo(dossier).isDir()) return dossier;
    return dossier_de_depart();
}

// The bounds apply after the room is taken off: 1366 x 768 gives 1100 x 680, and 1024 x 600 gives
// 984 x 520. The minimum of 400 x 300 holds even where the screen is smaller.
TailleDialogue taille_dialogue_fichiers(int largeur_disponible, int hauteur_disponible) {
    // Room left around the dialog for its frame and title bar.
    return {std::clamp(largeur_disponible - 40, 400, 1100),
            std::clamp(hauteur_disponible - 80, 300, 680)};
}

namespace {

// Qt's own dialog, for the same look and language everywhere, at a size where
// its detail columns show whole.
void preparer(QFileDialog& d, QWidget* parent) {
    // The tree view looked up below belongs to Qt's own dialog; a native one has none to find.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    QScreen* ecran =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (ecran) {
        const QRect zone = ecran->availableGeometry();
        const TailleDialogue t = taille_dialogue_fichiers(zone.width(), zone.height());
        d.resize(t.largeur, t.hauteur);
    }
    if (auto* vue = d.findChild<QTreeView*>()) {
        QHeaderView* entete = vue->header();
        const QFontMetrics fm(vue->font());
        // Size, type and date columns wide enough for their longest usual text.
        const int marge = 3 * fm.averageCharWidth() + 16;
        // Entry 0 is a placeholder that keeps the indexes equal to the column numbers: the name
        // column stretches over the width that the others leave.
        const int largeurs[] = {0, fm.horizontalAdvance("9 999,99 Kio") + marge,
                                fm.horizontalAdvance("Fichier flac audio") + marge,
                                fm.horizontalAdvance("31/12/2099 23:59") + marge};
        entete->setStretchLastSection(false);
        entete->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int colonne = 1; colonne < 4 && colonne < entete->count(); ++colonne) {
            entete->setSectionResizeMode(colonne, QHeaderView::Interactive);
            entete->resizeSection(colonne, largeurs[colonne]);
        }
    }
}

// "png" for "Image PNG (*.png)": the first extension the filter names.
QString suffixe_du_filtre(const QString& filtre) {
    // "Audio (*.wav *.flac)" gives "wav". "*.*" has no letter or digit after its dot, so it gives
    // an empty suffix and nothing is added to the name.
    static const QRegularExpression motif(R"(\*\.([A-Za-z0-9]+))");
    const QRegularExpressionMatch m = motif.match(filtre);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QString choisir_fichier_a_ouvrir(QWidget* parent, const QString& titre, const QString& dossier,
                                 const QString& filtres) {
    QFileDialog d(parent, titre, dossier_existant_ou_depart(dossier), filtres);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    preparer(d, parent);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().front();
}

QString choisir_fichier_a_enregistrer(QWidget* parent, const QString& titre, const QString& dossier,
                                      const QString& filtres, const QString& suffixe,
                                      QString* filtre_choisi) {
    QFileDialog d(parent, titre, dossier_existant_ou_depart(dossier), filtres);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // Must come before the default suffix is derived below, which reads the selected filter.
    if (filtre_choisi && !filtre_choisi->isEmpty()) d.selectNameFilter(*filtre_choisi);
    if (!suffixe.isEmpty()) {
        d.setDefaultSuffix(suffixe);
    } else {
        // A name typed without extension takes the chosen filter's, before the
        // dialog checks whether that file exists already.
        d.setDefaultSuffix(suffixe_du_filtre(d.selectedNameFilter()));
        // The lambda keeps a reference to the local d; as d is also the sender, the connection
        // ends with it.
        QObject::connect(&d, &QFileDialog::filterSelected, &d,
                         [&d](const QString& f) { d.setDefaultSuffix(suffixe_du_filtre(f)); });
    }
    preparer(d, parent);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    if (filtre_choisi) *filtre_choisi = d.selectedNameFilter();
    return d.selectedFiles().front();
}
