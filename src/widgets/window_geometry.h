#pragma once
// Window placement arithmetic, free of any widget so it can be checked alone.
#include <string>

// "{w}x{h}+{x}+{y}" for a window of w x h centred on a screen; offsets are
// scaled by `scale` and truncated toward zero.
std::string geometrie_centree_ecran(int largeur_ecran, int hauteur_ecran, int largeur, int hauteur,
                                    double scale = 1.0);

// "%dx%d%+d%+d" for a dialog of w x h centred on the main window at (x, y)
// of size W x H; offsets are rounded down, also when negative.
std::string geometrie_centree_fenetre(int x, int y, int largeur_fenetre, int hauteur_fenetre,
                                      int largeur, int hauteur, double scale);

struct Geometrie {
    int largeur = 0;
    int hauteur = 0;
    int x = 0;
    int y = 0;
};

// Parses "WxH+X+Y" (signs on both offsets); false on anything else.
bool lire_geometrie(const std::string& texte, Geometrie& resultat);

// A width and a height, in pixels.
// A width and a height, in pixels.
struct Taille {
    int largeur = 0;
    int hauteur = 0;
};

// The largest size of ratio `ratio` (width / height) that fits the box,
// each side truncated to a whole pixel.
Taille ajuster_dans_boite(int largeur_boite, int hauteur_boite, double ratio);

// Smallest size of the main window: 1024 x 768, less where the screen's
// available area (less the window manager's frame around the window) is
// smaller, so that the whole window with its title bar fits on the screen.
Taille taille_minimale_fenetre(int largeur_disponible, int hauteur_disponible, int largeur_cadre,
                               int hauteur_cadre);
