#include "app/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "app/analysis_screen/live_view.h"
#include "app/analysis_screen/spectrum_tasks.h"
#include "audio/port_audio_device.h"
#include "platform/display_scale.h"
#include "platform/mic_level.h"
#include "settings/settings_file.h"
#include "widgets/data_path.h"
#include "widgets/dialog_window.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"
#include "widgets/window_geometry.h"

namespace {

QPixmap lire_image(const QString& chemin) {
    QPixmap p(chemin_donnees(chemin));
    if (p.isNull()) throw ImageIllisible{chemin};
    return p;
}

QPixmap image_fixe(const QString& chemin, int largeur, int hauteur) {
    return pixmap_at_size(lire_image(chemin), largeur, hauteur);
}

// Checked now from its header, so that a missing picture is told at start;
// decoded when first drawn.
LazyPixmap image_differee(const QString& chemin, QSize affichage = {}) {
    LazyPixmap p(chemin_donnees(chemin), affichage);
    if (!p.readable()) throw ImageIllisible{chemin};
    return p;
}

void fin_immediate(int statut) {
    std::fflush(nullptr);
    std::_Exit(statut);
}

}  // namespace

App::App(AppServices services, const QString& fichier_initial)
    : services_(std::move(services)), fichier_initial_(fichier_initial) {
    if (!services_.terminer_processus) services_.terminer_processus = fin_immediate;
    if (!services_.audio) services_.audio = std::make_shared<PortAudioDevice>();
    if (!services_.regler_niveau_micro) services_.regler_niveau_micro = set_microphone_level;
    if (!services_.lire_fichier_son)
        services_.lire_fichier_son = [](const std::string& chemin, const ReadProgress& p) {
            return read_sound_file(chemin, p);
        };
    if (!services_.ecrire_fichier_wav)
        services_.ecrire_fichier_wav = [](const std::string& chemin, std::span<const double> s,
                                          int rate) { return write_wav_16(chemin, s, rate); };
    if (!services_.choisir_fichier_a_ouvrir)
        services_.choisir_fichier_a_ouvrir = [](QWidget* parent, const QString& titre,
                                                const QString& dossier, const QString& filtres) {
            return choisir_fichier_a_ouvrir(parent, titre, dossier, filtres);
        };
    if (!services_.choisir_fichier_a_enregistrer)
        services_.choisir_fichier_a_enregistrer = [](QWidget* parent, const QString& titre,
                                                     const QString& dossier,
                                                     const QString& filtres) {
            return choisir_fichier_a_enregistrer(parent, titre, dossier, filtres, "wav");
        };
    setObjectName("App");
    // A sound given at start is read while the window is built (a long one
    // once the window follows, see demarrer_lecture).
    if (!fichier_initial_.isEmpty())
        lecture_initiale_ = demarrer_lecture(
            fichier_initial_, [this] { btn_ouvrir_rouge->retirer_de_grille(); },
            fenetre_prete_.get_future().share());
    // Qt already works in pixels scaled by its device pixel ratio; what the
    // system scales beyond that is what the dialog centring must still apply.
    if (const auto echelle = system_display_scale(); echelle && *echelle > 0)
        if (QScreen* ecran = QGuiApplication::primaryScreen())
            scaleFactor = *echelle / ecran->devicePixelRatio();
    thread_enregistrement = new TaskRunner(this);
    // Documents when the user has that folder; otherwise a dialog started
    // there would offer "Documents" as the file's name.
    chemin_ouvrir = dossier_de_depart();
    chemin_enregistrer_sous = chemin_ouvrir;
    lire_images();

    QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });

    // The rates, the settings file and the microphone's level: a round of
    // the device task, which a device that hangs may make last; the window
    // is built and shown meanwhile, with the fallback values.
    freq_echant_defaut = freq_echant_selectionnee = kFallbackSampleRate;
    determiner_frequence_maxi();

    centre = new QWidget(this);
    setCentralWidget(centre);
    grille = new QGridLayout(centre);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(0);
    grille->setColumnStretch(0, 1);
    grille->setRowStretch(0, 1);

    setWindowTitle("Vel_turi");
    if (QScreen* ecran = QGuiApplication::primaryScreen()) {
        Geometrie g;
        const QRect r = ecran->geometry();
        if (lire_geometrie(center_fenetre_ecran(r.width(), r.height(), 1024, 768, scaleFactor), g))
            setGeometry(r.x() + g.x, r.y() + g.y, g.largeur, g.hauteur);
    }
    ajuster_taille_minimale();
    // The whole window is of the background colour, also around the home panels.
    centre->setObjectName("centre");
    centre->setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("QMainWindow, #centre { background-color: %1; }").arg(couleur_fond));
    setWindowIcon(QIcon(chemin_donnees("images\\logo.ico")));

    construire_accueil();
    construire_ecran_analyse();
    construire_ecran_vitesse();
    creation_toplevel_decompte();

    canvas_deco = new FooterBand(centre);
    grille->addWidget(canvas_deco, 1, 0);
    canvas_deco->on_resize = [this] { on_resize(); };
    lier_touches();
    setAcceptDrops(true);
}

