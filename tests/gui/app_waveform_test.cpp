// Opening sounds on the analysis screen and measuring on the waveform.
#include <qcustomplot.h>

#include <QLabel>
#include <fstream>

#include "app_fixture.h"
#include "plot/delta_t_label.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_labels.h"
#include "plot/span_selector.h"
#include "plot_test_support.h"
#include "unit/sound_file_test_files.h"

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class Waveform : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        demarrer();
        app->affichage_analyse_onde_sonore();
    }
    // Opens `chemin` through the open button, as the user would, and waits
    // for the end of its reading.
    void ouvrir(const std::string& chemin) {
        fichier_a_ouvrir = QString::fromStdString(chemin);
        app->btn_ouvrir->click();
        app->attendre_travaux();
    }
    std::string ton(const std::string& nom, double secondes, int rate = 8000) {
        const std::string chemin = dossier.file(nom);
        write_test_sound(chemin, kWav16, 2, rate, std::int64_t(secondes * rate),
                         [rate](std::int64_t i, int c) {
                             return c == 0 ? 0.5 * std::sin(2 * M_PI * 440.0 * i / rate) : 0.9;
                         });
        return chemin;
    }
    QString duree() const { return app->text_duree_selection->text(); }
};

}  // namespace

TEST_F(Waveform, OpensASoundAndDrawsItWhole) {
    ouvrir(ton("piano.wav", 2.5));
    ASSERT_TRUE(boites_ouvertes().empty());
    EXPECT_EQ(app->samplerate, 8000);
    EXPECT_EQ(app->nombre_echantillons(), 20000);
    EXPECT_DOUBLE_EQ(app->duration, 2.5);
    EXPECT_EQ(app->intitule_signal, "piano.wav  (fe = 8000 Hz)");
    EXPECT_EQ(app->texte_sonotheque(), "piano.wav  (fe = 8000 Hz)");
    EXPECT_EQ(app->fig1->xAxis->range(), QCPRange(0, 2.5));
    EXPECT_EQ(app->fig1->yAxis->range(), QCPRange(-1.1, 1.1));
    EXPECT_EQ(duree(), "Durée de la sélection : 2.5000 s");
    // Channel 0 only, scaled to a peak of 1.
    const auto& d = *app->data;
    EXPECT_NEAR(*std::max_element(d.begin(), d.end()), 1.0, 1e-3);
    EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
    EXPECT_EQ(app->chemin_ouvrir, QString::fromStdString(dossier.file("")).chopped(1));
    EXPECT_TRUE(app->toolbar_fig1->history().current() == std::nullopt);
}

TEST_F(Waveform, BadFilesLeaveThePreviousSoundAndSaySo) {
    ouvrir(ton("bon.wav", 1.0));
    const auto avant = app->data;
    const std::string vide = dossier.file("vide.wav");
    std::ofstream(vide).close();
    const std::string texte = dossier.file("texte.mp3");
    std::ofstream(texte) << "ceci n'est pas un son\n";
    const std::string hasard = dossier.file("hasard.wav");
    {
        std::ofstream f(hasard, std::ios::binary);
        for (int i = 0; i < 5000; ++i) f.put(char((i * 7919) % 251));
    }
    const std::string sans_trame = dossier.file("sans_trame.wav");
    write_test_sound(sans_trame, kWav16, 1, 8000, 0, [](std::int64_t, int) { return 0.0; });
    for (const std::string& chemin :
         {dossier.file("absent.wav"), vide, texte, hasard, sans_trame}) {
        ouvrir(chemin);
        const auto boites = boites_ouvertes();
        ASSERT_EQ(boites.size(), 1u) << chemin;
        EXPECT_EQ(boites[0]->spec().texte, "Lecture du fichier audio impossible !");
        // The busy twin is gone while the box is still shown.
        EXPECT_FALSE(app->btn_ouvrir_rouge->isVisible());
        EXPECT_EQ(app->data, avant);
        EXPECT_EQ(app->samplerate, 8000);
        EXPECT_EQ(app->intitule_signal, "bon.wav  (fe = 8000 Hz)");
        fermer_boites();
    }
}

