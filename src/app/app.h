#pragma once
// The main window: it owns every piece of the running program's state, and
// its operations live beside the subsystem they belong to (app_*.cpp files).
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/signal_conditioning.h"
#include "analysis/sound_library.h"
#include "app/home/footer_band.h"
#include "app/home/logo_title.h"
#include "app/task_runner.h"
#include "audio/mono_recorder.h"
#include "audio/sound_file.h"
#include "widgets/lazy_pixmap.h"
#include "widgets/mes_boutons.h"

class QSpinBox;
class QCPAbstractItem;
class QCPAxisRect;
class QColorDialog;
class QComboBox;
class QLineEdit;
class QListWidget;
class Fenetre_dialogue;
class FenetreMesures;
struct MesuresSession;
class VolumeSlider;
class Tooltip;
class QCustomPlot;
class QFrame;
class QPushButton;
class NavigationToolbar;
class RoundedTextItem;
class SpanSelector;
class WaveformPlottable;
class CursorOverlay;
class QTimer;
class QProgressDialog;
class DeltaTLabel;
class SpectrumTasks;
class LiveView;
struct SpectrumResult;
struct PlotMouseEvent;

class AudioDevice;
struct ProbedRates;
class MinMaxSummary;
class MessageBox;

// A sound conditioned and summarised for drawing: the work that takes long on
// a long sound, done wherever the samples come from.
struct SonPrepare {
    ConditioningResult conditionnement;
    std::shared_ptr<const MinMaxSummary> resume;
};
// Conditions `samples` in place, then summarises them. Any thread.
SonPrepare preparer_son(const std::shared_ptr<std::vector<double>>& samples, int samplerate);

// What the window needs from outside, replaceable in tests.
struct AppServices {
    // Ends the process with this status; by default at once, without
    // stopping or waiting for anything.
    std::function<void(int)> terminer_processus;
    // The sound device; by default PortAudio's.
    std::shared_ptr<AudioDevice> audio;
    // Sets the system's microphone recording level, in percent.
    std::function<bool(int)> regler_niveau_micro;
    // File dialogs: (parent, title, folder, filters) -> chosen path or empty.
    using ChoixFichier =
        std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    ChoixFichier choisir_fichier_a_ouvrir;
    ChoixFichier choisir_fichier_a_enregistrer;
    // How long a spectrum computation runs before the graph shows it is busy.
    std::chrono::milliseconds delai_signe_calcul_spectre{500};
    // Reads an audio file (on a thread of its own); by default read_sound_file.
    std::function<SoundFileData(const std::string&, const ReadProgress&)> lire_fichier_son;
    // Writes samples as a 16-bit WAV file (on a thread of its own), true when
    // the file is whole; by default write_wav_16.
    std::function<bool(const std::string&, std::span<const double>, int)> ecrire_fichier_wav;
    // How microphone recordings are taken (stall delay, ...).
    RecorderOptions options_enregistrement;
};

class App : public QMainWindow {
    Q_OBJECT
    friend class LiveView;

public:
    // `fichier_initial`, an absolute path (or empty): a sound whose reading
    // starts on the loading task before the window is built, beside it;
    // suivre_lecture_initiale() then shows it on the analysis screen.
    explicit App(AppServices services = {}, const QString& fichier_initial = {});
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

    // ---- Frequency spectrum ----
    void afficher_spectre_frequence();
    void calculer_spectre_frequence();
    void agrandir_spectre_frequence();
    void reduire_spectre_frequence();
    void on_mouse_move_frequence(const PlotMouseEvent& event);
    void efface_annotation_frequence();
    // Blocks until the spectrum asked last is drawn (tests, benchmarks).
    void attendre_spectre();
    std::uint64_t generation_spectre_demandee() const;
    std::uint64_t generation_spectre_dessinee() const { return generation_spectre_affichee_; }

