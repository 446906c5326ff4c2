// The program's message boxes, each from one component with its settings.
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "app_fixture.h"

namespace {

// Builds real message boxes from their specs and reduces them to plain records, so that one
// comparison covers what the user sees. The first test needs no main window, as vue() gives the
// box a null parent. The last two go through afficher_message() with the application running: a
// box that does not wait gives back an empty result at once, and one that waits gives back the
// label of the button pressed.
class MessageBoxes : public ::testing::Test {
protected:
    // Relative paths resolve from the folder above the executable's, wherever the tests are
    // started. The change applies to the whole process and is not undone afterwards.
    void SetUp() override { QDir::setCurrent(QCoreApplication::applicationDirPath() + "/.."); }

    // What a user sees of a box: its title, text, width, close control and
    // buttons (label, width, the program's blue unless the box keeps the
    // default colours).
    struct Vue {
        // The expected values below are written as aggregates, so the order of these fields
        // matters: title, text, width, close control, button labels, button width, blue.
        QString titre, texte;
        int largeur = 0;
        bool fermeture = false;
        QStringList boutons;
        int largeur_bouton = 0;
        bool bleu = true;
        bool operator==(const Vue&) const = default;
    };
    static Vue vue(const MessageBoxSpec& spec) {
        MessageBox boite(nullptr, spec);
        Vue v;
        v.titre = boite.windowTitle();
        v.texte = boite.findChild<QLabel*>("texte")->text();
        v.largeur = boite.width();
        v.fermeture = bool(boite.windowFlags() & Qt::WindowCloseButtonHint);
        for (QPushButton* b : boite.findChildren<QPushButton*>()) {
            v.boutons << b->text();
            // With several buttons the last one's width is kept, whereas bleu becomes false as
            // soon as one button lacks the blue.
            v.largeur_bouton = b->minimumWidth();
            v.bleu = v.bleu && b->styleSheet().contains("#0066ff");
        }
        // An ASSERT would not compile here, since it returns without a value and vue() has to
        // return one.
        EXPECT_FALSE(boite.findChild<QLabel*>("icone")->pixmap().isNull());
        return v;
    }
};

}  // namespace

TEST_F(MessageBoxes, LookAsTheProgramShowsThem) {
    EXPECT_EQ(
        vue(boites::quitter()),
        (Vue{
            "Vel_turi", "Souhaitez-vous quitter Vel_turi ?", 400, true, {"Non", "Oui"}, 50, true}));
    EXPECT_EQ(vue(boites::probleme_micro()),
              (Vue{"Vel-turi",
                   "Enregistrement impossible !\nVérifiez le branchement du micro ou les "
                   "paramètres audio de Windows.",
                   500,
                   false,
                   {"Fermer"},
                   70,
                   true}));
    EXPECT_EQ(vue(boites::enregistrement_en_cours()), (Vue{"Vel-turi",
                                                           "Enregistrement en cours...",
                                                           400,
                                                           false,
                                                           {"Arrêter l'enregistrement"},
                                                           130,
                                                           true}));
    EXPECT_EQ(vue(boites::ecriture_fichier_impossible()),
              (Vue{"Vel-turi",
                   "Enregistrement du fichier audio impossible !",
                   450,
                   true,
                   {"Ok"},
                   50,
                   false}));
    // Boxes that wait for their button, and the others.
    EXPECT_TRUE(boites::quitter().attend);
    EXPECT_TRUE(boites::enregistrement_en_cours().attend);
    EXPECT_FALSE(boites::probleme_micro().attend);
}

TEST_F(AppTest, ABoxThatDoesNotWaitLeavesTheCallerGoingOn) {
    demarrer();
    // Nothing has answered the box at this point, so reaching the next line already shows that the
    // call did not wait.
    EXPECT_FALSE(afficher_message(app.get(), boites::lecture_fichier_impossible()).has_value());
    // Fatal on failure, because the next line takes the first element of the list.
    ASSERT_EQ(boites_ouvertes().size(), 1u);
    boites_ouvertes()[0]->findChild<QPushButton*>()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boites_ouvertes().empty());
}

TEST_F(AppTest, ABoxThatWaitsReturnsTheButtonPressed) {
    demarrer();
    // The answer is arranged before the call, since afficher_message() does not return until the
    // box is answered.
    repondre_prochaine_boite("Arrêter l'enregistrement");
    EXPECT_EQ(afficher_message(app.get(), boites::enregistrement_en_cours()),
              std::optional<QString>("Arrêter l'enregistrement"));
    repondre_prochaine_boite("");
    EXPECT_EQ(afficher_message(app.get(), boites::quitter()), std::nullopt);
}