TEST_F(Waveform, CancelledDialogChangesNothing) {
    ouvrir(ton("bon.wav", 1.0));
    const QString dossier_avant = app->chemin_ouvrir;
    ouvrir("");
    EXPECT_EQ(app->chemin_ouvrir, dossier_avant);
    EXPECT_EQ(app->intitule_signal, "bon.wav  (fe = 8000 Hz)");
    EXPECT_TRUE(boites_ouvertes().empty());
}

TEST_F(Waveform, SilenceIsDrawnFlat) {
    const std::string chemin = dossier.file("silence.wav");
    write_test_sound(chemin, kWav16, 1, 8000, 800, [](std::int64_t, int) { return 0.0; });
    ouvrir(chemin);
    EXPECT_EQ(app->fig1->yAxis->range(), QCPRange(-1.1, 1.1));
    EXPECT_EQ(app->nombre_echantillons(), 800);
}

TEST_F(Waveform, DurationLabelFollowsTheViewAndTheZoomRectangle) {
    // Before any sound the label stays empty whatever the view...
    app->fig1->xAxis->setRange(0.2, 0.4);
    EXPECT_TRUE(duree().isEmpty());
    // ...but a zoom rectangle being dragged shows its width.
    app->toolbar_fig1->setMode(NavigationToolbar::Mode::Zoom);
    PlotMouseEvent e;
    e.inAxes = true;
    e.x = 0.25;
    app->on_mouse_press_fig1(e);
    e.x = 0.5;
    app->on_mouse_motion_fig1(e);
    EXPECT_EQ(duree(), "Durée de la sélection : 0.2500 s");
    e.inAxes = false;
    e.x = 0.9;
    app->on_mouse_motion_fig1(e);  // outside the axes: the label keeps its value
    EXPECT_EQ(duree(), "Durée de la sélection : 0.2500 s");
    app->on_mouse_release_fig1(e);
    EXPECT_FALSE(app->x_start.has_value());

    ouvrir(ton("bon.wav", 2.0));
    app->fig1->xAxis->setRange(0.5, 1.75);
    EXPECT_EQ(duree(), "Durée de la sélection : 1.2500 s");
    EXPECT_EQ(app->toolbar_fig1->readout()->font().family(), "Calibri");
}

// Every new sound writes its duration, also when the view does not change (a first
// sound of 1 s, as long as the starting view), and a one-frame file, which is no
// sound, leaves no duration of the previous one.
TEST_F(Waveform, EveryNewSoundRefreshesTheDurationLabel) {
    ASSERT_EQ(app->fig1->xAxis->range(), QCPRange(0, 1));
    ouvrir(ton("une_seconde.wav", 1.0));
    EXPECT_EQ(duree(), "Durée de la sélection : 1.0000 s");
    ouvrir(ton("deux.wav", 2.0));
    EXPECT_EQ(duree(), "Durée de la sélection : 2.0000 s");
    const std::string une_trame = dossier.file("une_trame.wav");
    write_test_sound(une_trame, kWav16, 1, 8000, 1, [](std::int64_t, int) { return 0.5; });
    ouvrir(une_trame);
    ASSERT_TRUE(boites_ouvertes().empty());
    EXPECT_EQ(app->nombre_echantillons(), 1);
    EXPECT_TRUE(duree().isEmpty());
}

// The Δt label stays whole inside the axes, however short they are.
TEST_F(Waveform, DeltaTLabelStaysInsideShortAxes) {
    ouvrir(ton("bon.wav", 2.0));
    app->afficher_spectre_frequence();
    for (const QSize taille : {QSize(1024, 768), QSize(1300, 850), QSize(1920, 1080)}) {
        app->resize(taille);
        QCoreApplication::processEvents();
        app->fig1->replot();
        app->onmove(0.5, 0.75);
        ASSERT_TRUE(app->texte_dt && app->texte_dt->label());
        const QRectF boite = app->texte_dt->label()->boxRect();
        const QRectF axes = app->ax1->rect();
        EXPECT_TRUE(axes.contains(boite)) << taille.width() << "x" << taille.height();
        // Still centred horizontally, as low as it can be.
        EXPECT_NEAR(boite.center().x(), axes.center().x(), 1.0);
    }
}

