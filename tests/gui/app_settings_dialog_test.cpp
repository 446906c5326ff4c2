// The analysis settings dialog: "Ok" applies everything at once, any other
// way of closing changes nothing.
#include <qcustomplot.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>

#include "app/startup.h"
#include "app_fixture.h"
#include "plot/figure_setup.h"
#include "widgets/dialog_window.h"
#include "widgets/tooltip.h"
#include "widgets/volume_slider.h"

namespace {

// Drives the settings dialog through its own buttons and fields, then checks what reached the main
// window, the titles of both graphs and the levels sent to the microphone. Each test starts the
// app and shows the sound analysis screen before `ouvrir()`. Edits then stay in the dialog until
// the button found by `ok()` is clicked, and `ferme()` waits for the dialog to go.
// `choisir_couleur()` copies what it sees of the colour picker into the fixture, so that tests can
// check it once the picker has closed.
class Settings : public AppTest {
protected:
    // ASSERT_TRUE returns from this function only: when the dialog doesn't open, the failure is
    // recorded but the calling test goes on.
    void ouvrir() {
        app->btn_parametres->click();
        ASSERT_TRUE(app->parametres_toplevel);
    }
    // Finds the button by its exact text, among the children of the open dialog: call it between
    // `ouvrir()` and the closing.
    QPushButton* ok() const {
        for (auto* b : app->parametres_toplevel->findChildren<QPushButton*>())
            if (b->text() == "Ok") return b;
        return nullptr;
    }
    // Waits for the dialog's pointer to clear, then looks once at the red button, which must
    // already be hidden by then.
    bool ferme() {
        return attendre_que([&] { return !app->parametres_toplevel; }) &&
               !app->btn_parametres_rouge->isVisible();
    }
    // Chooses `couleur` in the colour picker opened by the colour button, or
    // closes the picker without a choice when `couleur` is empty.
    void choisir_couleur(const QString& couleur) {
        // Queued before the click below, as it needs the event loop to run. Callers read the
        // results right after `choisir_couleur()`, so the click has to return only once the picker
        // is closed. `couleur` is captured by value, the rest by reference.
        QTimer::singleShot(0, [&, couleur] {
            ASSERT_TRUE(attendre_que([&] { return app->selecteur_couleur; }));
            QColorDialog* c = app->selecteur_couleur;
            titre_selecteur = c->windowTitle();
            selecteur_au_dessus = c->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            // Emptied at each opening, since one test opens the picker twice and both lists are
            // filled by appending.
            textes_selecteur.clear();
            polices_selecteur.clear();
            for (auto* l : c->findChildren<QLabel*>())
                if (!l->text().trimmed().isEmpty()) {
                    // An "&" in a Qt label or button text marks its shortcut letter: "&Annuler" is
                    // kept as "Annuler", so the checks don't depend on the shortcuts.
                    textes_selecteur << QString(l->text()).remove('&');
                    polices_selecteur << l->font();
                }
            for (auto* b : c->findChildren<QPushButton*>()) {
                textes_selecteur << QString(b->text()).remove('&');
                polices_selecteur << b->font();
            }
            if (couleur.isEmpty()) {
                c->reject();
            } else {
                c->setCurrentColor(QColor(couleur));
                c->accept();
            }
        });
        app->btn_couleur_titre_graphique->click();
    }
    QString titre_selecteur;
    bool selecteur_au_dessus = false;
    // the texts and fonts of the picker's labels and buttons
    QStringList textes_selecteur;
    // One font for each entry of `textes_selecteur`, in the same order: a text and its font are
    // always appended together.
    QList<QFont> polices_selecteur;
};

TEST_F(Settings, OkAppliesTitlesColourRateAndVolumeAtOnce) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir();
    EXPECT_EQ(app->parametres_toplevel->size(), QSize(730, 580));
    EXPECT_TRUE(app->btn_parametres_rouge->isVisible());
    EXPECT_EQ(app->saisie_titre1->text(), "Amplitude du signal en fonction du temps");
    EXPECT_EQ(app->saisie_titre2->text(), "Spectre en fréquence");
    EXPECT_EQ(app->slider->value(), 75);
    EXPECT_EQ(app->tooltip_slider->texte(), "75");

