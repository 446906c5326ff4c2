#pragma once
// The common make-up of the program's dialogs: built anew at each opening,
// always on top, fixed size, centred on the main window, the program's icon,
// and the window manager's close request routed to the dialog's own close
// operation.
#include <QDialog>
#include <QPointer>
#include <functional>

class QGridLayout;

class Fenetre_dialogue : public QDialog {
    Q_OBJECT
public:
    explicit Fenetre_dialogue(QWidget* main_window, std::function<void()> fermer);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> fermer_;
};

struct EtapesDialogue {
    int largeur = 0;
    int hauteur = 0;
    bool modal = true;     // takes the input grab
    QString couleur_fond;  // "#353535"
    double scale_factor = 1.0;
};

// Applies the dialog steps to `dialogue`; `centrer` places it (the main
// window's centring operation).
void appliquer_etapes_dialogue(QDialog* dialogue, const EtapesDialogue& etapes,
                               const std::function<void(QWidget*, int, int)>& centrer);

// A dialog opened the program's way: a new Fenetre_dialogue named `nom` over
// `fenetre`, with the dialog steps applied, and a grid without margins or
// spacing for its content. `fermer` is its close operation.
Fenetre_dialogue* nouveau_dialogue(QWidget* fenetre, const QString& nom,
                                   const EtapesDialogue& etapes, std::function<void()> fermer,
                                   const std::function<void(QWidget*, int, int)>& centrer);
QGridLayout* grille_dialogue(Fenetre_dialogue* dialogue);

// Hides and destroys the dialog, if there is one, and forgets it.
void detruire_dialogue(QPointer<Fenetre_dialogue>& dialogue);
