// The speed screen's volume dialog "Paramètre": the microphone's recording
// level.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/app.h"
#include "widgets/dialog_parts.h"
#include "widgets/dialog_window.h"
#include "widgets/grid_place.h"
#include "widgets/volume_slider.h"

void App::toplevel_parametres_vitesse() {
    // One dialog at a time: another press while it is open does nothing.
    if (parametres_toplevel_vitesse) return;
    // The red icon marks the dialog as open until fermer_toplevel_parametres_vitesse removes it.
    btn_parametres_vitesse_rouge->placer_dans_grille();
    auto* d = ouvrir_dialogue("parametres_toplevel_vitesse", 700, 280, true,
                              [this] { fermer_toplevel_parametres_vitesse(); });
    parametres_toplevel_vitesse = d;
    QGridLayout* g = grille_dialogue(d);

    placer(g, titre_dialogue("Paramètre", couleur_fond), {0, 0, 1, 1, QMargins(0, 15, 0, 15), {}});
    placer(g, consigne_dialogue("Volume d'enregistrement du microphone :", couleur_fond),
           {1, 0, 1, 1, QMargins(30, 20, 0, 20), Qt::AlignLeft});

    auto* micro = new QLabel(d);
    micro->setPixmap(icone_micro_blanc);
    placer(g, micro, {2, 0, 1, 1, QMargins(40, 10, 0, 10), Qt::AlignLeft});

    // Starts from the level in use. It shares row 2 with the microphone icon, which is aligned
    // left while the slider is centred.
    slider_vitesse = new VolumeSlider(volume_micro_selectionne, d);
    slider_vitesse->setObjectName("slider_vitesse");
    connect(slider_vitesse, &VolumeSlider::volume_change, this,
            [this](int v) { slider_event_vitesse(v); });
    placer(g, slider_vitesse, {2, 0, 1, 1, QMargins(30, 10, 30, 10), Qt::AlignHCenter});

    QPushButton* ok = bouton_dialogue("Ok", [this] { selection_parametres_vitesse(); });
    ok->setObjectName("ok_parametres_vitesse");
    // Row 6 takes the spare height, and Ok stays at its top.
    g->setRowStretch(6, 1);
    placer(g, ok, {6, 0, 1, 1, QMargins(0, 20, 60, 20), Qt::AlignTop | Qt::AlignRight});
    d->show();
}

// The slider's tooltip follows the knob by itself.
void App::slider_event_vitesse(int) {}

// Ok alone stores and applies the level; closing the dialog another way drops the slider's
// position. The value is read before closing, which gives up the slider.
void App::selection_parametres_vitesse() {
    if (!slider_vitesse) return;
    volume_micro_selectionne = slider_vitesse->value();
    changer_volume_micro(volume_micro_selectionne);
    fermer_toplevel_parametres_vitesse();
}

void App::fermer_toplevel_parametres_vitesse() {
    detruire_dialogue(parametres_toplevel_vitesse);
    // The slider is a child of the dialog and goes with it, so the pointer must not be kept;
    // selection_parametres_vitesse tests it.
    slider_vitesse = nullptr;
    btn_parametres_vitesse_rouge->retirer_de_grille();
}
