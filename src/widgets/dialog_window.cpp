/*
 * Creates the dialogs and routes their closing through one operation supplied by the caller.
 * nouveau_dialogue builds the window, applies the common steps, which also give it a grid, and
 * returns it to be filled. The close event and Escape both call fermer_ and leave the window open,
 * so that operation must end it, for instance with detruire_dialogue.
 */
#include "widgets/dialog_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "widgets/data_path.h"

Fenetre_dialogue::Fenetre_dialogue(QWidget* main_window, std::function<void()> fermer)
    : QDialog(main_window), fermer_(std::move(fermer)) {}

void Fenetre_dialogue::closeEvent(QCloseEvent* event) {
    // The dialog's own close operation destroys it; the window manager's
    // request only asks for it.
    if (fermer_) {
        event->ignore();
        fermer_();
    } else {
        QDialog::closeEvent(event);
    }
}

void Fenetre_dialogue::keyPressEvent(QKeyEvent* event) {
    // Escape closes through the same operation as the close control.
    if (event->key() == Qt::Key_Escape && fermer_) {
        fermer_();
        return;
    }
    QDialog::keyPressEvent(event);
}

void appliquer_etapes_dialogue(QDialog* d, const EtapesDialogue& e,
                               const std::function<void(QWidget*, int, int)>& centrer) {
    d->setStyleSheet(QString("QDialog { background-color: %1; }").arg(e.couleur_fond));
    d->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!d->layout()) new QGridLayout(d);
    if (auto* g = qobject_cast<QGridLayout*>(d->layout())) g->setColumnStretch(0, 1);
    centrer(d, e.largeur, e.hauteur);
    d->setWindowTitle("Vel_turi");
    // Comes after centrer, so the final size is largeur x hauteur whatever size that call gave the
    // window.
    d->setFixedSize(e.largeur, e.hauteur);
    QPointer<QDialog> garde(d);
    // With d as context, the timer's call is dropped if the dialog is destroyed within the 250 ms.
    QTimer::singleShot(250, d, [garde] {
        if (garde) garde->setWindowIcon(QIcon(chemin_donnees("images\\logo.ico")));
    });
    d->setWindowModality(e.modal ? Qt::ApplicationModal : Qt::NonModal);
}

Fenetre_dialogue* nouveau_dialogue(QWidget* fenetre, const QString& nom,
                                   const EtapesDialogue& etapes, std::function<void()> fermer,
                                   const std::function<void(QWidget*, int, int)>& centrer) {
    auto* d = new Fenetre_dialogue(fenetre, std::move(fermer));
    d->setObjectName(nom);
    appliquer_etapes_dialogue(d, etapes, centrer);
    QGridLayout* g = grille_dialogue(d);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    return d;
}

QGridLayout* grille_dialogue(Fenetre_dialogue* dialogue) {
    return qobject_cast<QGridLayout*>(dialogue->layout());
}

void detruire_dialogue(QPointer<Fenetre_dialogue>& dialogue) {
    if (dialogue) {
        dialogue->hide();
        // Deferred, so that this can run from one of the dialog's own handlers, such as closeEvent
        // through fermer_: the object stays alive until control is back in the event loop.
        dialogue->deleteLater();
    }
    dialogue = nullptr;
}