App::~App() {
    // Tasks still running are asked to stop and abandoned: nothing they hand
    // over runs any more, and nothing waits for them. (Outside tests the
    // process ends at once on closing.)
    vue_directe_.reset();
    calcul_spectre_.reset();
    for (auto* t : {&tache_un_micro_, &tache_lecture_, &tache_test_micro_, &tache_chargement_,
                    &tache_sonotheque_, &tache_sauvegarde_, &tache_graphique_onde_,
                    &tache_graphique_spectre_, &tache_graphique_vitesse_})
        t->reset();
    delete thread_enregistrement;
    thread_enregistrement = nullptr;
}

std::string App::center_fenetre_ecran(int largeur_ecran, int hauteur_ecran, int width, int height,
                                      double scale_factor) {
    return geometrie_centree_ecran(largeur_ecran, hauteur_ecran, width, height, scale_factor);
}

void App::lire_images() {
    logo = image_fixe("images\\logo.png", 80, 80);
    image_deco = lire_image("images/deco.png");
    image_accueil_vitesse = image_differee("images/accueil_vitesse.png");
    const QSize accueil = image_accueil_vitesse.size();
    img_ratio_accueil = double(accueil.width()) / accueil.height();
    image_accueil_analyse = image_differee("images/accueil_analyse.png");
    image_tableau_frequence = image_differee("images\\tableau.png", {800, 524});
    original_image_principe = image_differee("images\\principe_mesure.png");
    const QSize principe = original_image_principe.size();
    img_ratio = double(principe.width()) / principe.height();
    fleche_retour_accueil_fonce = image_fixe("images\\fleche_retour_accueil_fonce.png", 48, 48);
    fleche_retour_accueil_clair = image_fixe("images\\fleche_retour_accueil_clair.png", 48, 48);

    struct Icone {
        QPixmap App::*membre;
        const char* fichier;
    };
    static const Icone icones[] = {
        {&App::icone_dossier_ouvert_blanc, "dossier_ouvert_blanc"},
        {&App::icone_dossier_ouvert_vert, "dossier_ouvert_vert"},
        {&App::icone_dossier_ouvert_rouge, "dossier_ouvert_rouge"},
        {&App::icone_micro_blanc, "micro_blanc"},
        {&App::icone_micro_vert, "micro_vert"},
        {&App::icone_micro_rouge, "micro_rouge"},
        {&App::icone_note_blanc, "note_blanc"},
        {&App::icone_note_vert, "note_vert"},
        {&App::icone_note_rouge, "note_rouge"},
        {&App::icone_parametre_blanc, "parametre_blanc"},
        {&App::icone_parametre_vert, "parametre_vert"},
        {&App::icone_parametre_rouge, "parametre_rouge"},
        {&App::icone_sauvegarder_blanc, "sauvegarder_blanc"},
        {&App::icone_sauvegarder_vert, "sauvegarder_vert"},
        {&App::icone_sauvegarder_rouge, "sauvegarder_rouge"},
        {&App::icone_haut_parleur_blanc, "haut_parleur_blanc"},
        {&App::icone_haut_parleur_vert, "haut_parleur_vert"},
        {&App::icone_haut_parleur_rouge, "haut_parleur_rouge"},
        {&App::icone_agrandir_blanc, "agrandir_blanc"},
        {&App::icone_agrandir_vert, "agrandir_vert"},
        {&App::icone_reduire_blanc, "reduire_blanc"},
        {&App::icone_reduire_vert, "reduire_vert"},
        {&App::icone_tableau_blanc, "tableau_blanc"},
        {&App::icone_tableau_vert, "tableau_vert"},
        {&App::icone_tableau_rouge, "tableau_rouge"},
        {&App::icone_spectre_blanc, "spectre_blanc"},
        {&App::icone_spectre_vert, "spectre_vert"},
        {&App::icone_spectre_actif, "spectre_actif"},
        {&App::icone_principe_blanc, "principe_blanc"},
        {&App::icone_principe_vert, "principe_vert"},
        {&App::icone_proposer_blanc, "proposer_blanc"},
        {&App::icone_proposer_vert, "proposer_vert"},
        {&App::icone_mesures_blanc, "mesures_blanc"},
        {&App::icone_mesures_vert, "mesures_vert"},
        {&App::icone_oscilloscope_blanc, "oscilloscope_blanc"},
        {&App::icone_oscilloscope_vert, "oscilloscope_vert"},
        {&App::icone_oscilloscope_rouge, "oscilloscope_rouge"},
    };
    for (const Icone& i : icones)
        this->*i.membre = image_fixe(QString("images\\%1.png").arg(i.fichier), 32, 32);

    // The message boxes load their own pictures when shown; check them now so
    // that a missing one is told at start rather than as an empty box later.
    for (const char* f : {"images\\question.png", "images/enregistrement.png", "images/ecouter.png",
                          "images/icone_enregistrer.png", "images\\logo.ico"})
        lire_image(f);
}

