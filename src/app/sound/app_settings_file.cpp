// Settings read at start-up from "paramètres.txt": the user's own copy in
// the program's configuration folder when there is one, else the file beside
// the program. Neither is ever written.
#include <QDir>
#include <QStandardPaths>

#include "app/app.h"
#include "settings/settings_file.h"

void App::lire_fichier_parametres() {
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    std::vector<std::filesystem::path> fichiers;
    if (!dossier.isEmpty())
        fichiers.push_back(std::filesystem::path(dossier.toStdU16String()) / settings_file_path());
    fichiers.push_back(settings_file_path());
    const SettingsValues v = load_settings_file(supported_samplerates, fichiers);
    volume_micro_selectionne = v.volume_micro_selectionne;
    freq_echant_defaut = v.freq_echant_defaut;
}
