// The speed screen's volume dialog "Paramètre": the microphone's recording
// level.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/app.h"
#include "widgets/dialog_window.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"
#include "widgets/volume_slider.h"

void App::toplevel_parametres_vitesse() {
    if (parametres_toplevel_vitesse) return;
    btn_parametres_vitesse_rouge->placer_dans_grille();
    auto* d = new Fenetre_dialogue(this, [this] { fermer_toplevel_parametres_vitesse(); });
    d->setObjectName("parametres_toplevel_vitesse");
    parametres_toplevel_vitesse = d;
    appliquer_etapes_dialogue(d, {700, 280, true, couleur_fond, scaleFactor},
                              [this](QWidget* w, int l, int h) { centrer_toplevel(w, l, h); });
    auto* g = qobject_cast<QGridLayout*>(d->layout());
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);

    auto* titre = new QLabel("Paramètre", d);
    titre->setAlignment(Qt::AlignCenter);
    titre->setFont(police("Calibri", 40, true));
    titre->setStyleSheet(QString("color: #57b82e; background-color: %1;").arg(couleur_fond));
    placer(g, titre, {0, 0, 1, 1, QMargins(0, 15, 0, 15), {}});

    auto* consigne = new QLabel("Volume d'enregistrement du microphone :", d);
    consigne->setFont(police("Calibri", 22, true));
    consigne->setStyleSheet(QString("color: white; background-color: %1;").arg(couleur_fond));
    placer(g, consigne, {1, 0, 1, 1, QMargins(30, 20, 0, 20), Qt::AlignLeft});

    auto* micro = new QLabel(d);
    micro->setPixmap(icone_micro_blanc);
    placer(g, micro, {2, 0, 1, 1, QMargins(40, 10, 0, 10), Qt::AlignLeft});

    slider_vitesse = new VolumeSlider(volume_micro_selectionne, d);
    slider_vitesse->setObjectName("slider_vitesse");
    connect(slider_vitesse, &VolumeSlider::volume_change, this,
            [this](int v) { slider_event_vitesse(v); });
    placer(g, slider_vitesse, {2, 0, 1, 1, QMargins(30, 10, 30, 10), Qt::AlignHCenter});

    auto* ok = new QPushButton("Ok", d);
    ok->setObjectName("ok_parametres_vitesse");
    ok->setFixedWidth(100);
    ok->setFont(police("Calibri", 20, true));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(
        "QPushButton { background-color: #0066ff; color: white; border: none; border-radius: 6px;"
        " padding: 4px; } QPushButton:hover { background-color: #2f82ff; }");
    connect(ok, &QPushButton::clicked, this, [this] { selection_parametres_vitesse(); });
    g->setRowStretch(6, 1);
    placer(g, ok, {6, 0, 1, 1, QMargins(0, 20, 60, 20), Qt::AlignTop | Qt::AlignRight});
    d->show();
}

// The slider's tooltip follows the knob by itself.
void App::slider_event_vitesse(int) {}

void App::selection_parametres_vitesse() {
    if (!slider_vitesse) return;
    volume_micro_selectionne = slider_vitesse->value();
    changer_volume_micro(volume_micro_selectionne);
    fermer_toplevel_parametres_vitesse();
}

void App::fermer_toplevel_parametres_vitesse() {
    if (parametres_toplevel_vitesse) {
        parametres_toplevel_vitesse->hide();
        parametres_toplevel_vitesse->deleteLater();
    }
    parametres_toplevel_vitesse = nullptr;
    slider_vitesse = nullptr;
    btn_parametres_vitesse_rouge->retirer_de_grille();
}
