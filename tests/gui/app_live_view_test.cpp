// The microphone live on the analysis screen, through the scripted device:
// the oscilloscope and its trigger, the live spectrum and level, the stop
// that keeps the last ten seconds, and the device's faults.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

#include "analysis/signal_conditioning.h"
#include "app/analysis_screen/live_controls.h"
#include "app/analysis_screen/live_view.h"
#include "app_fixture.h"
#include "plot/figure_setup.h"
#include "plot/live_trace.h"
#include "plot/navigation_toolbar.h"
#include "plot/span_selector.h"
#include "plot/waveform_plottable.h"

namespace {

// The same text is expected for a lost device, a stalled one and a missing one.
const QString kMessageMicroDirect =
    "Enregistrement impossible !\nVérifiez le branchement du micro ou les paramètres audio de "
    "Windows.";

// Plays the part of the microphone: ton() makes samples, nourrir() hands them to the scripted
// device and notes them in fournis_, and the tests compare what the view shows or keeps with what
// was fed.
class LiveViewTest : public AppTest {
protected:
    // The analysis screen, the live view started at `rate`.
    // A device silent for `calage` counts as stalled.
    void demarrer_direct(int rate, std::chrono::milliseconds calage = std::chrono::seconds(30)) {
        demarrer();
        app->affichage_analyse_onde_sonore();
        app->freq_echant_selectionnee = rate;
        // Set before the click that starts the view. The long default keeps a slow test machine,
        // with pauses between blocks, from being taken for a stalled device.
        app->vue_directe()->set_options({.stall_timeout = calage});
        app->btn_oscilloscope->click();
        EXPECT_TRUE(app->btn_oscilloscope_rouge->isVisible());
        ASSERT_TRUE(attendre_que([&] { return vue().drawing(); }));
    }
    LiveView& vue() { return *app->vue_directe(); }

    // `seconds` of a tone of amplitude 0.5 with noise 20 dB below it (or
    // none), continuing the samples fed so far.
    std::vector<float> ton(double seconds, int rate, double f = 440.0, double snr_db = 20.0,
                           double amplitude = 0.5) {
        // The noise is set from the tone's RMS value, amplitude / sqrt(2). For 0.5 and 20 dB that
        // is 0.354 x 0.1, a standard deviation of about 0.035.
        std::normal_distribution<double> bruit(0.0, amplitude / std::sqrt(2.0) *
                                                       std::pow(10.0, -snr_db / 20.0));
        std::vector<float> v(static_cast<std::size_t>(seconds * rate));
        for (float& x : v) {
            // n_ runs on from call to call, so successive pieces join without a jump in phase as
            // long as the rate and the frequency stay the same. A ratio of 200 dB or more means no
            // noise; tests pass 300 for that.
            x = float(amplitude * std::sin(2 * std::numbers::pi * f * double(n_) / rate) +
                      (snr_db < 200 ? bruit(gen_) : 0.0));
            ++n_;
        }
        return v;
    }
    // Fed to the device in blocks of `bloc`; each block's frame drawn when asked.
    void nourrir(const std::vector<float>& v, std::size_t bloc = 800, bool trames = false) {
        // The last block may be shorter than the others. Samples are taken from the device after
        // each block, either by a drawn frame or by a direct pull.
        for (std::size_t i = 0; i < v.size(); i += bloc) {
            const std::size_t n = std::min(bloc, v.size() - i);
            ASSERT_TRUE(audio->deliver(std::vector<float>(v.begin() + i, v.begin() + i + n)));
            fournis_.insert(fournis_.end(), v.begin() + i, v.begin() + i + n);
            if (trames)
                vue().draw_frame();
            else
                vue().capture()->pull();  // as the frames would
        }
    }
    // The stop ends off this thread, so the end of the live view is waited for, not expected right
    // after the click.
    bool fini() { return attendre_que([&] { return !app->vue_directe_active(); }); }

