#pragma once
// The common make-up of the program's dialogs: built anew at each opening,
// always on top, fixed size, centred on the main window, the program's icon,
// and the window manager's close request routed to the dialog's own close
// operation.
#include <QDialog>
#include <functional>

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
