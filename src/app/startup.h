#pragma once
// Start-up steps that come before and around the main window.
#include <QString>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line/command_line.h"

class App;
class QTranslator;

// Runs what needs no window (help, version, command-line analysis, a mistake
// on the command line); returns its exit status, or nothing when the window
// must be started.
std::optional<int> lancer_sans_fenetre(const LigneDeCommande& ligne,
                                       const std::vector<std::string>& arguments, std::ostream& out,
                                       std::ostream& err);

// Keeps the libraries' own warnings off the console.
void taire_avertissements();

// Makes Qt speak French whatever the system's language, before the application
// object exists: Qt's dialogs write sizes and dates by the system's locale,
// which Qt reads from the environment when it starts, and file types by the
// default locale.
void parler_francais();

// Installs Qt's own French translations (the file dialogs' and message boxes'
// buttons and labels) when they are found: beside the program in
// "translations", or where Qt keeps them. Returns the translator installed, or
// null when none was found; the program runs in any case.
QTranslator* charger_traductions_qt();

// Calibri resolves to its metric twin Carlito where it is not installed, and
// fonts shipped in the data folder are registered.
void preparer_polices();

// `vel_turi FILE` opens FILE on the analysis screen (App reads it while its
// window is built): its absolute path, a relative FILE taken from
// `dossier_lancement`, the working directory the program was started in.
QString chemin_ligne_de_commande(const QString& fichier, const QString& dossier_lancement);
