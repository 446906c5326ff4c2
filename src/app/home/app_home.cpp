// Home screen: two panels, one per activity, whose pictures and titles follow
// the window's size.
#include <QFrame>
#include <QPushButton>

#include "app/app.h"
#include "app/home/home_fit.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"

namespace {

// The button keeps its size whatever the window's; only the titles and pictures are refitted.
QPushButton* bouton_suite(QWidget* parent) {
    auto* b = new QPushButton("Suite...", parent);
    b->setFixedSize(100, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        "QPushButton { font-family: 'Calibri'; font-size: 20px; font-weight: bold; color: white;"
        " background-color: #0066ff; border: none; border-radius: 6px; }"
        "QPushButton:hover { background-color: #2f82ff; }");
    return b;
}

}  // namespace

// Builds the widgets once and leaves the pictures empty. update_image_accueil fills them and sets
// the title fonts, so it needs the pointers stored here and must run after this method.
void App::construire_accueil() {
    frame_accueil = new QFrame(centre);
    frame_accueil->setObjectName("frame_accueil");
    // The selector names the object, so the background is not inherited by the widgets inside the
    // frame.
    frame_accueil->setStyleSheet(
        QString("#frame_accueil { background-color: %1; }").arg(couleur_fond));
    auto* g = new QGridLayout(frame_accueil);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    g->setColumnStretch(0, 1);
    // Equal stretch on both rows gives the two panels the same share of the height.
    g->setRowStretch(0, 1);
    g->setRowStretch(1, 1);
    placer(grille, frame_accueil, {0, 0, 1, 1, QMargins(55, 30, 55, 0), {}});

    // One row of the table per panel. The double pointers give the address of the App member that
    // the loop fills in, and action is the method its button calls.
    struct Panneau {
        QFrame** frame;
        LogoTitle** titre;
        QLabel** image;
        QPushButton** bouton;
        const char* nom;
        QString texte;
        void (App::*action)();
    };
    const Panneau panneaux[] = {
        {&frame_accueil_analyse, &logo_analyse, &image_analyse, &btn_suite_analyse,
         "frame_accueil_analyse", "  Analyse d'un signal sonore",
         &App::affichage_analyse_onde_sonore},
        {&frame_accueil_vitesse, &logo_vitesse, &image_vitesse, &btn_suite_vitesse,
         "frame_accueil_vitesse", "  Mesure de la vitesse d'une onde sonore",
         &App::affichage_vitesse_onde_sonore},
    };
    int rang = 0;
    for (const Panneau& p : panneaux) {
        auto* f = new QFrame(frame_accueil);
        f->setObjectName(p.nom);
        f->setStyleSheet(
            QString("#%1 { background-color: white; border-radius: 10px; }").arg(p.nom));
        auto* fg = new QGridLayout(f);
        fg->setContentsMargins(0, 0, 0, 0);
        fg->setSpacing(0);
        fg->setColumnStretch(0, 1);
        // Row 1 takes the spare height, so the title above and the button below keep their own.
        fg->setRowStretch(1, 1);
        placer(g, f, {rang++, 0, 1, 1, QMargins(0, 0, 0, 30), {}});

        auto* titre = new LogoTitle(f, logo, p.texte);
        placer(fg, titre, {0, 0, 1, 2, QMargins(30, 0, 30, 0), Qt::AlignLeft | Qt::AlignVCenter});

        auto* image = new QLabel(f);
        image->setAlignment(Qt::AlignCenter);
        image->setStyleSheet("background: white;");
        // The picture follows the window; it must never push the window larger.
        image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // The picture covers rows 1 and 2 of the first column, leaving the second column's lower
        // cell to the button.
        placer(fg, image, {1, 0, 2, 1, QMargins(30, 0, 0, 1), {}});

        QPushButton* bouton = bouton_suite(f);
        placer(fg, bouton, {2, 1, 1, 1, QMargins(0, 0, 20, 20), Qt::AlignRight | Qt::AlignBottom});
        connect(bouton, &QPushButton::clicked, this, p.action);

        *p.frame = f;
        *p.titre = titre;
        *p.image = image;
        *p.bouton = bouton;
    }
}

void App::update_image_accueil() {
    // One calculation from the window's size gives the picture size, the title size and the font
    // factor, so they change together.
    const AjustementAccueil a = ajuster_accueil(width(), height(), img_ratio_accueil);
    font_factor = a.font_factor;
    // A size without width or height leaves the previous pictures in place; the titles are still
    // updated below.
    if (a.image.largeur > 0 && a.image.hauteur > 0) {
        const qreal dpr = devicePixelRatioF();
        // Sizes are turned into physical pixels for a sharp picture: 400 by 300 at a ratio of 1.5
        // gives 600 by 450, and setDevicePixelRatio below makes it show at 400 by 300 again.
        const QSize pixels(int(a.image.largeur * dpr), int(a.image.hauteur * dpr));
        for (auto [source, label] : {std::pair{&image_accueil_vitesse, image_vitesse},
                                     std::pair{&image_accueil_analyse, image_analyse}}) {
            // Scaling starts from the stored source each time, so repeated resizing doesn't add up
            // blur. The target size was already computed with img_ratio_accueil, so the ratio is
            // not applied again here.
            QPixmap p =
                source->get().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            p.setDevicePixelRatio(dpr);
            label->setPixmap(p);
        }
    }
    const QFont titre = police("Calibri", a.taille_police, true);
    logo_vitesse->set_police(titre);
    logo_analyse->set_police(titre);
}