    app->saisie_titre1->setText("Mon son");
    app->saisie_titre2->setText("Mon spectre");
    choisir_couleur("#12ab34");
    EXPECT_EQ(titre_selecteur, "Choisir une couleur...");
    EXPECT_TRUE(selecteur_au_dessus);
    EXPECT_TRUE(app->saisie_titre1->styleSheet().contains("#12ab34"));
    EXPECT_EQ(app->couleur_titre_ax1, "#f4661b");  // nothing before "Ok"
    app->optionmenu_parametres->setCurrentText("48000");
    // Moves the inner slider, as the user's knob would: the tooltip follows to 37 at once while
    // the window's own volume stays 75 until "Ok".
    app->slider->slider()->setValue(37);
    EXPECT_EQ(app->tooltip_slider->texte(), "37");
    EXPECT_EQ(app->volume_micro_selectionne, 75);
    // Levels may have been sent before this point, so the test counts from here and expects
    // exactly one more.
    const int niveaux_avant = int(niveaux_micro.size());

    ok()->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(app->titre_ax1, "Mon son");
    EXPECT_EQ(app->titre_ax2, "Mon spectre");
    EXPECT_EQ(app->couleur_titre_ax1, "#12ab34");
    EXPECT_EQ(app->freq_echant_selectionnee, 48000);
    EXPECT_EQ(app->volume_micro_selectionne, 37);
    app->attendre_travaux();  // the level is set after the microphone test, off the main thread
    ASSERT_EQ(int(niveaux_micro.size()), niveaux_avant + 1);
    EXPECT_EQ(niveaux_micro.back(), 37);
    EXPECT_EQ(figureTitle(app->fig1)->text(), "Mon son");
    EXPECT_EQ(figureTitle(app->fig2)->text(), "Mon spectre");
    // The dialog has one colour for both titles, so the second graph must take it too.
    EXPECT_EQ(figureTitle(app->fig1)->textColor(), QColor("#12ab34"));
    EXPECT_EQ(figureTitle(app->fig2)->textColor(), QColor("#12ab34"));
}

TEST_F(Settings, ThePickerSpeaksFrenchInBoldCalibri) {
    // Loaded before the picker exists, because Qt's widgets look up their texts when they are
    // built. The result can be null, which is dealt with after the font checks.
    QTranslator* traducteur = charger_traductions_qt();
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir();
    choisir_couleur("");
    ASSERT_FALSE(polices_selecteur.isEmpty());
    for (int i = 0; i < polices_selecteur.size(); ++i) {
        SCOPED_TRACE(textes_selecteur[i].toStdString());
        EXPECT_EQ(polices_selecteur[i].family().toStdString(), "Calibri");
        EXPECT_EQ(polices_selecteur[i].pixelSize(), 20);
        EXPECT_TRUE(polices_selecteur[i].bold());
    }
    // Comes after the fonts, which are thus checked even without the translations. With a null
    // translator there is nothing to remove or delete.
    if (!traducteur) GTEST_SKIP() << "Qt's French translations are not installed here";
    for (const char* texte : {"Couleurs de base", "Couleurs personnalisées",
                              "Teinte :", "Rouge :", "Vert :", "Bleu :", "Annuler"})
        EXPECT_TRUE(textes_selecteur.contains(QString(texte)))
            << texte << "\n"
            << textes_selecteur.join(" | ").toStdString();
    // Taken out of the application before it is deleted, so that later tests in the same process
    // get the untranslated texts.
    QCoreApplication::removeTranslator(traducteur);
    delete traducteur;
}

TEST_F(Settings, ClosingAnotherWayChangesNothing) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // Both ways run in the same app: the second pass also shows that the first left no edit
    // behind.
    for (bool par_escape : {false, true}) {
        SCOPED_TRACE(par_escape);
        ouvrir();
        app->saisie_titre1->setText("Autre");
        choisir_couleur("#0000ff");
        app->slider->slider()->setValue(20);
        app->optionmenu_parametres->setCurrentText("48000");
        // Counted after the edits, so a level sent by the closing itself would show.
        const int niveaux_avant = int(niveaux_micro.size());
        if (par_escape)
            QTest::keyClick(app->parametres_toplevel, Qt::Key_Escape);
        else
            app->parametres_toplevel->close();
        EXPECT_TRUE(ferme());
        EXPECT_EQ(app->titre_ax1, "Amplitude du signal en fonction du temps");
        EXPECT_EQ(app->couleur_titre_ax1, "#f4661b");
        EXPECT_EQ(app->volume_micro_selectionne, 75);
        EXPECT_EQ(app->freq_echant_selectionnee, app->freq_echant_defaut);
        EXPECT_EQ(int(niveaux_micro.size()), niveaux_avant);
        EXPECT_EQ(figureTitle(app->fig1)->textColor(), QColor("#f4661b"));
    }
}