    // ---- Dialog conventions ----
    void centrer_toplevel(QWidget* toplevel_a_centrer, int width_toplevel, int height_toplevel);
    // A new dialog over the window, made up and centred the program's way,
    // with an empty grid (see nouveau_dialogue); `fermer` is its close operation.
    Fenetre_dialogue* ouvrir_dialogue(const QString& nom, int largeur, int hauteur, bool modal,
                                      std::function<void()> fermer);

    // ---- Audio devices and settings ----
    // Starts the round of the device task that asks which rates the device
    // accepts, reads the settings file (lire_fichier_parametres) and sets the
    // microphone's level; the fallback rate stands until it ends.
    void determiner_frequence_maxi();
    // Takes the settings from the settings file's bytes, read by that round.
    void lire_fichier_parametres(const std::optional<std::string>& octets);
    // Where that round looks for the settings file, the first found counting:
    // the user's own copy, then the one beside the program.
    static std::vector<std::filesystem::path> fichiers_parametres();
    // Both ask the devices anew, which a device that hangs can make last
    // seconds: they run as a task, and `suite` runs on the main thread once
    // `probleme_avec_micro` and `latence` hold the result.
    void tester_micro(std::function<void()> suite = {});
    void changer_volume_micro(int nouveau_volume);
    void message_pb_micro();

    // ---- Signal and waveform ----
    void ouvrir_fichier_audio();
    // Starts reading the file as a task and returns at once; the sound is
    // drawn, or the failure told, when the task ends, and then `fin` runs.
    // False, and nothing started, for an empty name or while the guarded
    // commands are blocked.
    bool lire_fichier_audio(const QString& filename, std::function<void()> fin = {});
    // Conditions `data` here, then draws it as dessiner_son does.
    void maj_graphique_onde_sonore();
    // Draws `data`, conditioned and summarised beforehand (off this thread for
    // long sounds), and refreshes what depends on it.
    void dessiner_son(const SonPrepare& son);
    // Opens `chemin` as the open button does after its dialog (also for a
    // file given on the command line or dropped on the window); the open
    // button's busy twin, laid by the caller, goes when the reading ends.
    // False when no reading started (the caller takes the twin off then).
    bool ouvrir_chemin(const QString& chemin);
    // Once the window is built: the analysis screen, the open button's busy
    // twin and the loading window for the reading the constructor started.
    // False when there is none (an empty name, or it could not start).
    bool suivre_lecture_initiale();
    // Number of samples of the Signal; 1 or less means no sound.
    std::int64_t nombre_echantillons() const { return data ? std::int64_t(data->size()) : 0; }

    // ---- Microphone recording ----
    void enregistrer_avec_micro();
    // The recording worker: from the opening of the stream to its end.
    // Runs on the worker: it reaches the window only through the task's
    // post and run_on_main, and owns the rest (so does every worker below).
    void enregistrement_un_micro(const TaskRunner::Context& tache,
                                 std::shared_ptr<AudioDevice> audio, RecorderOptions options,
                                 int rate);
    // Stops the stream and makes what it recorded the Signal: all of it, or
    // what came before a fault. `garde_annoncee` is what the user was told
    // at a fault (kept or not); nothing when the stop was asked, and a fault
    // found only then is told.
    // Static, as it runs on after the window's end when that abandons the task:
    // `fenetre` is reached only through what the task hands to the main thread.
    static void stop_recording(App* fenetre, const TaskRunner::Context& tache,
                               MonoRecorder& enregistreur, int rate,
                               std::optional<bool> garde_annoncee);

    // ---- Playback and WAV export ----
    // True while a playback runs or a file loads: the guarded commands (open,
    // microphone, save, spectrum, ...) then do nothing.
    bool commandes_bloquees() const {
        return is_ecouter_signal || tache_chargement_->busy() || vue_directe_active();
    }
    void ecouter_signal();
    void thread_ecouter_signal_audio(const TaskRunner::Context& tache,
                                     std::shared_ptr<AudioDevice> audio,
                                     std::shared_ptr<const std::vector<double>> samples,
                                     std::int64_t premier, std::int64_t nombre, int rate);
    void stop_lecture();
    void sauvegarder_signal_wav();
    // Processes events until the playback, recording, device and loading
    // tasks have ended (tests).
    void attendre_travaux();
    // The tasks of the recording and the playback (tests reach their pauses).
    TaskRunner& tache_un_micro() { return *tache_un_micro_; }
    TaskRunner& tache_lecture() { return *tache_lecture_; }

