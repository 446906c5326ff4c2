#include "app/home/home_fit.h"

#include <cstdlib>

AjustementAccueil ajuster_accueil(int largeur, int hauteur, double ratio) {
    AjustementAccueil a;
    // The titles grow both when the window is narrower and wider than 1280 px.
    a.font_factor = static_cast<int>(std::abs(largeur - 1280) * 0.012);
    a.taille_police = 42 + a.font_factor;
    a.largeur_boite = largeur - 330;
    a.hauteur_boite = (hauteur - 360) / 2;
    a.image = ajuster_dans_boite(a.largeur_boite, a.hauteur_boite, ratio);
    return a;
}
