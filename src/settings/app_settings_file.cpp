// Settings read at start-up.
#include "app/app.h"

void App::lire_fichier_parametres() {
    volume_micro_selectionne = 75;
    freq_echant_defaut = 176400;
}
