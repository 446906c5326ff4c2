/*
 * Computes window sizes and positions from plain numbers. Two functions write geometry texts for a
 * window centred on a screen or on another window, one reads such a text back, and two fit sizes
 * to the room there is. They share no state.
 */
#include "widgets/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

std::string geometrie_centree_ecran(int largeur_ecran, int hauteur_ecran, int largeur, int hauteur,
                                    double scale) {
    // A width of 800 on a screen of 1920 at scale 1.25 gives (960 - 400) * 1.25 = 700.
    const int x = static_cast<int>((largeur_ecran / 2.0 - largeur / 2.0) * scale);
    const int y = static_cast<int>((hauteur_ecran / 2.0 - hauteur / 2.0) * scale);
    return std::to_string(largeur) + "x" + std::to_string(hauteur) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

std::string geometrie_centree_fenetre(int x, int y, int largeur_fenetre, int hauteur_fenetre,
                                      int largeur, int hauteur, double scale) {
    // The size is scaled for centring but written unscaled in the text. A dialog wider than the
    // window gets a negative offset: (400 - 501) / 2 = -50.5 becomes -51.
    const int dx = static_cast<int>(std::floor((largeur_fenetre - largeur * scale) / 2.0));
    const int dy = static_cast<int>(std::floor((hauteur_fenetre - hauteur * scale) / 2.0));
    char texte[96];
    std::snprintf(texte, sizeof texte, "%dx%d%+d%+d", largeur, hauteur, x + dx, y + dy);
    return texte;
}

bool lire_geometrie(const std::string& texte, Geometrie& g) {
    static const std::regex forme(R"((\d+)x(\d+)([+-]\d+)([+-]\d+))");
    std::smatch m;
    // The whole text must match; otherwise `g` is left untouched.
    if (!std::regex_match(texte, m, forme)) return false;
    g.largeur = std::stoi(m[1]);
    g.hauteur = std::stoi(m[2]);
    g.x = std::stoi(m[3]);
    g.y = std::stoi(m[4]);
    return true;
}

Taille ajuster_dans_boite(int largeur_boite, int hauteur_boite, double ratio) {
    Taille t;
    // A box wider than the ratio is limited by its height: 800 x 400 at 1.5 gives 600 x 400, while
    // 400 x 400 gives 400 x 266.
    if (hauteur_boite > 0 && static_cast<double>(largeur_boite) / hauteur_boite > ratio) {
        t.hauteur = hauteur_boite;
        t.largeur = static_cast<int>(t.hauteur * ratio);
    } else {
        t.largeur = largeur_boite;
        t.hauteur = static_cast<int>(t.largeur / ratio);
    }
    return t;
}

// With 1366 x 728 available and a frame of 10 x 30 the result is 1024 x 698.
Taille taille_minimale_fenetre(int largeur_disponible, int hauteur_disponible, int largeur_cadre,
                               int hauteur_cadre) {
    // Some size is kept whatever the screen claims, so that the window stays usable.
    return {std::clamp(largeur_disponible - largeur_cadre, 320, 1024),
            std::clamp(hauteur_disponible - hauteur_cadre, 240, 768)};
}
