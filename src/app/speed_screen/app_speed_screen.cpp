// The speed screen: left menu, title and the picture of the measurement
// principle.
#include <QApplication>

#include "app/app.h"
#include "app/home/screen_frames.h"
#include "widgets/grid_place.h"
#include "widgets/window_geometry.h"

// The order matters: the shell comes first because the frames, the grid and the menus below are
// built inside it, and the upper left menu must exist before construire_bouton_mesures_vitesse
// adds its button there.
void App::construire_ecran_vitesse() {
    construire_coquille_ecran({frame_vitesse, grille_vitesse, frame_menu_gauche_vitesse,
                               titre_vitesse, label_titre_vitesse},
                              centre, "vitesse", "Mesure de la vitesse d'une onde sonore",
                              couleur_fond);

    // The upper row takes the spare height, which keeps the lower menu at the bottom.
    grille_de(frame_menu_gauche_vitesse)->setRowStretch(0, 1);
    frame_haut_menu_gauche_vitesse =
        cadre(frame_menu_gauche_vitesse, "frame_haut_menu_gauche_vitesse", couleur_fond);
    placer(grille_de(frame_menu_gauche_vitesse), frame_haut_menu_gauche_vitesse,
           {0, 0, 1, 1, {}, Qt::AlignTop});
    frame_bas_menu_gauche_vitesse =
        cadre(frame_menu_gauche_vitesse, "frame_bas_menu_gauche_vitesse", couleur_fond);
    grille_de(frame_bas_menu_gauche_vitesse)->setColumnStretch(0, 1);
    placer(grille_de(frame_menu_gauche_vitesse), frame_bas_menu_gauche_vitesse,
           {1, 0, 1, 1, QMargins(0, 0, 0, 10), Qt::AlignBottom});

    label_vitesse_principe = new QLabel(frame_vitesse);
    label_vitesse_principe->setObjectName("label_vitesse_principe");
    label_vitesse_principe->setAlignment(Qt::AlignCenter);
    label_vitesse_principe->setStyleSheet(
        "#label_vitesse_principe { background-color: white; border-radius: 10px; }");
    // With the Ignored policy the picture's own size does not count in the layout; otherwise a
    // large picture would keep the window from being made smaller.
    label_vitesse_principe->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    placer_centre_vitesse(label_vitesse_principe);

    label_retour_accueil_vitesse = new Mes_Boutons(
        frame_haut_menu_gauche_vitesse, "Retour à l'accueil", fleche_retour_accueil_fonce,
        fleche_retour_accueil_clair, 0, 0, [this] { retour_accueil_vitesse(); });
    parametre_vitesse =
        new Mes_Boutons(frame_bas_menu_gauche_vitesse,
                        "Modifier le volume d'enregistrement du microphone", icone_parametre_blanc,
                        icone_parametre_vert, 0, 0, [this] { toplevel_parametres_vitesse(); });
    // Has no action and shares the cell of the button above. It is out of the grid except while
    // the volume dialog is open.
    btn_parametres_vitesse_rouge =
        new Mes_Boutons(frame_bas_menu_gauche_vitesse, QVariant(), icone_parametre_rouge,
                        icone_parametre_rouge, 0, 0);
    btn_parametres_vitesse_rouge->retirer_de_grille();

    colonnes_egales(grille_vitesse, frame_menu_gauche_vitesse, 0);
    construire_graphique_vitesse();
    construire_bouton_mesures_vitesse();
}

void App::placer_centre_vitesse(QWidget* w) {
    // The picture and the graph share the centre cell, one at a time.
    QWidget* autre = w == label_vitesse_principe ? static_cast<QWidget*>(frame_vitesse_fig)
                                                 : label_vitesse_principe;
    // At the first call, made while the screen is being built, the graph's frame does not exist
    // yet and there is nothing to take out.
    if (autre) retirer(grille_vitesse, autre);
    placer(grille_vitesse, w, {1, 1, 2, 1, QMargins(0, 0, 0, 20), {}});
}

// Its button is created by fin_acquisition, so the switch is offered only once an acquisition has
// got that far.
void App::affichage_principe() {
    if (est_place(grille_vitesse, label_vitesse_principe))
        placer_centre_vitesse(frame_vitesse_fig);
    else
        placer_centre_vitesse(label_vitesse_principe);
}

void App::update_image_principe() {
    // Called from resize handling, where the window's size is already current.
    const Taille t = ajuster_dans_boite(width() - 100, height() - 200, img_ratio);
    // A window too small to leave room for the picture keeps the previous one.
    if (t.largeur <= 0 || t.hauteur <= 0) return;
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: a width of 800 at a ratio of 1.5 gives 1200 pixels,
    // which the ratio set below shows as 800 again. The size already respects img_ratio, so the
    // aspect ratio needs no second adjustment.
    photo_image =
        original_image_principe.get().scaled(int(t.largeur * dpr), int(t.hauteur * dpr),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    photo_image.setDevicePixelRatio(dpr);
    label_vitesse_principe->setPixmap(photo_image);
}
