// The analysis screen: left icon menu, title, graph area and right menu.
#include "app/app.h"
#include "app/home/screen_frames.h"
#include "widgets/grid_place.h"

void App::construire_ecran_analyse() {
    construire_coquille_ecran({frame_analyse, grille_analyse, frame_menu_gauche_analyse,
                               titre_analyse, label_titre_analyse},
                              centre, "analyse", "Analyse d'un signal sonore", couleur_fond);

    grille_de(frame_menu_gauche_analyse)->setRowStretch(1, 1);
    menu_gauche_analyse = cadre(frame_menu_gauche_analyse, "menu_gauche_analyse", couleur_fond);
    placer(grille_de(frame_menu_gauche_analyse), menu_gauche_analyse,
           {0, 0, 1, 1, {}, Qt::AlignLeft | Qt::AlignTop});

    frame_menu_droite_analyse = cadre(frame_analyse, "frame_menu_droite_analyse", couleur_fond);
    frame_menu_droite_analyse->setMinimumSize(52, 30);
    {
        QGridLayout* g = grille_de(frame_menu_droite_analyse);
        g->setRowStretch(1, 1);
        g->setRowStretch(2, 1);
        g->setColumnStretch(0, 1);
    }
    placer(grille_analyse, frame_menu_droite_analyse, {0, 2, 1, 1, {}, {}});

    frame_analyse_fig1 = cadre(frame_analyse, "frame_analyse_fig1", "white");
    placer(grille_analyse, frame_analyse_fig1, {1, 1, 2, 1, QMargins(0, 0, 0, 20), {}});
    frame_analyse_fig2 = cadre(frame_analyse, "frame_analyse_fig2", "white");
    frame_analyse_fig2->hide();

    // Menu buttons, in the order they are built; each busy twin right after
    // its button and off the grid until its action runs.
    QWidget* m = menu_gauche_analyse;
    label_retour_accueil =
        new Mes_Boutons(m, "Retour à l'accueil", fleche_retour_accueil_fonce,
                        fleche_retour_accueil_clair, 0, 0, [this] { retour_accueil_analyse(); });
    btn_ouvrir =
        new Mes_Boutons(m, "Ouvrir un fichier audio...", icone_dossier_ouvert_blanc,
                        icone_dossier_ouvert_vert, 1, 0, [this] { ouvrir_fichier_audio(); });
    btn_ouvrir_rouge = new Mes_Boutons(m, "Ouvrir un fichier audio...", icone_dossier_ouvert_rouge,
                                       icone_dossier_ouvert_rouge, 1, 0);
    btn_ouvrir_rouge->retirer_de_grille();
    btn_micro =
        new Mes_Boutons(m, "Acquisition d'un signal sonore avec un microphone", icone_micro_blanc,
                        icone_micro_vert, 2, 0, [this] { enregistrer_avec_micro(); });
    btn_micro_rouge = new Mes_Boutons(m, "Acquisition d'un signal sonore avec un microphone",
                                      icone_micro_rouge, icone_micro_rouge, 2, 0);
    btn_micro_rouge->retirer_de_grille();
    btn_haut_parleur =
        new Mes_Boutons(m, "Ecouter le signal sonore sélectionné", icone_haut_parleur_blanc,
                        icone_haut_parleur_vert, 3, 0, [this] { ecouter_signal(); });
    btn_haut_parleur_rouge =
        new Mes_Boutons(m, "Arrêter l'écoute du signal sonore", icone_haut_parleur_rouge,
                        icone_haut_parleur_rouge, 3, 0, [this] { stop_lecture(); });
    btn_haut_parleur_rouge->retirer_de_grille();
    btn_enregistrer =
        new Mes_Boutons(m, "Enregistrer le signal sonore sélectionné...", icone_sauvegarder_blanc,
                        icone_sauvegarder_vert, 5, 0, [this] { sauvegarder_signal_wav(); });
    btn_enregistrer_rouge =
        new Mes_Boutons(m, QVariant(), icone_sauvegarder_rouge, icone_sauvegarder_rouge, 5, 0);
    btn_enregistrer_rouge->retirer_de_grille();
    btn_note =
        new Mes_Boutons(m, "Sélectionner un signal sonore dans la sonothèque...", icone_note_blanc,
                        icone_note_vert, 6, 0, [this] { toplevel_sonotheque(); });
    btn_note_rouge = new Mes_Boutons(m, QVariant(), icone_note_rouge, icone_note_rouge, 6, 0);
    btn_note_rouge->retirer_de_grille();
    btn_spectre = new Mes_Boutons(m, "Afficher/Masquer le spectre en fréquence",
                                  icone_spectre_blanc, icone_spectre_vert, 4, 0);
    btn_tableau = new Mes_Boutons(m, "Afficher la fréquence (en Hz) des notes de la gamme tempérée",
                                  icone_tableau_blanc, icone_tableau_vert, 7, 0,
                                  [this] { afficher_tableau_frequence(); });
    btn_tableau_rouge = new Mes_Boutons(
        m, "Masquer la fréquence (en Hz) des notes de la gamme tempérée", icone_tableau_rouge,
        icone_tableau_rouge, 7, 0, [this] { fermer_toplevel_tableau(); });
    btn_tableau_rouge->retirer_de_grille();
    btn_parametres =
        new Mes_Boutons(m, "Modifier les paramètres du microphone...", icone_parametre_blanc,
                        icone_parametre_vert, 8, 0, [this] { toplevel_parametres(); });
    btn_parametres_rouge =
        new Mes_Boutons(m, QVariant(), icone_parametre_rouge, icone_parametre_rouge, 8, 0);
    btn_parametres_rouge->retirer_de_grille();

    btn_agrandir = new Mes_Boutons(frame_menu_droite_analyse, "Agrandir le spectre en fréquence",
                                   icone_agrandir_blanc, icone_agrandir_vert, 0, 0);
    btn_agrandir->retirer_de_grille();
    btn_reduire = new Mes_Boutons(frame_menu_droite_analyse, "Réduire le spectre en fréquence",
                                  icone_reduire_blanc, icone_reduire_vert, 0, 0);
    btn_reduire->retirer_de_grille();

    colonnes_egales(grille_analyse, frame_menu_gauche_analyse, 52);
    construire_graphiques_analyse();
}