    // ---- The microphone live (analysis/live_view.h) ----
    void oscilloscope_en_direct();
    void arreter_oscilloscope();  // keeps the last seconds as the Signal
    bool vue_directe_active() const;  // from the press until the device is closed
    bool graphes_en_direct() const;   // the graphs show the live view
    LiveView* vue_directe() const { return vue_directe_.get(); }

    // ---- Sound library ----
    void toplevel_sonotheque();
    void selection_sonotheque();
    void fermer_toplevel_sonotheque();

    // ---- Analysis settings dialog ----
    void toplevel_parametres();
    void choix_couleur(QPushButton* ref_bouton);
    void slider_event(int value);
    void selection_parametres();
    void fermer_toplevel_parametres();

    // ---- Tempered-scale table window ----
    void afficher_tableau_frequence();
    void toplevel_tableau_frequence();
    void fermer_toplevel_tableau();

    // ---- Waveform tools ----
    void on_xlim_changed();
    bool is_zoom_active() const;
    void on_mouse_press_fig1(const PlotMouseEvent& event);
    void on_mouse_motion_fig1(const PlotMouseEvent& event);
    void on_mouse_release_fig1(const PlotMouseEvent& event);
    void onmove(double t_min, double t_max);
    void onselect(double t_min, double t_max);
    void remove_texte_delta_t();
    void supprime_etiquette_delta_t(const PlotMouseEvent& event);
    void touche_escape();

    // ---- Two-microphone acquisition ----
    void acquisition();
    void acquisition_deux_micros(const TaskRunner::Context& tache,
                                 std::shared_ptr<AudioDevice> audio);
    // Runs on the acquisition's worker; false when the window went meanwhile.
    bool decompte(int num_of_secs, const TaskRunner::Context& tache);
    void creation_toplevel_decompte();
    // True from a space press that starts an acquisition until its end
    // reaches the main thread; space does nothing meanwhile.
    bool acquisition_en_cours() const { return thread_enregistrement->busy(); }
    // A finished recording, ready to draw (speed/app_speed_traces.h), and its
    // drawing on the main thread: the new acquisition becomes the current one.
    struct TracesVitesse;
    void dessiner_acquisition(const TracesVitesse& traces);
    // The worker of the acquisitions (its pauses are replaceable in tests).
    TaskRunner* thread_enregistrement = nullptr;

    // ---- Speed screen view and delay measurement ----
    void update_image_principe();
    void affichage_principe();
    void amplitude_micro2();
    void maj_graphique();
    void onmove_vitesse(double t_min_vitesse, double t_max_vitesse);
    void onselect_vitesse(double t_min_vitesse, double t_max_vitesse);
    void supprime_etiquette_delta_t_vitesse(const PlotMouseEvent& event);
    void remove_texte_delta_t_vitesse();
    void toplevel_parametres_vitesse();
    void slider_event_vitesse(int value);
    void selection_parametres_vitesse();
    void fermer_toplevel_parametres_vitesse();
    // Places span_vitesse from the earlier arrival of the clap to the later
    // one, as a drag would; a message when no clear clap is found.
    void proposer_selection_vitesse();

    // ---- Table of measurements of the speed screen ----
    void toplevel_mesures_vitesse();
    void fermer_toplevel_mesures_vitesse();
    // The Δt of the span shown on the speed graph, in seconds as its label
    // shows it; nothing without a span.
    std::optional<double> delta_t_selection_vitesse() const;

