// The spectrum panel: its three layouts, the spectrum of what the waveform
// shows, and the frequency under the pointer.
#include <qcustomplot.h>

#include "analysis/fft_engine.h"
#include "app_fixture.h"
#include "plot/cursor_overlay.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_events.h"
#include "plot/plot_labels.h"
#include "plot/waveform_plottable.h"
#include "unit/sound_file_test_files.h"
#include "widgets/grid_place.h"

namespace {

enum class Disposition { Masque, Partage, Agrandi };

class Spectre : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        demarrer();
        app->affichage_analyse_onde_sonore();
    }
    // A 440 Hz tone for the first second, then 1000 Hz.
    void ouvrir_deux_notes(const std::string& nom = "notes.wav") {
        const std::string chemin = dossier.file(nom);
        write_test_sound(chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 16000,
                         [](std::int64_t i, int) {
                             const double f = i < 8000 ? 440.0 : 1000.0;
                             return 0.8 * std::sin(2 * M_PI * f * i / 8000.0);
                         });
        fichier_a_ouvrir = QString::fromStdString(chemin);
        app->ouvrir_fichier_audio();
        app->attendre_travaux();
        app->attendre_spectre();
    }
    // Frequency of the highest point of the spectrum curve.
    double pic() const {
        const WaveformPlottable* c = app->signal_spectre;
        const auto& s = *c->summary();
        int64_t meilleur = 0;
        for (int64_t k = 1; k < s.size(); ++k)
            if (s.extent(k, k + 1).max > s.extent(meilleur, meilleur + 1).max) meilleur = k;
        return c->grid().x(meilleur);
    }
    void verifier(Disposition d) const {
        const bool visible = d != Disposition::Masque;
        EXPECT_EQ(app->spectre_frequence, visible);
        EXPECT_EQ(est_place(app->grille_analyse, app->frame_analyse_fig1),
                  d != Disposition::Agrandi);
        EXPECT_EQ(est_place(app->grille_analyse, app->frame_analyse_fig2), visible);
        EXPECT_EQ(app->btn_agrandir->est_dans_grille(), d == Disposition::Partage);
        EXPECT_EQ(app->btn_reduire->est_dans_grille(), d == Disposition::Agrandi);
        const QImage icone = app->btn_spectre->image_normale().toImage();
        EXPECT_EQ(icone, (visible ? app->icone_spectre_actif : app->icone_spectre_blanc).toImage());
        if (d == Disposition::Agrandi) {
            int rang, colonne, lignes, colonnes;
            app->grille_analyse->getItemPosition(
                app->grille_analyse->indexOf(app->frame_analyse_fig2), &rang, &colonne, &lignes,
                &colonnes);
            EXPECT_EQ(rang, 1);
            EXPECT_EQ(lignes, 2);
        }
    }
};

}  // namespace

TEST_F(Spectre, LayoutsFollowTheButtons) {
    verifier(Disposition::Masque);
    // Before any sound the panel shows an empty graph in the default view.
    app->btn_spectre->click();
    verifier(Disposition::Partage);
    EXPECT_EQ(app->fig2->xAxis->range(), QCPRange(0, 4000));
    EXPECT_EQ(app->fig2->yAxis->range(), QCPRange(0, 1.1));
    app->btn_agrandir->click();
    verifier(Disposition::Agrandi);
    app->btn_reduire->click();
    verifier(Disposition::Partage);
    app->btn_agrandir->click();
    app->btn_spectre->click();
    verifier(Disposition::Masque);
    app->btn_spectre->click();
    verifier(Disposition::Partage);
}

