/*
 * Checks which folder aller_au_dossier_donnees returns and makes current, given the program's
 * folder. A temporary tree stands for the installation, and a subfolder named images marks a
 * candidate as holding data. The current folder belongs to the whole process, so the fixture saves
 * it before a test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "widgets/data_path.h"

namespace {

// An installed tree: prefix/bin for the program, prefix/share/vel_turi for
// its data, and an unrelated folder to start from.
class DossierDonnees : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ancien = QDir::currentPath();
        for (const char* d : {"prefix/bin", "prefix/share/vel_turi/images", "ailleurs"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(d));
    }
    void TearDown() override { QDir::setCurrent(ancien); }

    // Canonical on both sides of a comparison, so a temporary folder reached through a symbolic
    // link still matches. The folder must exist: canonicalPath() is empty otherwise.
    QString chemin(const QString& relatif) const {
        return QDir(QDir(tmp.path()).filePath(relatif)).canonicalPath();
    }

    QTemporaryDir tmp;
    QString ancien;
};

TEST_F(DossierDonnees, DepuisUnDossierQuelconqueVaAuPartageDuPrefixe) {
    QDir::setCurrent(chemin("ailleurs"));
    EXPECT_EQ(aller_au_dossier_donnees(chemin("prefix/bin")), chemin("prefix/share/vel_turi"));
    EXPECT_EQ(QDir::currentPath(), chemin("prefix/share/vel_turi"));
}

TEST_F(DossierDonnees, LeDossierCourantPuisCeluiDuProgrammePassentAvant) {
    ASSERT_TRUE(QDir(chemin("prefix/bin")).mkpath("images"));
    QDir::setCurrent(chemin("ailleurs"));
    EXPECT_EQ(aller_au_dossier_donnees(chemin("prefix/bin")), chemin("prefix/bin"));

    ASSERT_TRUE(QDir(chemin("ailleurs")).mkpath("images"));
    // Needed again because the call above moved to prefix/bin.
    QDir::setCurrent(chemin("ailleurs"));
    EXPECT_EQ(aller_au_dossier_donnees(chemin("prefix/bin")), chemin("ailleurs"));
}

TEST_F(DossierDonnees, SansDonneesNullePartResteDansLeDossierCourant) {
    QDir::setCurrent(chemin("ailleurs"));
    EXPECT_EQ(aller_au_dossier_donnees(chemin("ailleurs")), chemin("ailleurs"));
}

}  // namespace