    // ---- State (names as the program's documentation gives them) ----
    QString couleur_fond = "#353535";
    QString couleur_titre_ax1 = "#f4661b";
    int font_factor = 0;
    bool spectre_frequence = false;
    double duration = 5;
    // Samples of the Signal; shared with its graph and with spectrum computations,
    // never changed once drawn (a new sound is a new array). Time i / samplerate.
    std::shared_ptr<std::vector<double>> data = std::make_shared<std::vector<double>>(1, 0.0);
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

    // Pictures, read once; the scaled ones are kept unscaled. Those of the
    // home screen, the speed screen and the table are read when first drawn.
    QPixmap logo, image_deco, fleche_retour_accueil_fonce, fleche_retour_accueil_clair;
    LazyPixmap image_accueil_vitesse, image_accueil_analyse, image_tableau_frequence,
        original_image_principe;
    double img_ratio_accueil = 1;
    double img_ratio = 1;
    QPixmap icone_dossier_ouvert_blanc, icone_dossier_ouvert_vert, icone_dossier_ouvert_rouge,
        icone_micro_blanc, icone_micro_vert, icone_micro_rouge, icone_note_blanc, icone_note_vert,
        icone_note_rouge, icone_parametre_blanc, icone_parametre_vert, icone_parametre_rouge,
        icone_sauvegarder_blanc, icone_sauvegarder_vert, icone_sauvegarder_rouge,
        icone_haut_parleur_blanc, icone_haut_parleur_vert, icone_haut_parleur_rouge,
        icone_agrandir_blanc, icone_agrandir_vert, icone_reduire_blanc, icone_reduire_vert,
        icone_tableau_blanc, icone_tableau_vert, icone_tableau_rouge, icone_spectre_blanc,
        icone_spectre_vert, icone_spectre_actif, icone_principe_blanc, icone_principe_vert,
        icone_oscilloscope_blanc, icone_oscilloscope_vert, icone_oscilloscope_rouge;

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
    Mes_Boutons *btn_oscilloscope = nullptr, *btn_oscilloscope_rouge = nullptr;

    // Waveform graph and its tools.
    QCustomPlot* fig1 = nullptr;  // its drawing surface is canvas_graphique_fig1
    QCustomPlot* canvas_graphique_fig1 = nullptr;
    QCPAxisRect* ax1 = nullptr;
    WaveformPlottable* signal_onde = nullptr;
    NavigationToolbar* toolbar_fig1 = nullptr;
    QLabel* coord_label = nullptr;
    QLabel* text_duree_selection = nullptr;
    SpanSelector* span_ax1 = nullptr;
    DeltaTLabel* texte_dt = nullptr;  // the Δt label of the selection
    std::optional<double> x_start;

    // Spectrum graph and its tools.
    QCustomPlot* fig2 = nullptr;
    QCustomPlot* canvas_graphique_fig2 = nullptr;
    QCPAxisRect* ax2 = nullptr;
    WaveformPlottable* signal_spectre = nullptr;
    NavigationToolbar* toolbar_fig2 = nullptr;
    CursorOverlay* cursor_ax2 = nullptr;
    QPointer<RoundedTextItem> annotation_frequence;
    // "Calcul du spectre…" while a computation lasts; null otherwise.
    QPointer<RoundedTextItem> signe_calcul_spectre;
    // Why the graph shows no curve (the visible part too long for the
    // memory); null otherwise.
    QPointer<RoundedTextItem> message_spectre;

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
    Mes_Boutons* btn_principe = nullptr;
    Mes_Boutons* btn_proposer_selection = nullptr;
    QPixmap icone_proposer_blanc, icone_proposer_vert;
    Mes_Boutons* btn_mesures_vitesse = nullptr;
    QPixmap icone_mesures_blanc, icone_mesures_vert;
    // The table of measurements, while open.
    QPointer<FenetreMesures> mesures_toplevel;

