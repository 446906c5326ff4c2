#pragma once
// How the home screen follows the window's size.
#include "widgets/window_geometry.h"

struct AjustementAccueil {
    int font_factor = 0;
    int taille_police = 42;  // points, of both panel titles
    int largeur_boite = 0;
    int hauteur_boite = 0;
    Taille image;  // size of both home pictures
};

// For a main window of W x H px and home pictures of ratio `ratio`.
AjustementAccueil ajuster_accueil(int largeur, int hauteur, double ratio);
