#pragma once
// The program's open and save dialogs: Qt's own dialog (in French once Qt's
// translations are loaded), large enough to show names, sizes, types and
// dates whole, starting in an existing folder with an empty file name.
#include <QString>

class QWidget;

// The user's "Documents" folder when it exists, else the home folder.
QString dossier_de_depart();

// `dossier` when it is an existing folder, else dossier_de_depart().
QString dossier_existant_ou_depart(const QString& dossier);

// Size of a file dialog on a screen whose available area is largeur x hauteur:
// 1100 x 680 where it fits, less on small screens.
struct TailleDialogue {
    int largeur = 0;
    int hauteur = 0;
};
TailleDialogue taille_dialogue_fichiers(int largeur_disponible, int hauteur_disponible);

// `filtres` are joined by ";;" as QFileDialog takes them. Empty when cancelled.
QString choisir_fichier_a_ouvrir(QWidget* parent, const QString& titre, const QString& dossier,
                                 const QString& filtres);
// `suffixe` (without dot) is added to a name typed without extension;
// `filtre_choisi`, when given, selects a filter first and receives the one chosen.
QString choisir_fichier_a_enregistrer(QWidget* parent, const QString& titre, const QString& dossier,
                                      const QString& filtres, const QString& suffixe = QString(),
                                      QString* filtre_choisi = nullptr);
