// The program's message boxes, each from one component with its settings.
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "app_fixture.h"

namespace {

struct CasBoite {
    const char* nom;
    MessageBoxSpec (*fabrique)();
    QString titre;
    QString debut_texte;
    QStringList boutons;
    int largeur_boite, largeur_bouton, retour_ligne, marge;
    bool fermeture, attend, couleurs_par_defaut;
};

const CasBoite cas_boites[] = {
    {"quitter",
     boites::quitter,
     "Vel_turi",
     "Souhaitez-vous quitter Vel_turi ?",
     {"Non", "Oui"},
     400,
     50,
     400,
     30,
     true,
     true,
     false},
    {"lecture",
     boites::lecture_fichier_impossible,
     "Vel_turi",
     "Lecture du fichier audio impossible !",
     {"Ok"},
     450,
     50,
     450,
     20,
     true,
     false,
     false},
    {"enregistrement",
     boites::enregistrement_en_cours,
     "Vel-turi",
     "Enregistrement en cours...",
     {"Arrêter l'enregistrement"},
     400,
     130,
     400,
     60,
     false,
     true,
     false},
    {"ecouter",
     boites::aucun_signal_a_ecouter,
     "Vel-turi",
     "Aucun signal sonore à écouter !",
     {"Fermer"},
     400,
     130,
     300,
     50,
     false,
     false,
     false},
    {"ecriture",
     boites::ecriture_fichier_impossible,
     "Vel-turi",
     "Enregistrement du fichier audio impossible !",
     {"Ok"},
     450,
     50,
     450,
     20,
     true,
     false,
     true},
    {"enregistrer",
     boites::aucun_signal_a_enregistrer,
     "Vel-turi",
     "Aucun signal sonore à enregistrer !",
     {"Fermer"},
     400,
     130,
     300,
     30,
     false,
     false,
     false},
    {"sonotheque_absente",
     boites::sonotheque_introuvable,
     "Vel-turi",
     "Le fichier 'sonothèque.txt' n'a pas été trouvé.",
     {"Ok"},
     450,
     50,
     450,
     20,
     true,
     false,
     false},
    {"sonotheque_illisible",
     boites::sonotheque_illisible,
     "Vel_turi",
     "Impossible de lire le fichier 'sonothèque.txt'.",
     {"Ok"},
     450,
     50,
     450,
     20,
     true,
     false,
     false},
    {"micro",
     boites::probleme_micro,
     "Vel-turi",
     "Enregistrement impossible !\nVérifiez le branchement du micro ou les paramètres audio de "
     "Windows.",
     {"Fermer"},
     500,
     70,
     440,
     10,
     false,
     false,
     false},
    {"claquement",
     boites::aucun_claquement,
     "Vel-turi",
     "Aucun claquement n'a été détecté.",
     {"Ok"},
     450,
     50,
     450,
     20,
     true,
     false,
     false},
};

class MessageBoxes : public ::testing::TestWithParam<CasBoite> {
protected:
    void SetUp() override { QDir::setCurrent(QCoreApplication::applicationDirPath() + "/.."); }
};

}  // namespace

TEST_P(MessageBoxes, AreBuiltWithTheirSettings) {
    const CasBoite& c = GetParam();
    const MessageBoxSpec spec = c.fabrique();
    MessageBox boite(nullptr, spec);
    EXPECT_EQ(boite.windowTitle(), c.titre);
    auto* texte = boite.findChild<QLabel*>("texte");
    ASSERT_NE(texte, nullptr);
    EXPECT_EQ(texte->text(), c.debut_texte);
    EXPECT_EQ(texte->maximumWidth(), c.retour_ligne);
    EXPECT_EQ(texte->contentsMargins().left(), c.marge);
    EXPECT_EQ(texte->contentsMargins().right(), c.marge);
    EXPECT_TRUE(texte->wordWrap());
    EXPECT_EQ(boite.width(), c.largeur_boite);
    EXPECT_EQ(bool(boite.windowFlags() & Qt::WindowCloseButtonHint), c.fermeture);
    EXPECT_EQ(spec.attend, c.attend);
    QStringList libelles;
    for (QPushButton* b : boite.findChildren<QPushButton*>()) {
        libelles << b->text();
        EXPECT_EQ(b->minimumWidth(), c.largeur_bouton);
        EXPECT_EQ(b->styleSheet().contains("#0066ff"), !c.couleurs_par_defaut);
    }
    EXPECT_EQ(libelles, c.boutons);
    EXPECT_FALSE(boite.findChild<QLabel*>("icone")->pixmap().isNull())
        << "icon " << spec.icone.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Toutes, MessageBoxes, ::testing::ValuesIn(cas_boites),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST_F(AppTest, ABoxThatDoesNotWaitLeavesTheCallerGoingOn) {
    demarrer();
    EXPECT_FALSE(afficher_message(app.get(), boites::lecture_fichier_impossible()).has_value());
    ASSERT_EQ(boites_ouvertes().size(), 1u);
    boites_ouvertes()[0]->findChild<QPushButton*>()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boites_ouvertes().empty());
}

TEST_F(AppTest, ABoxThatWaitsReturnsTheButtonPressed) {
    demarrer();
    repondre_prochaine_boite("Arrêter l'enregistrement");
    EXPECT_EQ(afficher_message(app.get(), boites::enregistrement_en_cours()),
              std::optional<QString>("Arrêter l'enregistrement"));
    repondre_prochaine_boite("");
    EXPECT_EQ(afficher_message(app.get(), boites::quitter()), std::nullopt);
}