    std::vector<float> fournis_;
    std::int64_t n_ = 0;
    // A fixed seed gives the same noise at each run.
    std::mt19937 gen_{42};
};

TEST_F(LiveViewTest, StopKeepsTheLastTenSecondsAsTheSignalWithTheLastFrameInView) {
    demarrer_direct(8000);
    EXPECT_EQ(audio->input_rate(), 8000);
    EXPECT_EQ(figureTitle(app->fig1)->text(), "Signal du microphone en direct");
    // 12.3 s make 98400 samples, more than the 80000 that ten seconds hold, so the oldest 18400
    // must be dropped.
    nourrir(ton(12.3, 8000), 800, false);
    vue().draw_frame();
    // A copy, taken with the axis range before the stop, because both are needed afterwards to
    // work out where the frame lies in the kept sound.
    const LiveView::Frame derniere = vue().last_frame();
    ASSERT_TRUE(derniere.triggered);
    const QCPRange x = app->fig1->xAxis->range();
    app->btn_oscilloscope_rouge->click();
    ASSERT_TRUE(fini());
    EXPECT_FALSE(app->btn_oscilloscope_rouge->isVisible());
    EXPECT_FALSE(audio->input_open());
    // Sample for sample the last ten seconds fed, conditioned as every sound is.
    std::vector<double> attendu(fournis_.end() - 80000, fournis_.end());
    condition_signal(attendu, 8000);
    ASSERT_EQ(app->nombre_echantillons(), 80000);
    EXPECT_EQ(*app->data, attendu);
    EXPECT_EQ(app->samplerate, 8000);
    EXPECT_EQ(app->intitule_signal, "Signal enregistré avec le microphone  (fe = 8000  Hz)");
    EXPECT_EQ(figureTitle(app->fig1)->text(), app->titre_ax1);
    // The view: the last frame, where it lies in the kept sound.
    const double debut = double(fournis_.size() - 80000);
    const QCPRange vue_gardee = app->fig1->xAxis->range();
    // The trigger counts samples from the start of the live view, while the axis was in seconds
    // around it. With 18400 samples dropped, a trigger at 98000 and a lower bound of 0 give (98000
    // - 18400) / 8000 = 9.95 s in the kept sound.
    EXPECT_NEAR(vue_gardee.lower, (derniere.trigger + x.lower * 8000 - debut) / 8000, 1e-9);
    EXPECT_NEAR(vue_gardee.upper, (derniere.trigger + x.upper * 8000 - debut) / 8000, 1e-9);
    EXPECT_EQ(app->text_duree_selection->text(), "Durée de la sélection : 0.0200 s");
    // Home gives the whole sound.
    app->toolbar_fig1->home();
    EXPECT_NEAR(app->fig1->xAxis->range().upper, 10.0, 1e-9);
}

TEST_F(LiveViewTest, WhileLiveTheGuardedCommandsDoNothingButTheTableOpens) {
    demarrer_direct(8000);
    // Compares the pointer to the samples later on, not their values: even an equal copy put in
    // its place would fail the test.
    const auto avant = app->data;
    const int dialogues = dialogues_ouverts;
    app->ouvrir_fichier_audio();
    app->sauvegarder_signal_wav();
    app->enregistrer_avec_micro();
    app->ecouter_signal();
    app->toplevel_sonotheque();
    app->toplevel_parametres();
    // Compared with the count noted before, so that only dialogs opened by these commands matter.
    EXPECT_EQ(dialogues_ouverts, dialogues);
    EXPECT_FALSE(app->is_recording);
    EXPECT_TRUE(audio->played().empty());
    EXPECT_FALSE(app->sonotheque_toplevel);
    EXPECT_FALSE(app->parametres_toplevel);
    EXPECT_TRUE(boites_ouvertes().empty());
    EXPECT_EQ(app->data, avant);
    app->afficher_tableau_frequence();
    EXPECT_TRUE(app->tableau_toplevel_window);
    app->fermer_toplevel_tableau();
    // The spectrum panel opens and closes as always.
    app->afficher_spectre_frequence();
    EXPECT_TRUE(app->spectre_frequence);
    app->afficher_spectre_frequence();
    EXPECT_FALSE(app->spectre_frequence);
    app->arreter_oscilloscope();
    ASSERT_TRUE(fini());
    // Nothing long enough came: the sound and the graphs stay as they were.
    EXPECT_EQ(app->data, avant);
    EXPECT_TRUE(app->signal_onde->visible());
    EXPECT_FALSE(vue().trace()->visible());
}

TEST_F(LiveViewTest, ANoisyToneStandsStillFrameAfterFrame) {
    demarrer_direct(48000);
    nourrir(ton(0.2, 48000));
    std::vector<double> phases;
    // The tone's period is 48000 / 440 = 109.09 samples. The remainder of the trigger position by
    // it is the phase at which the frame starts, and a picture that stands still has the same
    // phase each time.
    vue().set_frame_observer([&](const LiveView::Frame& f) {
        if (f.triggered) phases.push_back(std::fmod(f.trigger, 48000.0 / 440.0));
    });
    nourrir(ton(1.5, 48000), 800, true);  // a frame every 16.7 ms
    // Removed because the observer refers to the local `phases`, while more frames are drawn
    // below.
    vue().set_frame_observer({});
    // 72000 samples in blocks of 800 make 90 frames, of which at least 80 must have found their
    // trigger.
    ASSERT_GE(phases.size(), 80u);
    const double periode = 48000.0 / 440.0;
    double pire = 0;
    for (std::size_t k = 1; k < phases.size(); ++k) {
        double d = std::abs(phases[k] - phases[k - 1]);
        // Phases wrap round, so the shorter way is taken: from 0.5 to 109.0 the plain difference
        // is 108.5, but the real shift is only 0.59 samples.
        pire = std::max(pire, std::min(d, periode - d));
    }
    // Less than one sample of shift between neighbouring frames, out of a period of 109.
    EXPECT_LT(pire, 1.0);
    EXPECT_FALSE(vue().free_running_shown());
    // The frame shows the samples around the trigger, at time 0 on the axis.
    const LiveTrace* t = vue().trace();
    EXPECT_NEAR(t->x0() + t->dx() * double(t->pointCount() - 1), 0.020, 3.0 / 48000);

    // Off: the view runs free and says nothing.
    vue().set_trigger_settings({false, std::nullopt});
    nourrir(ton(0.1, 48000), 800, true);
    EXPECT_FALSE(vue().last_frame().triggered);
    EXPECT_FALSE(vue().free_running_shown());
    EXPECT_FALSE(vue().level_marker()->visible());
    // On again over silence: no crossing, and it says so.
    vue().set_trigger_settings({});
    // Six frames of pure zeros. Unlike with the trigger off, the view is looking for a crossing
    // here and must report that it finds none.
    nourrir(std::vector<float>(4800, 0.0f), 800, true);
    EXPECT_FALSE(vue().last_frame().triggered);
    EXPECT_TRUE(vue().free_running_shown());
}

TEST_F(LiveViewTest, TheLevelIsTypedOrDraggedOnTheGraph) {
    demarrer_direct(48000);
    nourrir(ton(0.2, 48000), 800, true);
    LiveControls* c = vue().controls();
    EXPECT_TRUE(c->isVisible());
    // Shown as long as no level is chosen, in which case the settings hold no value.
    EXPECT_EQ(c->level_box()->text(), "auto");
    c->level_box()->setValue(0.25);
    ASSERT_TRUE(vue().trigger_settings().level);
    EXPECT_DOUBLE_EQ(*vue().trigger_settings().level, 0.25);
    EXPECT_DOUBLE_EQ(vue().level_marker()->point1->coords().y(), 0.25);
    // Dragged down to -0.5 from where it is drawn.
    app->fig1->replot();
    QCustomPlot* f = app->fig1;
    const int x = int(f->xAxis->coordToPixel(0.01));
    // The drag goes from 0.25 to -0.25. Both ends are turned into pixels by the axis itself, so
    // the test does not depend on the size of the graph.
    const QPoint depart(x, int(std::lround(f->yAxis->coordToPixel(0.25))));
    const QPoint arrivee(x, int(std::lround(f->yAxis->coordToPixel(-0.25))));
    QTest::mousePress(f, Qt::LeftButton, {}, depart);
    // Built by hand to carry what a real drag does: no button as the cause of the event, but the
    // left one held down.
    QMouseEvent move(QEvent::MouseMove, arrivee, f->mapToGlobal(arrivee), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(f, &move);
    QTest::mouseRelease(f, Qt::LeftButton, {}, arrivee);
    ASSERT_TRUE(vue().trigger_settings().level);
    // The tolerance leaves room for the rounding to whole pixels.
    EXPECT_NEAR(*vue().trigger_settings().level, -0.25, 0.02);
    EXPECT_NEAR(c->level_box()->value(), -0.25, 0.02);
    // The drag made no selection.
    EXPECT_FALSE(app->span_ax1->isShown());
    // A frame starts where the tone (amplitude 0.5) rises through the level:
    // sin = -1/2, eleven twelfths into its period.
    const double niveau = *vue().trigger_settings().level;
    nourrir(ton(0.1, 48000), 800, true);
    ASSERT_TRUE(vue().last_frame().triggered);
    const double periode = 48000.0 / 440.0;
    const double phase = std::fmod(vue().last_frame().trigger, periode) / periode;
    // asin(-0.5) is -1/12 of a turn, and adding 1 brings it to 11/12, about 0.917, in the range of
    // the remainder above. The level really reached by the drag is used, as it may differ slightly
    // from -0.25.
    const double attendue = 1.0 + std::asin(niveau / 0.5) / (2 * std::numbers::pi);
    EXPECT_NEAR(phase, attendue, 0.02);
}

TEST_F(LiveViewTest, ZoomStaysBetweenAMillisecondAndTwoSecondsAndHomeGivesTwentyMilliseconds) {
    demarrer_direct(8000);
    EXPECT_NEAR(app->fig1->xAxis->range().size(), 0.020, 1e-12);
    EXPECT_NEAR(app->fig1->yAxis->range().lower, -1.0, 1e-12);
    // Asks for 0.1 ms and gets the lower limit, 1 ms.
    app->toolbar_fig1->applyView({0.0, 0.0001, -0.5, 0.5});
    EXPECT_NEAR(app->fig1->xAxis->range().size(), 0.001, 1e-9);
    app->toolbar_fig1->history().push(app->toolbar_fig1->currentView());
    // Asks for 5 s and gets the upper limit, 2 s.
    app->toolbar_fig1->applyView({-1.0, 4.0, -0.5, 0.5});
    EXPECT_NEAR(app->fig1->xAxis->range().size(), 2.0, 1e-9);
    app->toolbar_fig1->home();
    EXPECT_NEAR(app->fig1->xAxis->range().lower, 0.0, 1e-12);
    EXPECT_NEAR(app->fig1->xAxis->range().upper, 0.020, 1e-12);
    EXPECT_NEAR(app->fig1->yAxis->range().upper, 1.0, 1e-12);
}

TEST_F(LiveViewTest, TheSpectrumPanelShowsThePeakOfTheLatestSamples) {
    demarrer_direct(48000);
    app->afficher_spectre_frequence();
    ASSERT_TRUE(app->spectre_frequence);
    // Checked again at the end: new spectra must not undo the user's zoom.
    app->fig2->xAxis->setRange(300, 600);  // zoomed while it runs
    // 38400 samples, more than the 32768 on which the tolerance below is based.
    nourrir(ton(0.8, 48000));
    // The condition draws a frame at each try, since nothing else in this test makes the view take
    // in and show a new spectrum on demand.
    ASSERT_TRUE(attendre_que([&] {
        vue().draw_frame();
        return vue().peak_shown().startsWith("Pic : 44");
    }));
    const QString texte = vue().peak_shown();
    ASSERT_TRUE(texte.endsWith(" Hz")) << texte.toStdString();
    const double pic = texte.mid(6, texte.size() - 9).replace(',', '.').toDouble();
    // One step between neighbouring lines of a 32768-point spectrum, 48000 / 32768 = 1.46 Hz.
    EXPECT_NEAR(pic, 440.0, 48000.0 / 32768) << texte.toStdString();
    EXPECT_TRUE(app->fig2->toolTip().contains("fenêtre de Hann"));
    EXPECT_EQ(app->fig2->xAxis->range(), QCPRange(300, 600));
    // The stored sound's spectrum is hidden while the live one takes its place on the same graph.
    EXPECT_FALSE(app->signal_spectre->visible());
    EXPECT_TRUE(vue().spectrum_trace()->visible());
}

TEST_F(LiveViewTest, LevelIsWrittenAndClippingSaysSaturation) {
    demarrer_direct(8000);
    nourrir(ton(0.5, 8000, 440.0, 300.0, 0.5));
    QTest::qWait(250);
    vue().draw_frame();
    EXPECT_EQ(vue().level_shown(), "RMS : \u22129 dB    Crête : \u22126 dB");
    EXPECT_FALSE(vue().saturation_shown());
    // Cutting a sine of amplitude 1.5 at 1 flattens it wherever it exceeds two thirds of its
    // height, so about half of these 400 samples sit at full scale.
    std::vector<float> ecrete = ton(0.05, 8000, 440.0, 300.0, 1.5);
    for (float& x : ecrete) x = std::clamp(x, -1.0f, 1.0f);  // a clipped tone
    nourrir(ecrete);
    vue().draw_frame();
    QTest::qWait(250);
    vue().draw_frame();
    EXPECT_TRUE(vue().saturation_shown());
}

TEST_F(LiveViewTest, ALostDeviceStopsWithTheMicrophoneMessageAndKeepsTheCapture) {
    demarrer_direct(8000);
    nourrir(ton(2.0, 8000));
    audio->lose_input();
    ASSERT_TRUE(attendre_que([&] { return dernier_message() == kMessageMicroDirect; }));
    EXPECT_FALSE(vue().drawing());
    ASSERT_TRUE(fini());
    // All of the 2 s fed: the loss of the device drops nothing, and the ten-second limit is not
    // reached.
    EXPECT_EQ(app->nombre_echantillons(), 16000);
    EXPECT_FALSE(app->btn_oscilloscope_rouge->isVisible());
    EXPECT_EQ(app->intitule_signal, "Signal enregistré avec le microphone  (fe = 8000  Hz)");
}

TEST_F(LiveViewTest, AStalledDeviceIsToldAtOnceAndItsCaptureKeptOnceItAnswers) {
    // A short limit, so that the stall is noticed in 0.3 s instead of the default 30.
    demarrer_direct(8000, std::chrono::milliseconds(300));
    nourrir(ton(1.0, 8000));
    // Runs its deleter on leaving the scope, even though the pointer is null. If an ASSERT ends
    // the test early, the device is still released and the stop waiting for it can finish.
    const std::shared_ptr<void> relache(nullptr, [this](void*) { audio->set_stall(false); });
    audio->set_stall(true);
    ASSERT_TRUE(attendre_que([&] { return dernier_message() == kMessageMicroDirect; }));
    EXPECT_FALSE(vue().drawing());
    EXPECT_TRUE(app->vue_directe_active());  // its stop waits for the device, off this thread
    audio->set_stall(false);
    ASSERT_TRUE(fini());
    EXPECT_EQ(app->nombre_echantillons(), 8000);
}

TEST_F(LiveViewTest, QuittingWhileLiveAsksAndEndsCleanly) {
    demarrer_direct(8000);
    nourrir(ton(0.5, 8000));
    // Arranged before the call, because fermer_application() waits for the answer inside the box.
    // The fixture's timer clicks the button from there.
    repondre_prochaine_boite("Non");
    app->fermer_application();
    // Still empty: the function standing for the process exit was not called.
    EXPECT_FALSE(statut_fin);
    EXPECT_TRUE(vue().drawing());
    repondre_prochaine_boite("Oui");
    app->fermer_application();
    EXPECT_EQ(statut_fin, 0);
    // The recorded exit returns instead of ending the process, so the test can go on and see the
    // live view stop and the device close.
    ASSERT_TRUE(fini());
    EXPECT_FALSE(audio->input_open());
}

TEST_F(LiveViewTest, WithoutAMicrophoneOnlyTheMessageComes) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    // Taken away only after the start-up microphone test, so the failure comes from the click and
    // not from the start.
    audio->set_input(std::nullopt);
    app->btn_oscilloscope->click();
    ASSERT_TRUE(fini());
    EXPECT_EQ(dernier_message(), kMessageMicroDirect);
    EXPECT_FALSE(app->btn_oscilloscope_rouge->isVisible());
    EXPECT_FALSE(vue().showing());
    EXPECT_TRUE(app->probleme_avec_micro);
}

}  // namespace
