// The window with the frequencies of the notes of the tempered scale. Unlike
// the other dialogs it leaves the main window usable and stays on top of it.
#include "app/app.h"
#include "widgets/dialog_parts.h"
#include "widgets/dialog_window.h"
#include "widgets/grid_place.h"

void App::afficher_tableau_frequence() {
    if (is_ecouter_signal || tableau_toplevel_window) return;
    tableau_toplevel_window = true;
    btn_tableau_rouge->placer_dans_grille();
    toplevel_tableau_frequence();
}

void App::toplevel_tableau_frequence() {
    auto* w =
        ouvrir_dialogue("tableau_toplevel", 950, 680, false, [this] { fermer_toplevel_tableau(); });
    tableau_toplevel = w;
    QGridLayout* g = grille_dialogue(w);
    placer(g, titre_dialogue("Fréquences (en Hz) des notes de la gamme tempérée", couleur_fond),
           {0, 0, 1, 1, {0, 15, 0, 5}, {}});
    auto* image = new QLabel;
    image->setObjectName("image_tableau");
    image->setPixmap(image_tableau_frequence.get());
    image->setAlignment(Qt::AlignCenter);
    image->setStyleSheet(QString("background-color: %1;").arg(couleur_fond));
    placer(g, image, {1, 0, 1, 1, {0, 15, 0, 5}, {}});
    placer(g, bouton_dialogue("Fermer", [this] { fermer_toplevel_tableau(); }),
           {2, 0, 1, 1, {0, 15, 80, 15}, Qt::AlignRight});
    w->show();
    tableau_toplevel_window = true;
}

void App::fermer_toplevel_tableau() {
    tableau_toplevel_window = false;
    detruire_dialogue(tableau_toplevel);
    btn_tableau_rouge->retirer_de_grille();
}