TEST_F(Settings, APickerClosedWithoutAChoiceKeepsTheColour) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir();
    choisir_couleur("");
    // "Ok" is clicked on purpose: it applies the dialog's colour, which must still be the one it
    // opened with.
    ok()->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(app->couleur_titre_ax1, "#f4661b");
}

TEST_F(Settings, EmptiedTitlesGiveGraphsWithoutTitles) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir();
    app->saisie_titre1->clear();
    app->saisie_titre2->clear();
    ok()->click();
    EXPECT_TRUE(ferme());
    // An empty title is a valid choice and isn't replaced by the default one.
    EXPECT_TRUE(app->titre_ax1.isEmpty());
    EXPECT_TRUE(figureTitle(app->fig1)->text().isEmpty());
    EXPECT_TRUE(figureTitle(app->fig2)->text().isEmpty());
}

TEST_F(Settings, ARateOutsideTheListIsShownAndKept) {
    // The fallback rate 176400 of a missing settings file, which the scripted
    // device refuses.
    demarrer();
    app->affichage_analyse_onde_sonore();
    // Set directly after the start, for both the selected and the default rate, to reach a state
    // the menu can't give.
    app->freq_echant_selectionnee = 176400;
    app->freq_echant_defaut = 176400;
    ouvrir();
    auto* menu = app->optionmenu_parametres;
    EXPECT_EQ(menu->findText("176400"), -1);
    // With no entry selected, a combo box displays its placeholder, so 176400 is visible without
    // being offered as a choice.
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(menu->placeholderText(), "176400");
    const auto* defaut = app->parametres_toplevel->findChild<QLabel*>("label_freq_defaut");
    ASSERT_TRUE(defaut);
    EXPECT_EQ(defaut->text(), "Valeur par défaut : 176400  Hz");
    // No entry was chosen, so "Ok" must keep 176400 and not read a rate from the menu.
    ok()->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(app->freq_echant_selectionnee, 176400);

    // A rate chosen later shows in the menu; the default stays the default.
    ouvrir();
    app->optionmenu_parametres->setCurrentText("44100");
    ok()->click();
    ouvrir();
    EXPECT_EQ(app->optionmenu_parametres->currentText(), "44100");
    EXPECT_EQ(app->parametres_toplevel->findChild<QLabel*>("label_freq_defaut")->text(),
              "Valeur par défaut : 176400  Hz");
}

TEST_F(Settings, AVolumeOfZeroIsKeptUntilTheKnobMoves) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    app->volume_micro_selectionne = 0;
    ouvrir();
    // The knob stands at 1 for a volume of 0, while the tooltip tells the true value. "Ok" must
    // therefore keep 0 unless the knob moved, or just opening and confirming would raise the
    // volume to 1.
    EXPECT_EQ(app->slider->slider()->value(), 1);
    EXPECT_EQ(app->tooltip_slider->texte(), "0");
    ok()->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(app->volume_micro_selectionne, 0);
    EXPECT_EQ(niveaux_micro.back(), 0);
}

TEST_F(Settings, WithoutAMicrophoneOkKeepsTheVolumeButLeavesTheLevel) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // Removed after a normal start, so the microphone is missing only when "Ok" comes to test it.
    audio->set_input(std::nullopt);
    ouvrir();
    app->slider->slider()->setValue(50);
    const int niveaux_avant = int(niveaux_micro.size());
    ok()->click();
    // The level is set by a background task: counting before it ends could miss a level sent late.
    app->attendre_travaux();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(app->volume_micro_selectionne, 50);
    EXPECT_EQ(int(niveaux_micro.size()), niveaux_avant);
    EXPECT_TRUE(boites_ouvertes().empty());
}

TEST_F(Settings, TheButtonDoesNothingDuringAPlayback) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // Only the flag is set and no sound plays, so the test has to clear it itself at the end.
    app->is_ecouter_signal = true;
    app->btn_parametres->click();
    EXPECT_FALSE(app->parametres_toplevel);
    EXPECT_FALSE(app->btn_parametres_rouge->isVisible());
    app->is_ecouter_signal = false;
}

}  // namespace
