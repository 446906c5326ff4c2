// Settings read at start-up from "paramètres.txt".
#include "app/app.h"
#include "settings/settings_file.h"

void App::lire_fichier_parametres() {
    const SettingsValues v = load_settings_file(supported_samplerates);
    volume_micro_selectionne = v.volume_micro_selectionne;
    freq_echant_defaut = v.freq_echant_defaut;
}
