#pragma once
// Start-up steps that come before and around the main window.
#include <QStringList>
#include <optional>

class App;
class QTranslator;

// Runs the modes that need no window (command-line analysis); returns their
// exit status, or nothing when the window must be started.
std::optional<int> lancer_sans_fenetre(int argc, char** argv);

// Keeps the libraries' own warnings off the console.
void taire_avertissements();

// Installs Qt's own French translations (the file dialogs' and message boxes'
// buttons and labels) when they are found: beside the program in
// "translations", or where Qt keeps them. Returns the translator installed, or
// null when none was found; the program runs in any case.
QTranslator* charger_traductions_qt();

// Calibri resolves to its metric twin Carlito where it is not installed, and
// fonts shipped in the data folder are registered.
void preparer_polices();

// `vel_turi FILE` opens FILE on the analysis screen; a relative FILE is taken
// from `dossier_lancement`, the working directory the program was started in.
void ouvrir_depuis_ligne_de_commande(App& app, const QStringList& arguments,
                                     const QString& dossier_lancement);
