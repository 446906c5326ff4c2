// The file dialogs' starting folder, their size and their language.
#include "widgets/file_dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdlib>

#include "app/startup.h"

namespace {

// Points the home folder at a temporary one for the test's length.
class HomeFolder {
public:
    HomeFolder() : ancien_(qgetenv("HOME")) { qputenv("HOME", dossier.path().toUtf8()); }
    ~HomeFolder() { qputenv("HOME", ancien_); }
    QTemporaryDir dossier;

private:
    QByteArray ancien_;
};

TEST(FileDialogs, StartInDocumentsOnlyWhenItExists) {
    HomeFolder home;
    ASSERT_TRUE(home.dossier.isValid());
    const QString maison = QDir(home.dossier.path()).absolutePath();
    // Without Documents, the home folder itself (not "Documents" as a file name).
    EXPECT_EQ(dossier_de_depart(), maison);
    EXPECT_EQ(dossier_existant_ou_depart(maison + "/Documents"), maison);
    EXPECT_EQ(dossier_existant_ou_depart(QString()), maison);

    ASSERT_TRUE(QDir(maison).mkdir("Documents"));
    EXPECT_EQ(dossier_de_depart(), maison + "/Documents");
    // A remembered folder that still exists is kept; a file is not a folder.
    ASSERT_TRUE(QDir(maison).mkdir("Sons"));
    EXPECT_EQ(dossier_existant_ou_depart(maison + "/Sons"), maison + "/Sons");
    QFile fichier(maison + "/Sons/a.wav");
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    EXPECT_EQ(dossier_existant_ou_depart(maison + "/Sons/a.wav"), maison + "/Documents");
}

TEST(FileDialogs, LargeWhereTheScreenAllowsIt) {
    const TailleDialogue grand = taille_dialogue_fichiers(1920, 1050);
    EXPECT_GE(grand.largeur, 1000);
    EXPECT_GE(grand.hauteur, 600);
    // Always within a small screen's available area.
    const TailleDialogue petit = taille_dialogue_fichiers(1024, 738);
    EXPECT_LE(petit.largeur, 1024);
    EXPECT_LE(petit.hauteur, 738);
    EXPECT_GE(petit.largeur, 900);
}

TEST(QtTranslations, FrenchWhenInstalledElseTheProgramStillRuns) {
    QTranslator* traducteur = charger_traductions_qt();
    if (!traducteur) GTEST_SKIP() << "Qt's French translations are not installed here";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Voir dans :");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    QCoreApplication::removeTranslator(traducteur);
    delete traducteur;
}

}  // namespace