TEST_F(Spectre, ShowsTheWholeSoundThenWhatIsVisible) {
    ouvrir_deux_notes();
    app->fig1->xAxis->setRange(0.1, 0.6);  // zoomed on the first note while hidden
    app->btn_spectre->click();
    app->attendre_spectre();
    // Right after showing: the whole sound, in the default view.
    EXPECT_EQ(app->signal_spectre->pointCount(), 16000 / 2 + 1);
    EXPECT_EQ(app->fig2->xAxis->range(), QCPRange(0, 4000));
    // A change of the waveform's range gives the spectrum of exactly what is visible:
    // samples 800 .. 4800 for [0.1, 0.6] s, both ends included.
    app->fig2->xAxis->setRange(0, 2000);  // the user's zoom on the spectrum stays
    app->fig1->xAxis->setRange(0.1, 0.6);
    app->fig1->xAxis->setRange(0.1, 0.6000001);
    app->attendre_spectre();
    EXPECT_EQ(app->signal_spectre->pointCount(), 4001 / 2 + 1);
    EXPECT_NEAR(pic(), 440.0, 2.0);
    EXPECT_EQ(app->fig2->xAxis->range(), QCPRange(0, 2000));
    app->fig1->xAxis->setRange(1.2, 1.9);
    app->attendre_spectre();
    EXPECT_NEAR(pic(), 1000.0, 2.0);
    // A run of one sample or none leaves the curve.
    const int64_t avant = app->signal_spectre->pointCount();
    app->fig1->xAxis->setRange(1.00001, 1.00002);
    app->fig1->xAxis->setRange(3.0, 4.0);
    app->attendre_spectre();
    EXPECT_EQ(app->signal_spectre->pointCount(), avant);
}

TEST_F(Spectre, ANewSoundWhileEnlargedComesBackSplitWithItsWholeSpectrum) {
    ouvrir_deux_notes("a.wav");
    app->btn_spectre->click();
    app->btn_agrandir->click();
    app->fig2->xAxis->setRange(100, 200);
    ouvrir_deux_notes("b.wav");
    verifier(Disposition::Partage);
    EXPECT_EQ(app->fig2->xAxis->range(), QCPRange(0, 4000));
    EXPECT_EQ(app->signal_spectre->pointCount(), 16000 / 2 + 1);
}

TEST_F(Spectre, TheToggleWaitsForThePlaybackToEnd) {
    ouvrir_deux_notes();
    app->is_ecouter_signal = true;
    app->btn_spectre->click();
    verifier(Disposition::Masque);
    app->is_ecouter_signal = false;
    app->btn_spectre->click();
    app->is_ecouter_signal = true;
    app->btn_agrandir->click();  // enlarging still works during a playback
    verifier(Disposition::Agrandi);
    app->is_ecouter_signal = false;
}

// The frequency axis labels every 500 Hz up to its right end, which the
// axes leave room for.
TEST_F(Spectre, FrequencyAxisLabelsEveryFiveHundredHertz) {
    ouvrir_deux_notes();
    app->btn_spectre->click();
    app->fig2->replot();
    const QVector<double> ticks = app->fig2->xAxis->tickVector();
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_DOUBLE_EQ(ticks.front(), 0.0);
    EXPECT_DOUBLE_EQ(ticks.back(), 4000.0);
    for (int i = 1; i < ticks.size(); ++i) EXPECT_DOUBLE_EQ(ticks[i] - ticks[i - 1], 500.0);
    const QFontMetrics m(app->fig2->xAxis->tickLabelFont());
    const int depassement = m.horizontalAdvance("4000") / 2;
    EXPECT_LE(app->ax2->rect().right() + depassement, app->fig2->width());
}

TEST_F(Spectre, PointerShowsTheFrequencyTowardsTheMiddle) {
    ouvrir_deux_notes();
    app->btn_spectre->click();
    QCoreApplication::processEvents();
    PlotMouseEvent e;
    e.inAxes = true;
    e.y = 0.5;
    e.x = 1000.0;
    app->on_mouse_move_frequence(e);
    ASSERT_TRUE(app->annotation_frequence);
    EXPECT_EQ(app->annotation_frequence->text(), " f = 1000.0 Hz ");
    EXPECT_TRUE(app->annotation_frequence->positionAlignment() & Qt::AlignLeft);
    EXPECT_TRUE(app->cursor_ax2->isShown());
    EXPECT_DOUBLE_EQ(app->cursor_ax2->position(), 1000.0);
    e.x = 2000.0;  // exactly the middle: the label lies left of the pointer
    app->on_mouse_move_frequence(e);
    EXPECT_TRUE(app->annotation_frequence->positionAlignment() & Qt::AlignRight);
    app->efface_annotation_frequence();
    EXPECT_FALSE(app->annotation_frequence);
    EXPECT_FALSE(app->cursor_ax2->isShown());
    // In pan or zoom mode neither follows the pointer.
    for (auto mode : {NavigationToolbar::Mode::Pan, NavigationToolbar::Mode::Zoom}) {
        app->toolbar_fig2->setMode(mode);
        app->on_mouse_move_frequence(e);
        EXPECT_FALSE(app->annotation_frequence);
        EXPECT_FALSE(app->cursor_ax2->isShown());
    }
}