void App::lier_touches() {
    // Window-wide shortcuts act whichever widget of the window has the focus.
    auto* espace = new QShortcut(QKeySequence(Qt::Key_Space), this);
    espace->setContext(Qt::WindowShortcut);
    connect(espace, &QShortcut::activated, this, [this] { acquisition(); });
    auto* echap = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    echap->setContext(Qt::WindowShortcut);
    connect(echap, &QShortcut::activated, this, [this] { touche_escape(); });
}

void App::ajuster_taille_minimale() {
    QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!ecran) return;
    // The window manager tells the frame's size once the window is shown; until
    // then a generous guess keeps the title bar on small screens.
    QMargins cadre(8, 32, 8, 8);
    if (windowHandle() && !windowHandle()->frameMargins().isNull())
        cadre = windowHandle()->frameMargins();
    const QRect zone = ecran->availableGeometry();
    const Taille t = taille_minimale_fenetre(
        zone.width(), zone.height(), cadre.left() + cadre.right(), cadre.top() + cadre.bottom());
    if (minimumSize() != QSize(t.largeur, t.hauteur)) setMinimumSize(t.largeur, t.hauteur);
}

void App::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    ajuster_taille_minimale();
}

void App::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ajuster_taille_minimale();
}

void App::closeEvent(QCloseEvent* event) {
    event->ignore();
    fermer_application();
}

void App::fermer_application() {
    const std::optional<QString> reponse = afficher_message(this, boites::quitter());
    if (!reponse || *reponse != "Oui") return;
    // A recording still running ends with the program (asked, not waited for).
    if (tache_un_micro_->busy()) tache_un_micro_->request_stop();
    arreter_oscilloscope();
    // A file being written is finished first, unless the user asks again:
    // cut short, the file it replaces would stay as it was, and the new one
    // would be lost without a word.
    if (fichier_en_ecriture() && !quitter_apres_ecriture_) {
        quitter_apres_ecriture_ = true;
        return;
    }
    services_.terminer_processus(0);
}

void App::centrer_toplevel(QWidget* toplevel, int width_toplevel, int height_toplevel) {
    QCoreApplication::processEvents();
    const QRect cadre = frameGeometry();
    Geometrie g;
    lire_geometrie(geometrie_centree_fenetre(cadre.x(), cadre.y(), width(), height(),
                                             width_toplevel, height_toplevel, scaleFactor),
                   g);
    toplevel->resize(g.largeur, g.hauteur);
    toplevel->move(g.x, g.y);
}

Fenetre_dialogue* App::ouvrir_dialogue(const QString& nom, int largeur, int hauteur, bool modal,
                                       std::function<void()> fermer) {
    return nouveau_dialogue(this, nom, {largeur, hauteur, modal, couleur_fond, scaleFactor},
                            std::move(fermer),
                            [this](QWidget* w, int l, int h) { centrer_toplevel(w, l, h); });
}
