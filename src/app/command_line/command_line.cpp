/*
 * Sorts the program's arguments into a launch mode with its file, folder or error message, and
 * holds the usage, help and version texts. The two commands without a window are recognised first,
 * wherever their option stands, and their arguments are left for them to check. Otherwise one pass
 * from left to right stores the file and the captures folder, and stops at the first mistake, help
 * or version request. Qt's options are skipped but not stored. Nothing is printed here: the caller
 * gets a value or a string.
 */
#include "app/command_line/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#ifndef VEL_TURI_VERSION
// A fallback for a build that sets no version. It must be a string literal, because texte_version
// joins it to the literals around it at compile time.
#define VEL_TURI_VERSION "3.0"
#endif

namespace {

// Qt's options, which QApplication takes out of the arguments itself.
constexpr std::array<std::string_view, 11> kOptionsQtAvecValeur = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
    "-display"};
// These take no value, so the argument after them is read as usual.
constexpr std::array<std::string_view, 5> kOptionsQtSeules = {"-reverse", "-widgetcount", "-nograb",
                                                              "-dograb", "-sync"};

// N is deduced, so the two lists of different lengths share one search.
template <std::size_t N>
bool parmi(const std::array<std::string_view, N>& liste, std::string_view a) {
    return std::find(liste.begin(), liste.end(), a) != liste.end();
}

// "-style=fusion" is Qt's other spelling of "-style fusion".
bool option_qt_avec_egal(std::string_view a) {
    // In "-style=fusion" the sign is at index 6 and the part before it, "-style", is in the list.
    // Options that take no value are not accepted this way: "-sync=1" ends as an unknown option.
    const std::size_t egal = a.find('=');
    return egal != std::string_view::npos && parmi(kOptionsQtAvecValeur, a.substr(0, egal));
}

LigneDeCommande erreur(std::string message) {
    LigneDeCommande l;
    l.mode = ModeLancement::erreur;
    l.message = std::move(message);
    return l;
}

LigneDeCommande mode_seul(ModeLancement mode) {
    LigneDeCommande l;
    l.mode = mode;
    return l;
}

}  // namespace

LigneDeCommande lire_ligne_de_commande(const std::vector<std::string>& arguments) {
    // The analysis checks its own arguments and keeps its own usage line.
    if (std::find(arguments.begin(), arguments.end(), "--analyse") != arguments.end())
        return mode_seul(ModeLancement::analyse);
    // Tested second, so --analyse wins when both are present.
    if (std::find(arguments.begin(), arguments.end(), "--delai") != arguments.end())
        return mode_seul(ModeLancement::delai);

    LigneDeCommande l;
    bool fin_des_options = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A lone "-", an empty argument and whatever follows "--" count as file names. This is how
        // a sound whose name begins with a dash can be opened.
        const bool option = !fin_des_options && a.size() > 1 && a[0] == '-';
        if (!option) {
            if (l.fichier) return erreur("un seul fichier peut être ouvert à la fois");
            l.fichier = a;
        } else if (a == "--") {
            // The mark itself is dropped; a second "--" would be taken as the file name.
            fin_des_options = true;
        } else if (a == "--help" || a == "-h") {
            // Returning at once leaves later arguments unchecked, while an earlier mistake has
            // already won: "--help --abc" shows the help, "--abc --help" reports an error.
            return mode_seul(ModeLancement::aide);
        } else if (a == "--version") {
            return mode_seul(ModeLancement::version);
        } else if (a == "--captures") {
            // An empty folder name is refused like a missing one. If the option is repeated, the
            // last folder is kept.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return erreur("l'option « --captures » demande un dossier");
            l.captures = arguments[++i];
        } else if (parmi(kOptionsQtAvecValeur, a)) {
            if (i + 1 >= arguments.size())
                return erreur("l'option « " + a + " » demande une valeur");
            // Skips the value, so that "offscreen" in "-platform offscreen" is not taken for the
            // sound to open. Only its presence is checked, and an empty one passes.
            ++i;
        } else if (!parmi(kOptionsQtSeules, a) && !option_qt_avec_egal(a)) {
            return erreur("option inconnue « " + a + " »");
        }
    }
    // The mode is still the default, fenetre, whether or not a file was given.
    return l;
}

// The lines for --analyse and --delai repeat the usage strings that those commands print
// themselves, so a new option must be added in both places.
std::string texte_usage() {
    return "Usage : vel_turi [FICHIER]\n"
           "        vel_turi --analyse FICHIER [--csv SORTIE.csv] [--autoriser-gros-son]\n"
           "        vel_turi --delai FICHIER\n"
           "        vel_turi --help | --version\n";
}

// The 4 Go limit is written out in this text, whereas the message of --analyse takes it from
// kLargeSoundBytes; the two must change together. The same holds for the exit codes that the
// commands return.
std::string texte_aide() {
    return texte_usage() +
           "\n"
           "Vel_turi : enregistrer, observer et mesurer des sons en classe.\n"
           "\n"
           "Sans argument, ouvre la fenêtre de Vel_turi sur l'écran d'accueil. Avec\n"
           "FICHIER (WAV, FLAC, Ogg, Opus, MP3, AIFF...), l'ouvre sur l'écran d'analyse.\n"
           "\n"
           "Options :\n"
           "  --analyse FICHIER   lit FICHIER sans ouvrir de fenêtre et affiche sa\n"
           "                      fréquence d'échantillonnage, sa durée et la fréquence\n"
           "                      du pic de son spectre\n"
           "  --csv SORTIE.csv    avec --analyse, écrit aussi tout le spectre\n"
           "  --autoriser-gros-son\n"
           "                      avec --analyse, lit aussi un son qui demande plus de\n"
           "                      4 Go de mémoire (la fenêtre pose la question) ; un\n"
           "                      son ne prend jamais plus de la moitié de la mémoire\n"
           "                      de l'ordinateur\n"
           "  --delai FICHIER     lit l'enregistrement stéréo FICHIER (un micro sur\n"
           "                      chaque voie) sans ouvrir de fenêtre et affiche les\n"
           "                      arrivées du claquement sur les deux micros et le\n"
           "                      délai Δt entre elles, comme le bouton qui propose\n"
           "                      la sélection sur l'écran de mesure de la vitesse\n"
           "  --captures DOSSIER  enregistre des images des trois écrans dans DOSSIER,\n"
           "                      puis quitte\n"
           "  -h, --help          affiche cette aide et quitte\n"
           "  --version           affiche la version et quitte\n"
           "\n"
           "Codes de retour : 0 si tout va bien, 1 si un fichier ne peut être lu ou\n"
           "écrit (ou, avec --delai, s'il n'est pas stéréo ou si le claquement n'y est\n"
           "pas entendu par les deux micros), 2 si les arguments sont incorrects.\n"
           "\n"
           "Les images, « paramètres.txt » et la sonothèque sont lus dans le dossier\n"
           "courant s'il contient le dossier « images », sinon à côté du programme,\n"
           "sinon dans share/vel_turi à côté du dossier du programme\n"
           "(/usr/share/vel_turi pour le paquet). Vel_turi n'écrit rien dans ces\n"
           "dossiers.\n";
}

std::string texte_version() {
    return "Vel_turi " VEL_TURI_VERSION
           "\n"
           "Licence GPL-3.0 ou ultérieure : <https://www.gnu.org/licenses/gpl-3.0.html>\n"
           "Ceci est un logiciel libre : vous pouvez le modifier et le redistribuer.\n"
           "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n";
}