    // The countdown window.
    QWidget* fenetre_decompte = nullptr;
    QFrame* frame_border_color = nullptr;
    QLabel* message_decompte = nullptr;

    // The speed graph and its tools.
    QFrame* frame_vitesse_fig = nullptr;
    QCustomPlot* fig_vitesse = nullptr;  // its drawing surface is canvas_graphique_fig_vitesse
    QCustomPlot* canvas_graphique_fig_vitesse = nullptr;
    QCPAxisRect* ax_vitesse = nullptr;
    NavigationToolbar* toolbar_fig_vitesse = nullptr;
    QLabel* text_micro2 = nullptr;
    QSpinBox* spinbox_micro2 = nullptr;
    SpanSelector* span_vitesse = nullptr;
    DeltaTLabel* texte_dt_vitesse = nullptr;  // the Δt label of span_vitesse
    WaveformPlottable* signal_micro1 = nullptr;
    WaveformPlottable* signal_micro2 = nullptr;
    // The grey lines through Micro 1's and Micro 2's traces.
    QPointer<QCPAbstractItem> ligne_micro1, ligne_micro2;

    // The volume dialog, while open.
    QPointer<Fenetre_dialogue> parametres_toplevel_vitesse;
    VolumeSlider* slider_vitesse = nullptr;

    // The last acquisition drawn: interleaved frames (left, right, ...) whose
    // kept Micro 2 frames hold their values less their mean.
    std::shared_ptr<const std::vector<float>> recording;
    std::int64_t start_rec = 0;
    int canal_micro2 = 0;
    // Positions of the kept frames on the speed graph: 0, 1, ..., temps - 1.
    std::int64_t temps = 0;
    int coef_micro2 = 1;
    // The rate at which that acquisition was recorded: the time base of its Δt.
    int frequence_vitesse = 0;

    // Sound library dialog, while it is open; the list is read anew at each
    // opening, and the list box fills once the reading is over.
    QPointer<Fenetre_dialogue> sonotheque_toplevel;
    QListWidget* listbox_sonotheque = nullptr;
    std::vector<LibraryEntry> signal_sonotheque;
    bool liste_sonotheque_lue = false;

    // Analysis settings dialog, while it is open, and its colour picker while
    // that is open.
    QPointer<Fenetre_dialogue> parametres_toplevel;
    QLineEdit* saisie_titre1 = nullptr;
    QLineEdit* saisie_titre2 = nullptr;
    QPushButton* btn_couleur_titre_graphique = nullptr;
    VolumeSlider* slider = nullptr;
    Tooltip* tooltip_slider = nullptr;
    QComboBox* optionmenu_parametres = nullptr;
    QPointer<QColorDialog> selecteur_couleur;

    // Tempered-scale table window, while it is open.
    QPointer<Fenetre_dialogue> tableau_toplevel;

    // The text shown by the footer band on the current screen.
    QString texte_sonotheque() const;
    bool est_ecran_analyse() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void lire_images();
    void construire_accueil();
    void construire_ecran_analyse();
    void construire_graphiques_analyse();
    void construire_ecran_vitesse();
    void lier_touches();
    void ajuster_taille_minimale();
    void construire_spectre();
    void spectre_partie_visible();
    void demander_spectre(std::int64_t premier, std::int64_t nombre);
    void afficher_resultat_spectre(const SpectrumResult& resultat,
                                   std::shared_ptr<const MinMaxSummary> courbe);
    void disposer_spectre(bool visible, bool agrandi);
    void effacer_courbe_spectre();
    // Shows or takes off the sign of a spectrum computation that lasts.
    void montrer_calcul_spectre(bool oui);
    void montrer_message_spectre(const QString& texte);

    // The recording box, with the time and level read from `mesure`.
    void ouvrir_boite_enregistrement(std::shared_ptr<InputMeter> mesure, int rate);
    void fermer_boite_enregistrement();
    void echec_enregistrement();
    void construire_graphique_vitesse();
    void construire_bouton_mesures_vitesse();
    void fin_acquisition();
    void placer_centre_vitesse(QWidget* w);