TEST_F(Spectre, TheCurveKeepsTheRateOfTheSoundItWasComputedFrom) {
    ouvrir_deux_notes();
    app->btn_spectre->click();
    app->attendre_spectre();
    app->fig1->xAxis->setRange(1.25, 1.75);  // 4001 samples of the 1000 Hz note
    // A recording starting now sets its own rate before the result is drawn.
    const int rate = app->samplerate;
    app->samplerate = 176400;
    app->attendre_spectre();
    app->samplerate = rate;
    EXPECT_EQ(app->signal_spectre->pointCount(), 4001 / 2 + 1);
    EXPECT_NEAR(pic(), 1000.0, 8000.0 / 4001);
    EXPECT_DOUBLE_EQ(app->signal_spectre->grid().step(), 8000.0 / 4001);
}

// The previous sound's curve goes the moment a new sound is drawn, before
// its own spectrum comes, and for good when there is none (a single frame).
TEST_F(Spectre, ANewSoundTakesThePreviousCurveAwayAtOnce) {
    ouvrir_deux_notes();
    app->btn_spectre->click();
    app->attendre_spectre();
    ASSERT_EQ(app->signal_spectre->pointCount(), 16000 / 2 + 1);
    auto sans_courbe = [&] {
        const auto& s = *app->signal_spectre->summary();
        return s.size() == 1 && s.extent(0, 1).max == 0.0;
    };

    for (bool panneau_visible : {true, false}) {
        SCOPED_TRACE(panneau_visible);
        ouvrir_deux_notes("autre.wav");
        if (!panneau_visible) app->btn_spectre->click();
        app->attendre_spectre();
        ASSERT_FALSE(sans_courbe());
        const std::string chemin = dossier.file("une_trame.wav");
        write_test_sound(chemin, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 1,
                         [](std::int64_t, int) { return 0.5; });
        fichier_a_ouvrir = QString::fromStdString(chemin);
        app->ouvrir_fichier_audio();
        app->attendre_travaux();
        ASSERT_EQ(app->nombre_echantillons(), 1);
        EXPECT_TRUE(sans_courbe());
        app->attendre_spectre();
        EXPECT_TRUE(sans_courbe());
        if (!panneau_visible) app->btn_spectre->click();
    }

    // A longer sound: nothing of the old curve while its own is computed.
    ouvrir_deux_notes("c.wav");
    app->fig1->xAxis->setRange(0.0, 1.0);  // 440 Hz only
    app->attendre_spectre();
    ASSERT_NEAR(pic(), 440.0, 1.0);
    const std::string chemin = dossier.file("long.wav");
    write_test_sound(
        chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 80000,
        [](std::int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 2000.0 * i / 8000.0); });
    fichier_a_ouvrir = QString::fromStdString(chemin);
    clear_dft_plans();
    {
        // The new length needs a plan: its spectrum waits while the test
        // holds the planner, and the new sound is drawn meanwhile.
        std::unique_lock planificateur(fftw_planner_mutex());
        app->ouvrir_fichier_audio();
        app->attendre_travaux();
        ASSERT_EQ(app->nombre_echantillons(), 80000);
        EXPECT_TRUE(sans_courbe());
    }
    app->attendre_spectre();
    EXPECT_NEAR(pic(), 2000.0, 1.0);
}

