// The analysis screen: left icon menu, title, graph area and right menu.
#include "app/app.h"
#include "app/home/screen_frames.h"
#include "widgets/grid_place.h"

// Works from the outside in: the shell first, since its frames and grids are the parents and
// layouts of all that follows, then the two side menus, the graph frames, the buttons and last the
// graphs. The button icons are read from App's pixmap members during this call, so these must be
// loaded before it runs.
void App::construire_ecran_analyse() {
    construire_coquille_ecran({frame_analyse, grille_analyse, frame_menu_gauche_analyse,
                               titre_analyse, label_titre_analyse},
                              centre, "analyse", "Analyse d'un signal sonore", couleur_fond);

    // Row 1 is empty and takes the spare height, which keeps the menu packed at the top of the
    // column when the window grows.
    grille_de(frame_menu_gauche_analyse)->setRowStretch(1, 1);
    menu_gauche_analyse = cadre(frame_menu_gauche_analyse, "menu_gauche_analyse", couleur_fond);
    placer(grille_de(frame_menu_gauche_analyse), menu_gauche_analyse,
           {0, 0, 1, 1, {}, Qt::AlignLeft | Qt::AlignTop});

    frame_menu_droite_analyse = cadre(frame_analyse, "frame_menu_droite_analyse", couleur_fond);
    // The minimum width holds the column open while both of its buttons are off the grid; it
    // matches the 52 given to colonnes_egales below.
    frame_menu_droite_analyse->setMinimumSize(52, 30);
    {
        QGridLayout* g = grille_de(frame_menu_droite_analyse);
        g->setRowStretch(1, 1);
        g->setRowStretch(2, 1);
        g->setColumnStretch(0, 1);
    }
    placer(grille_analyse, frame_menu_droite_analyse, {0, 2, 1, 1, {}, {}});

    // The waveform covers rows 1 and 2 of the middle column, with 20 px left free below it.
    frame_analyse_fig1 = cadre(frame_analyse, "frame_analyse_fig1", "white");
    placer(grille_analyse, frame_analyse_fig1, {1, 1, 2, 1, QMargins(0, 0, 0, 20), {}});
    frame_analyse_fig2 = cadre(frame_analyse, "frame_analyse_fig2", "white");
    // Hidden explicitly, since Qt would otherwise show it along with its parent. It has no cell in
    // the grid yet either, so the waveform has the graph area to itself at first.
    frame_analyse_fig2->hide();

    // Menu buttons, in the order they are built; each busy twin right after
    // its button and off the grid until its action runs. A twin without a
    // tooltip or an action is inactive.
    struct Bouton {
        // Pointers to members name a field of App without naming an object, so the table holds no
        // address of a window; the loop below applies them to this one.
        Mes_Boutons* App::*bouton;
        const char* aide;
        QPixmap App::*blanc;
        QPixmap App::*vert;
        // The row alone decides where a button appears, whatever its rank in the table: the
        // spectrum button comes after the one of row 6 and still shows in row 4.
        int ligne;
        void (App::*action)() = nullptr;
        Mes_Boutons* App::*rouge = nullptr;  // the busy twin, if any
        QPixmap App::*icone_rouge = nullptr;
        const char* aide_rouge = nullptr;
        void (App::*action_rouge)() = nullptr;
    };
    // Built once, at the first call, and shared by later ones: it holds only literals and member
    // pointers, nothing that belongs to one window.
    static const Bouton menu[] = {
        {&App::label_retour_accueil, "Retour à l'accueil", &App::fleche_retour_accueil_fonce,
         &App::fleche_retour_accueil_clair, 0, &App::retour_accueil_analyse},
        {&App::btn_ouvrir, "Ouvrir un fichier audio...", &App::icone_dossier_ouvert_blanc,
         &App::icone_dossier_ouvert_vert, 1, &App::ouvrir_fichier_audio, &App::btn_ouvrir_rouge,
         &App::icone_dossier_ouvert_rouge, "Ouvrir un fichier audio..."},
        {&App::btn_micro, "Acquisition d'un signal sonore avec un microphone",
         &App::icone_micro_blanc, &App::icone_micro_vert, 2, &App::enregistrer_avec_micro,
         &App::btn_micro_rouge, &App::icone_micro_rouge,
         "Acquisition d'un signal sonore avec un microphone"},
        {&App::btn_haut_parleur, "Ecouter le signal sonore sélectionné",
         &App::icone_haut_parleur_blanc, &App::icone_haut_parleur_vert, 3, &App::ecouter_signal,
         &App::btn_haut_parleur_rouge, &App::icone_haut_parleur_rouge,
         "Arrêter l'écoute du signal sonore", &App::stop_lecture},
        {&App::btn_enregistrer, "Enregistrer le signal sonore sélectionné...",
         &App::icone_sauvegarder_blanc, &App::icone_sauvegarder_vert, 5,
         &App::sauvegarder_signal_wav, &App::btn_enregistrer_rouge, &App::icone_sauvegarder_rouge},
        {&App::btn_note, "Sélectionner un signal sonore dans la sonothèque...",
         &App::icone_note_blanc, &App::icone_note_vert, 6, &App::toplevel_sonotheque,
         &App::btn_note_rouge, &App::icone_note_rouge},
        // Its command is set with the spectrum graph.
        {&App::btn_spectre, "Afficher/Masquer le spectre en fréquence", &App::icone_spectre_blanc,
         &App::icone_spectre_vert, 4},
        {&App::btn_tableau, "Afficher la fréquence (en Hz) des notes de la gamme tempérée",
         &App::icone_tableau_blanc, &App::icone_tableau_vert, 7, &App::afficher_tableau_frequence,
         &App::btn_tableau_rouge, &App::icone_tableau_rouge,
         "Masquer la fréquence (en Hz) des notes de la gamme tempérée",
         &App::fermer_toplevel_tableau},
        {&App::btn_parametres, "Modifier les paramètres du microphone...",
         &App::icone_parametre_blanc, &App::icone_parametre_vert, 8, &App::toplevel_parametres,
         &App::btn_parametres_rouge, &App::icone_parametre_rouge},
        {&App::btn_oscilloscope, "Oscilloscope en direct", &App::icone_oscilloscope_blanc,
         &App::icone_oscilloscope_vert, 9, &App::oscilloscope_en_direct,
         &App::btn_oscilloscope_rouge, &App::icone_oscilloscope_rouge,
         "Arrêter l'oscilloscope en direct", &App::arreter_oscilloscope},
    };
    // Binds a member function to this window. A null action gives an empty std::function, which
    // can be tested, where a lambda would call through a null member pointer. The pointer is
    // captured by value, as the parameter is gone when the button is pressed.
    const auto commande = [this](void (App::*action)()) -> std::function<void()> {
        if (!action) return {};
        return [this, action] { (this->*action)(); };
    };
    for (const Bouton& b : menu) {
        this->*b.bouton = new Mes_Boutons(menu_gauche_analyse, b.aide, this->*b.blanc,
                                          this->*b.vert, b.ligne, 0, commande(b.action));
        // Entries without a twin stop here, for using a null member pointer below would be
        // undefined behaviour.
        if (!b.rouge) continue;
        // The twin takes the same row and column as its button, so that it covers it once placed;
        // Qt stacks a later sibling above an earlier one. Its two pictures are the same icon, and
        // a missing tooltip is passed as an invalid QVariant, not as an empty text.
        auto* rouge = new Mes_Boutons(
            menu_gauche_analyse, b.aide_rouge ? QVariant(b.aide_rouge) : QVariant(),
            this->*b.icone_rouge, this->*b.icone_rouge, b.ligne, 0, commande(b.action_rouge));
        rouge->retirer_de_grille();
        this->*b.rouge = rouge;
    }

    // Enlarge and reduce share cell (0, 0) of the right menu. Both start off the grid and are
    // given no command here.
    btn_agrandir = new Mes_Boutons(frame_menu_droite_analyse, "Agrandir le spectre en fréquence",
                                   icone_agrandir_blanc, icone_agrandir_vert, 0, 0);
    btn_agrandir->retirer_de_grille();
    btn_reduire = new Mes_Boutons(frame_menu_droite_analyse, "Réduire le spectre en fréquence",
                                  icone_reduire_blanc, icone_reduire_vert, 0, 0);
    btn_reduire->retirer_de_grille();

    colonnes_egales(grille_analyse, frame_menu_gauche_analyse, 52);
    construire_graphiques_analyse();
}