    AppServices services_;
    // The tasks of the window (see TaskRunner): the one-microphone recording,
    // the playback, the device's questions, the reading of a sound file and of
    // the library's list, the writing of a WAV file. The
    // acquisition's is thread_enregistrement, the spectra's calcul_spectre_.
    std::unique_ptr<TaskRunner> tache_un_micro_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_lecture_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_test_micro_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_chargement_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_sonotheque_ = std::make_unique<TaskRunner>();
    // The files written: the WAV of the visible part, each graph's file.
    std::unique_ptr<TaskRunner> tache_sauvegarde_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_graphique_onde_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_graphique_spectre_ = std::make_unique<TaskRunner>();
    std::unique_ptr<TaskRunner> tache_graphique_vitesse_ = std::make_unique<TaskRunner>();
    // Runs `ecriture` with `tache`, then `fin` with its result on this thread
    // (and a quit waiting for it); false when `tache` is busy.
    bool ecrire_fichier(TaskRunner& tache, std::function<bool()> ecriture,
                        std::function<void(bool)> fin);
    // The Save tool of `barre` writes its files with `tache`.
    void ecrire_par_tache(NavigationToolbar* barre, TaskRunner& tache);
    bool fichier_en_ecriture() const;
    // "Oui" to quitting while a file is written: the program ends once every
    // file is whole, unless one fails.
    bool quitter_apres_ecriture_ = false;
    void ecriture_finie(bool reussie);
    // Asked while a round of the device task runs: served by the next one.
    struct TourAppareils;
    std::vector<std::function<void()>> suites_test_micro_;
    std::optional<int> niveau_micro_demande_;
    bool sonde_demandee_ = false;
    void lancer_test_micro();
    void fin_tour_appareils(const TourAppareils& tour);
    void appliquer_frequences(const ProbedRates& frequences);
    QPointer<MessageBox> boite_enregistrement_;
    // What the table of measurements holds, for the whole session.
    std::shared_ptr<MesuresSession> mesures_session_;
    // What a failed recording gives back (main thread).
    int rate_avant_enregistrement_ = 0;
    QString titre_avant_enregistrement_;
    struct Chargement;
    QPointer<QProgressDialog> progression_chargement_;
    void ouvrir_progression_chargement(const std::shared_ptr<Chargement>& chargement);
    // Starts reading `chemin` on the loading task; `fin` runs on the main
    // thread once the sound is drawn, the failure told or the reading
    // cancelled. Null while busy.
    // With `apres`, a long sound (by its header) waits for it before reading.
    // A large sound asks the user first (confirmer_grand_son), unless accepted.
    std::shared_ptr<Chargement> demarrer_lecture(const QString& chemin, std::function<void()> fin,
                                                 std::shared_future<void> apres = {},
                                                 bool grand_son_accepte = false);
    void confirmer_grand_son(const QString& chemin, std::uint64_t octets);
    // The reading the constructor started, until the window follows it;
    // meanwhile its end waits in fin_differee_.
    std::shared_ptr<Chargement> lecture_initiale_;
    QString fichier_initial_;
    std::function<void()> fin_differee_;
    std::promise<void> fenetre_prete_;
    void fermer_progression_chargement();
    void annuler_chargement();
    // What the caller of the reading does at its end, however it ends.
    std::function<void()> fin_lecture_;
    void fin_chargement(Chargement& chargement);
    std::unique_ptr<SpectrumTasks> calcul_spectre_;
    std::unique_ptr<LiveView> vue_directe_;
    std::uint64_t generation_spectre_affichee_ = 0;
    QTimer* minuterie_calcul_spectre_ = nullptr;
    // Title of the sound now loaded, given back when a new one can't be read.
    QString intitule_signal_charge_;
};

// Raised at start-up when a picture of the "images" folder can't be read.
struct ImageIllisible {
    QString chemin;
};
