// Settings read at start-up from "paramètres.txt" (its bytes are read by the
// device task's first round, off the main thread).
#include "app/app.h"
#include "settings/settings_file.h"

void App::lire_fichier_parametres(const std::optional<std::string>& octets) {
    const SettingsValues v = parse_settings_file(octets, supported_samplerates);
    volume_micro_selectionne = v.volume_micro_selectionne;
    freq_echant_defaut = v.freq_echant_defaut;
}
