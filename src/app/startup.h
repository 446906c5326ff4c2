#pragma once
// Start-up steps that come before and around the main window.
#include <QStringList>
#include <optional>

class App;

// Runs the modes that need no window (command-line analysis); returns their
// exit status, or nothing when the window must be started.
std::optional<int> lancer_sans_fenetre(int argc, char** argv);

// Keeps the libraries' own warnings off the console.
void taire_avertissements();

// Calibri resolves to its metric twin Carlito where it is not installed, and
// fonts shipped in the data folder are registered.
void preparer_polices();

// `vel_turi FILE` opens FILE on the analysis screen; a relative FILE is taken
// from `dossier_lancement`, the working directory the program was started in.
void ouvrir_depuis_ligne_de_commande(App& app, const QStringList& arguments,
                                     const QString& dossier_lancement);
