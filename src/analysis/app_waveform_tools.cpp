// Measuring tools of the waveform graph.
#include "app/app.h"

void App::construire_graphiques_analyse() {}

void App::touche_escape() {
    remove_texte_delta_t();
    remove_texte_delta_t_vitesse();
}

void App::remove_texte_delta_t() {}