namespace {

// The spectrum graph with a short delay before its busy sign, and the FFTW
// planner held by the test so that a computation needing a new plan lasts
// until the test lets it go.
class SpectreLong : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        services.delai_signe_calcul_spectre = delai;
        demarrer();
        app->affichage_analyse_onde_sonore();
        const std::string chemin = dossier.file("son.wav");
        write_test_sound(
            chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 12007,
            [](std::int64_t i, int) { return std::sin(2 * M_PI * 500.0 * i / 8000.0); });
        fichier_a_ouvrir = QString::fromStdString(chemin);
    }
    bool signe_visible() const {
        const bool texte = app->signe_calcul_spectre && app->signe_calcul_spectre->text() ==
                                                            QString::fromUtf8("Calcul du spectre…");
        const bool curseur = app->fig2->cursor().shape() == Qt::BusyCursor;
        EXPECT_EQ(texte, curseur);
        return texte && curseur;
    }
    std::chrono::milliseconds delai{20};
};

class SpectreSigneTardif : public SpectreLong {
protected:
    SpectreSigneTardif() { delai = std::chrono::hours(1); }
};

}  // namespace

TEST_F(SpectreLong, ALastingComputationShowsABusySignUntilTheCurveIsDrawn) {
    app->ouvrir_fichier_audio();
    app->attendre_travaux();
    app->attendre_spectre();
    clear_dft_plans();
    {
        std::unique_lock planificateur(fftw_planner_mutex());
        app->btn_spectre->click();  // a new length: waits for the planner
        EXPECT_FALSE(signe_visible());
        EXPECT_TRUE(attendre_que([&] { return signe_visible(); }));
        app->fig2->replot();
        const QRectF axes(app->ax2->rect());  // the text lies inside the axes
        const QPointF haut = app->signe_calcul_spectre->topLeft->pixelPosition();
        const QPointF bas = app->signe_calcul_spectre->bottomRight->pixelPosition();
        EXPECT_TRUE(axes.contains(haut) && axes.contains(bas))
            << haut.x() << "," << haut.y() << " " << bas.x() << "," << bas.y() << " in " << axes.x()
            << "," << axes.y() << " " << axes.width() << "x" << axes.height();
    }
    app->attendre_spectre();
    EXPECT_FALSE(signe_visible());
    EXPECT_FALSE(app->signe_calcul_spectre);
    EXPECT_EQ(app->signal_spectre->pointCount(), 12007 / 2 + 1);

    // Hiding the panel takes the sign away too.
    app->btn_spectre->click();
    clear_dft_plans();
    {
        std::unique_lock planificateur(fftw_planner_mutex());
        app->btn_spectre->click();
        EXPECT_TRUE(attendre_que([&] { return signe_visible(); }));
        app->btn_spectre->click();
        EXPECT_FALSE(signe_visible());
    }
    app->attendre_spectre();
    EXPECT_FALSE(signe_visible());
}

TEST_F(SpectreSigneTardif, NoSignBeforeTheDelay) {
    app->ouvrir_fichier_audio();
    app->attendre_travaux();
    app->attendre_spectre();
    clear_dft_plans();
    {
        std::unique_lock planificateur(fftw_planner_mutex());
        app->btn_spectre->click();
        QTest::qWait(100);
        EXPECT_FALSE(signe_visible());
    }
    app->attendre_spectre();
    EXPECT_FALSE(signe_visible());
    EXPECT_EQ(app->signal_spectre->pointCount(), 12007 / 2 + 1);
}

// Near the top of the axes, where one points to read a peak of height 1, and near
// their corners, the frequency label is moved inside them, whole.
TEST_F(Spectre, FrequencyLabelStaysWholeInsideTheAxes) {
    ouvrir_deux_notes();
    app->btn_spectre->click();
    QCoreApplication::processEvents();
    app->fig2->replot();
    const QRectF axes = app->ax2->rect();
    struct Point {
        double x, y;
    };
    // Near the top: checked in a real window only (see plot_labels_test.cpp).
    for (const Point p : {Point{5.0, 0.01}, Point{3990.0, 0.01}}) {
        PlotMouseEvent e;
        e.inAxes = true;
        e.x = p.x;
        e.y = p.y;
        app->on_mouse_move_frequence(e);
        ASSERT_TRUE(app->annotation_frequence);
        EXPECT_TRUE(axes.contains(app->annotation_frequence->boxRect())) << p.x << ", " << p.y;
    }
}
