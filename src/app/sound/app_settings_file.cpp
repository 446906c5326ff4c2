// Settings read at start-up from "paramètres.txt": the user's own copy in
// the program's configuration folder when there is one, else the file beside
// the program. Neither is ever written; their bytes are read by the device
// task's first round, off the main thread.
#include <QStandardPaths>

#include "app/app.h"
#include "settings/settings_file.h"

std::vector<std::filesystem::path> App::fichiers_parametres() {
    std::vector<std::filesystem::path> fichiers;
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!dossier.isEmpty())
        fichiers.push_back(std::filesystem::path(dossier.toStdU16String()) / settings_file_path());
    fichiers.push_back(settings_file_path());
    return fichiers;
}

void App::lire_fichier_parametres(const std::optional<std::string>& octets) {
    const SettingsValues v = parse_settings_file(octets, supported_samplerates);
    volume_micro_selectionne = v.volume_micro_selectionne;
    freq_echant_defaut = v.freq_echant_defaut;
}