TEST_F(Waveform, DeltaTLabelLivesWithTheSelection) {
    ouvrir(ton("bon.wav", 2.0));
    QCustomPlot* fig = app->fig1;
    const auto a = [fig](double t) { return pixelOf(*fig, t, 0.0).toPoint(); };
    const auto etiquette = [this] {
        const RoundedTextItem* l = app->texte_dt->label();
        return l ? l->text() : QString();
    };
    const auto largeur = [this] { return app->span_ax1->maximum() - app->span_ax1->minimum(); };
    // One drag as the mouse gives it: press, motions with the button held, release.
    QTest::mousePress(fig, Qt::LeftButton, {}, a(0.5));
    QTest::mouseMove(fig, a(0.8));
    EXPECT_EQ(etiquette(), DeltaTLabel::text(largeur()));
    QTest::mouseMove(fig, a(1.25));
    QTest::mouseRelease(fig, Qt::LeftButton, {}, a(1.25));
    ASSERT_TRUE(app->span_ax1->isShown());
    EXPECT_NEAR(largeur(), 0.75, 0.01);
    EXPECT_EQ(etiquette(), DeltaTLabel::text(largeur()));
    EXPECT_TRUE(etiquette().startsWith("Δt = 0.7")) << etiquette().toStdString();

    // The right edge dragged past the left one still gives a positive width.
    QTest::mousePress(fig, Qt::LeftButton, {}, a(1.25));
    QTest::mouseMove(fig, a(0.3));
    QTest::mouseRelease(fig, Qt::LeftButton, {}, a(0.3));
    EXPECT_NEAR(app->span_ax1->minimum(), 0.3, 0.01);
    EXPECT_NEAR(app->span_ax1->maximum(), 0.5, 0.01);
    EXPECT_EQ(etiquette(), DeltaTLabel::text(largeur()));

    // A click inside the selection changes nothing; Escape then removes the label
    // and leaves the selection.
    QTest::mouseClick(fig, Qt::LeftButton, {}, a(0.4));
    EXPECT_TRUE(app->span_ax1->isShown());
    EXPECT_FALSE(etiquette().isEmpty());
    QTest::keyClick(app.get(), Qt::Key_Escape);
    EXPECT_TRUE(etiquette().isEmpty());
    EXPECT_TRUE(app->span_ax1->isShown());

    // A click outside: the release handler takes the label away with the selection.
    QTest::mousePress(fig, Qt::LeftButton, {}, a(0.4));
    QTest::mouseMove(fig, a(0.45));  // moving the whole selection brings the label back
    QTest::mouseRelease(fig, Qt::LeftButton, {}, a(0.45));
    EXPECT_FALSE(etiquette().isEmpty());
    QTest::mouseClick(fig, Qt::LeftButton, {}, a(1.5));
    EXPECT_FALSE(app->span_ax1->isShown());
    EXPECT_TRUE(etiquette().isEmpty());
}

TEST_F(Waveform, ReadoutShowsTheTimeUnderThePointer) {
    ouvrir(ton("bon.wav", 2.0));
    const QPoint p(app->fig1->xAxis->coordToPixel(1.23456), app->fig1->yAxis->coordToPixel(0));
    QMouseEvent mouvement(QEvent::MouseMove, p, app->fig1->mapToGlobal(p), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app->fig1, &mouvement);
    const double t = app->fig1->xAxis->pixelToCoord(p.x());
    EXPECT_EQ(app->coord_label->text(), QString("t = %1 s").arg(t, 0, 'f', 4));
    EXPECT_NEAR(t, 1.2346, 0.01);
}

TEST_F(Waveform, OpensAFileGivenOnTheCommandLineOrDropped) {
    const std::string chemin = ton("depose.wav", 1.0);
    app->retour_accueil_analyse();
    QMimeData donnees;
    donnees.setUrls({QUrl::fromLocalFile(QString::fromStdString(chemin))});
    QDragEnterEvent entree(QPoint(100, 100), Qt::CopyAction, &donnees, Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(app.get(), &entree);
    EXPECT_TRUE(entree.isAccepted());
    QDropEvent depot(QPointF(100, 100), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.get(), &depot);
    attendre_que([&] { return app->nombre_echantillons() > 1; });
    EXPECT_TRUE(app->est_ecran_analyse());
    EXPECT_EQ(app->intitule_signal, "depose.wav  (fe = 8000 Hz)");
}
