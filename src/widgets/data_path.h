#pragma once
// Data files are named as the program writes them, with backslashes or
// slashes ("images\logo.png", "images/deco.png"): both are separators here.
#include <QString>

QString chemin_donnees(const QString& chemin);

// When the working directory holds no "images" folder (the program was
// started from elsewhere), changes to the installed data folder: beside the
// executable, or the install prefix's share folder. Returns the folder used.
QString aller_au_dossier_donnees(const QString& dossier_executable);
