#pragma once
// The main window: it owns every piece of the running program's state, and
// its operations live beside the subsystem they belong to (app_*.cpp files).
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/footer_band.h"
#include "app/logo_title.h"
#include "widgets/mes_boutons.h"

class QFrame;
class QPushButton;

// What the window needs from outside, replaceable in tests.
struct AppServices {
    // Ends the process with this status; by default at once, without
    // stopping or waiting for anything.
    std::function<void(int)> terminer_processus;
};

class App : public QMainWindow {
    Q_OBJECT
public:
    explicit App(AppServices services = {});
    ~App() override;

    // ---- Main window, screens and footer ----
    static std::string center_fenetre_ecran(int largeur_ecran, int hauteur_ecran, int width,
                                            int height, double scale_factor = 1.0);
    void affichage_analyse_onde_sonore();
    void affichage_vitesse_onde_sonore();
    void retour_accueil_analyse();
    void retour_accueil_vitesse();
    void on_resize();
    void update_image_accueil();
    void fermer_application();

    // ---- Dialog conventions ----
    void centrer_toplevel(QWidget* toplevel_a_centrer, int width_toplevel, int height_toplevel);

    // ---- Audio devices and settings ----
    void determiner_frequence_maxi();
    void lire_fichier_parametres();
    void tester_micro();
    void changer_volume_micro(int nouveau_volume);
    void message_pb_micro();

    // ---- Waveform tools ----
    void touche_escape();
    void remove_texte_delta_t();

    // ---- Speed screen ----
    void acquisition();
    void update_image_principe();
    void remove_texte_delta_t_vitesse();

    // ---- State (names as the program's documentation gives them) ----
    QString couleur_fond = "#353535";
    QString couleur_titre_ax1 = "#f4661b";
    int font_factor = 0;
    bool spectre_frequence = false;
    double duration = 5;
    std::vector<double> data = {0.0};
    int frequence_max = 4000;
    std::atomic<bool> is_recording{false};
    int samplerate = 1;
    bool ecran_vitesse = false;
    bool ecran_accueil = true;
    bool probleme_avec_micro = false;
    double duree = 2;
    double latence = 0;
    QString intitule_signal;
    bool tableau_toplevel_window = false;
    int volume_micro_selectionne = 75;
    std::atomic<bool> is_ecouter_signal{false};
    QString version_vel_turi = "Version 3.0";
    QString chemin_ouvrir;
    QString chemin_enregistrer_sous;
    QString titre_ax1 = "Amplitude du signal en fonction du temps";
    QString titre_ax2 = "Spectre en fréquence";
    double scaleFactor = 1.0;

    std::vector<int> supported_samplerates;
    std::vector<QString> str_supported_samplerates;
    int frequence_acquisition = 0;
    int freq_echant_defaut = 0;
    int freq_echant_selectionnee = 0;

    // Pictures, read once; the scaled ones are kept unscaled.
    QPixmap logo, image_deco, image_accueil_vitesse, image_accueil_analyse, image_tableau_frequence,
        original_image_principe, fleche_retour_accueil_fonce, fleche_retour_accueil_clair;
    double img_ratio_accueil = 1;
    double img_ratio = 1;
    QPixmap icone_dossier_ouvert_blanc, icone_dossier_ouvert_vert, icone_dossier_ouvert_rouge,
        icone_micro_blanc, icone_micro_vert, icone_micro_rouge, icone_note_blanc, icone_note_vert,
        icone_note_rouge, icone_parametre_blanc, icone_parametre_vert, icone_parametre_rouge,
        icone_sauvegarder_blanc, icone_sauvegarder_vert, icone_sauvegarder_rouge,
        icone_haut_parleur_blanc, icone_haut_parleur_vert, icone_haut_parleur_rouge,
        icone_agrandir_blanc, icone_agrandir_vert, icone_reduire_blanc, icone_reduire_vert,
        icone_tableau_blanc, icone_tableau_vert, icone_tableau_rouge, icone_spectre_blanc,
        icone_spectre_vert, icone_spectre_actif, icone_principe_blanc, icone_principe_vert;

    // Widgets of the window and the home screen.
    QWidget* centre = nullptr;
    QGridLayout* grille = nullptr;
    QFrame* frame_accueil = nullptr;
    QFrame* frame_accueil_analyse = nullptr;
    QFrame* frame_accueil_vitesse = nullptr;
    LogoTitle* logo_analyse = nullptr;
    LogoTitle* logo_vitesse = nullptr;
    QLabel* image_analyse = nullptr;
    QLabel* image_vitesse = nullptr;
    QPushButton* btn_suite_analyse = nullptr;
    QPushButton* btn_suite_vitesse = nullptr;
    FooterBand* canvas_deco = nullptr;

    // Analysis screen frame and its menus.
    QFrame* frame_analyse = nullptr;
    QGridLayout* grille_analyse = nullptr;
    QFrame* frame_menu_gauche_analyse = nullptr;
    QFrame* menu_gauche_analyse = nullptr;
    QFrame* titre_analyse = nullptr;
    QLabel* label_titre_analyse = nullptr;
    QFrame* frame_menu_droite_analyse = nullptr;
    QFrame* frame_analyse_fig1 = nullptr;
    QFrame* frame_analyse_fig2 = nullptr;
    Mes_Boutons* label_retour_accueil = nullptr;
    Mes_Boutons *btn_ouvrir = nullptr, *btn_ouvrir_rouge = nullptr;
    Mes_Boutons *btn_micro = nullptr, *btn_micro_rouge = nullptr;
    Mes_Boutons *btn_haut_parleur = nullptr, *btn_haut_parleur_rouge = nullptr;
    Mes_Boutons* btn_spectre = nullptr;
    Mes_Boutons *btn_enregistrer = nullptr, *btn_enregistrer_rouge = nullptr;
    Mes_Boutons *btn_note = nullptr, *btn_note_rouge = nullptr;
    Mes_Boutons *btn_tableau = nullptr, *btn_tableau_rouge = nullptr;
    Mes_Boutons *btn_parametres = nullptr, *btn_parametres_rouge = nullptr;
    Mes_Boutons* btn_agrandir = nullptr;
    Mes_Boutons* btn_reduire = nullptr;

    // Speed screen frame and its menu.
    QFrame* frame_vitesse = nullptr;
    QGridLayout* grille_vitesse = nullptr;
    QFrame* frame_menu_gauche_vitesse = nullptr;
    QFrame* frame_haut_menu_gauche_vitesse = nullptr;
    QFrame* frame_bas_menu_gauche_vitesse = nullptr;
    QFrame* titre_vitesse = nullptr;
    QLabel* label_titre_vitesse = nullptr;
    QLabel* label_vitesse_principe = nullptr;
    QPixmap photo_image;
    Mes_Boutons* label_retour_accueil_vitesse = nullptr;
    Mes_Boutons* parametre_vitesse = nullptr;
    Mes_Boutons* btn_parametres_vitesse_rouge = nullptr;

    // The text shown by the footer band on the current screen.
    QString texte_sonotheque() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void lire_images();
    void construire_accueil();
    void construire_ecran_analyse();
    void construire_graphiques_analyse();
    void construire_ecran_vitesse();
    void lier_touches();
    void set_status_text(const QString& texte);

    AppServices services_;
};

// Raised at start-up when a picture of the "images" folder can't be read.
struct ImageIllisible {
    QString chemin;
};
