// Switching between the three screens, and the footer band that tells which
// one is shown.
#include <QFrame>

#include "app/app.h"
#include "widgets/grid_place.h"

namespace {
// Both screens take this one cell, row 0 and column 0, so raise() decides which of them is seen.
const Cellule ecran_entier{0, 0, 1, 1, {}, {}};
}

void App::affichage_analyse_onde_sonore() {
    canvas_deco->set_texte_sonotheque(intitule_signal);
    placer(grille, frame_analyse, ecran_entier);
    frame_analyse->raise();
    ecran_accueil = false;
}

void App::affichage_vitesse_onde_sonore() {
    placer(grille, frame_vitesse, ecran_entier);
    frame_vitesse->raise();
    canvas_deco->set_texte_sonotheque({});
    update_image_principe();
    ecran_vitesse = true;
    ecran_accueil = false;
    // The answer comes when the device round ends, which can take seconds, so the flag is tested
    // again then: a user who has gone back home gets no message.
    tester_micro([this] {
        if (probleme_avec_micro && ecran_vitesse) message_pb_micro();
    });
}

void App::retour_accueil_analyse() {
    arreter_oscilloscope();  // the live view ends with its screen
    update_image_accueil();
    retirer(grille, frame_analyse);
    canvas_deco->set_texte_sonotheque(version_vel_turi);
    ecran_accueil = true;
}

void App::retour_accueil_vitesse() {
    update_image_accueil();
    ecran_vitesse = false;
    ecran_accueil = true;
    retirer(grille, frame_vitesse);
    canvas_deco->set_texte_sonotheque(version_vel_turi);
}

// The analysis screen has no flag of its own; its place in the grid tells.
bool App::est_ecran_analyse() const { return est_place(grille, frame_analyse); }

QString App::texte_sonotheque() const {
    return canvas_deco ? canvas_deco->texte_sonotheque() : QString();
}

void App::on_resize() {
    const int largeur = width();
    const QPixmap image =
        image_deco.scaled(largeur, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The home screen comes first, then the analysis screen; otherwise the text already in the
    // band is kept.
    QString statut = canvas_deco->texte_sonotheque();
    if (ecran_accueil)
        statut = version_vel_turi;
    else if (est_place(grille, frame_analyse))
        statut = intitule_signal;
    // At a width of 1280 the credit line starts at 1280 - 370 = 910.
    canvas_deco->redessiner(image, largeur - FooterBand::recul_credit, statut);
    if (ecran_accueil) update_image_accueil();
    if (ecran_vitesse) update_image_principe();
}
