// The speed screen with a 2 s acquisition at 384 kHz (768,000 frames a
// channel): drawing it, moving a span over it, the multiplier and the
// proposal of the span between the two arrivals.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSpinBox>
#include <chrono>

#include "../tests/support/synthetic_clap.h"
#include "app/app.h"
#include "app/speed_screen/app_speed_traces.h"
#include "plot/span_selector.h"
#include "speed/arrival_detection.h"
#include "support/clap_recordings.h"
#include "support/fake_audio_device.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

App& ecran_vitesse() {
    static App* app = [] {
        if (!QDir("images").exists())
            QDir::setCurrent(QCoreApplication::applicationDirPath() + "/..");
        auto audio = std::make_shared<FakeAudioDevice>();
        audio->set_accepted_rates({44100, 384000});
        audio->set_input(InputInfo{2, 0.0348});
        AppServices s;
        s.audio = audio;
        s.regler_niveau_micro = [](int) { return true; };
        auto* a = new App(s);
        a->attendre_travaux();  // the device's rates and the settings
        a->show();
        QCoreApplication::processEvents();
        a->setWindowState(Qt::WindowNoState);
        a->resize(1920, 1080);
        a->affichage_vitesse_onde_sonore();
        QCoreApplication::processEvents();
        return a;
    }();
    return *app;
}

// A recording of `rate` Hz as the worker leaves it, ready to draw.
App::TracesVitesse traces(int rate) {
    ClapScene s;
    s.rate = rate;
    s.seconds = 2.0;
    s.start_rec = std::int64_t(0.0348 * rate);
    s.onset = rate / 2;
    s.delay = std::int64_t(0.002915 * rate);
    s.echo = 0.5;
    const AcquisitionFrames frames = acquisition_frames(2.0, 0.0348, rate);
    std::vector<float> r = stereo_clap(s);
    r.resize(std::size_t(frames.total * 2), 0.0f);
    App::TracesVitesse t;
    preparer_traces_vitesse(std::move(r), frames, rate, t);
    return t;
}

App& dessine(int rate) {
    App& app = ecran_vitesse();
    static int deja = 0;
    if (deja != rate) {
        app.dessiner_acquisition(traces(rate));
        app.fig_vitesse->replot();
        QCoreApplication::processEvents();
        deja = rate;
    }
    return app;
}

void BM_speed_draw(benchmark::State& state) {
    const int rate = int(state.range(0));
    App& app = ecran_vitesse();
    const App::TracesVitesse t = traces(rate);
    for (auto _ : state) {
        const auto debut = Clock::now();
        app.dessiner_acquisition(t);
        app.fig_vitesse->replot();
        state.SetIterationTime(seconds_since(debut));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_speed_draw)
    ->Name("speed_draw")
    ->Arg(384000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void souris(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButton bouton,
            Qt::MouseButtons boutons) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), bouton, boutons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void BM_speed_span_move(benchmark::State& state) {
    App& app = dessine(int(state.range(0)));
    QCustomPlot* f = app.fig_vitesse;
    f->xAxis->setRange(0, 2.0 * state.range(0));
    f->replot();
    const double y = f->axisRect()->center().y();
    const double gauche = f->axisRect()->left() + 100;
    souris(f, QEvent::MouseButtonPress, {gauche, y}, Qt::LeftButton, Qt::LeftButton);
    int pas = 0;
    for (auto _ : state) {
        const QPointF p(gauche + 50 + (pas++ % 400), y);
        const auto debut = Clock::now();
        souris(f, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();  // the deferred redraw of the overlay
        state.SetIterationTime(seconds_since(debut));
    }
    souris(f, QEvent::MouseButtonRelease, {gauche + 200, y}, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_speed_span_move)
    ->Name("speed_span_move")
    ->Arg(384000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_speed_multiplier(benchmark::State& state) {
    App& app = dessine(int(state.range(0)));
    int sens = 1;
    for (auto _ : state) {
        if (app.coef_micro2 == 10) sens = -1;
        if (app.coef_micro2 == 1) sens = 1;
        const auto debut = Clock::now();
        app.spinbox_micro2->stepBy(sens);
        // The step queues its redraw, as it does under the event loop: run it
        // here, or the queued redraws pile up for the next benchmark.
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds_since(debut));
    }
    app.spinbox_micro2->setValue(1);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_speed_multiplier)
    ->Name("speed_multiplier")
    ->Arg(384000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_speed_arrivals(benchmark::State& state) {
    App& app = dessine(int(state.range(0)));
    for (auto _ : state) {
        const auto debut = Clock::now();
        app.proposer_selection_vitesse();
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds_since(debut));
    }
}
BENCHMARK(BM_speed_arrivals)
    ->Name("speed_arrivals")
    ->Arg(384000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The detector alone: on a classroom clap (each microphone in its own room,
// with hum) made at 48 kHz and brought to the acquisition's rate by a
// resampler as the sound server does; and on the 264 KB of a 48 kHz clap whose
// header claims 80 MHz, which must cost what its frames cost.
void BM_clap_arrivals(benchmark::State& state) {
    const int rate = int(state.range(0));
    std::vector<float> frames;
    std::int64_t start_rec = 0;
    if (rate <= 384000) {
        ClapRecording r = clap_recording(kReverb | kHum, rate);
        frames = render_clap(r);
        start_rec = r.start_rec;
    } else {
        ClapScene s;
        s.seconds = 1.4;  // 67,200 frames: 264 KB in 16 bits
        frames = stereo_clap(s);
    }
    for (auto _ : state) benchmark::DoNotOptimize(find_arrivals(frames, start_rec, rate));
}
BENCHMARK(BM_clap_arrivals)
    ->Name("clap_arrivals")
    ->Arg(384000)
    ->Arg(80000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
