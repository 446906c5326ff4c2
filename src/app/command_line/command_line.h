#pragma once
// What the command line asks for, read before any window or display exists so
// that --help, --version and mistakes are answered on a bare console.
#include <optional>
#include <string>
#include <vector>

enum class ModeLancement {
    fenetre,  // the window, with an optional sound to open
    analyse,  // --analyse: the analysis without a window
    delai,    // --delai: the delay between the two microphones of a file
    aide,     // --help: the usage, exit 0
    version,  // --version: the version, exit 0
    erreur,   // a mistake: `message` and the usage on stderr, exit 2
};

struct LigneDeCommande {
    ModeLancement mode = ModeLancement::fenetre;
    std::optional<std::string> fichier;   // the sound to open in the window
    std::optional<std::string> captures;  // --captures DOSSIER
    std::string message;                  // what is wrong, for `erreur`
};

// Reads the arguments after the program name. Qt's own options (-platform,
// -style...) are let through to Qt; "--" ends the options.
LigneDeCommande lire_ligne_de_commande(const std::vector<std::string>& arguments);

// The French texts of the usage lines, of --help (which begins with them) and
// of --version.
std::string texte_usage();
std::string texte_aide();
std::string texte_version();
