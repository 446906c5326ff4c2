// The analysis screen as the user drives it: opening long sounds, panning the
// waveform, and panning with the spectrum panel shown.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "analysis/fft_engine.h"
#include "analysis/sample_range.h"
#include "app/app.h"
#include "bench_files.h"
#include "support/fake_audio_device.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One window for every benchmark, built beside the data files, with a
// scripted sound device so that no real device is touched.
App& fenetre() {
    static App* app = [] {
        if (!QDir("images").exists())
            QDir::setCurrent(QCoreApplication::applicationDirPath() + "/..");
        auto audio = std::make_shared<FakeAudioDevice>();
        audio->set_accepted_rates({44100});
        AppServices s;
        s.audio = audio;
        s.regler_niveau_micro = [](int) { return true; };
        auto* a = new App(s);
        a->attendre_travaux();  // the device's rates and the settings
        a->show();
        QCoreApplication::processEvents();
        a->setWindowState(Qt::WindowNoState);
        a->resize(1920, 1080);
        a->affichage_analyse_onde_sonore();
        QCoreApplication::processEvents();
        return a;
    }();
    return *app;
}

// Replaces the Signal by `samples` at `rate`, as a recording does.
void charger(App& app, std::vector<double> samples, int rate) {
    app.samplerate = rate;
    app.data = std::make_shared<std::vector<double>>(std::move(samples));
    app.maj_graphique_onde_sonore();
    app.attendre_spectre();
}

std::vector<double> ton(double secondes, int rate) {
    std::vector<double> x(static_cast<size_t>(secondes * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.6 * std::sin(2 * M_PI * 440.0 * double(i) / rate) +
               0.3 * std::sin(2 * M_PI * 1250.0 * double(i) / rate);
    return x;
}

long kib_de(const char* champ) {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(champ, 0) == 0) return std::stol(ligne.substr(std::strlen(champ)));
    return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double mediane(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// Longest stretch the main thread spent without handling its events, measured
// by a timer that beats every millisecond (the gap between two beats).
class Battement {
public:
    Battement() {
        QObject::connect(&minuterie_, &QTimer::timeout, [this] {
            pire_ = std::max(pire_, ms_since(dernier_));
            dernier_ = Clock::now();
        });
        minuterie_.start(1);
    }
    // Counts the stretch since the last beat too.
    double pire_ms() const { return std::max(pire_, ms_since(dernier_)); }

private:
    QTimer minuterie_;
    Clock::time_point dernier_ = Clock::now();
    double pire_ = 0;
};

// Opening a file until it is drawn, and the bare read of the same file, as
// interleaved pairs: ratio_median is the median of the per-pair ratios.
void BM_open_to_drawn(benchmark::State& state) {
    App& app = fenetre();
    const std::string& chemin = bench_wav(static_cast<int>(state.range(0)));
    double pic = 0, pire_ms = 0, trames = 0;
    std::vector<double> rapports, durees;
    for (auto _ : state) {
        charger(app, std::vector<double>(2, 0.0), 44100);  // the previous sound goes
        QCoreApplication::processEvents();
        const long avant = kib_de("VmRSS:");
        reset_peak_rss();
        const auto debut = Clock::now();
        {
            Battement battement;
            app.lire_fichier_audio(QString::fromStdString(chemin));
            app.attendre_travaux();
            app.fig1->replot(QCustomPlot::rpImmediateRefresh);
            pire_ms = std::max(pire_ms, battement.pire_ms());
        }
        const double ms = ms_since(debut);
        durees.push_back(ms);
        trames = double(app.nombre_echantillons());
        pic = std::max(pic, double(kib_de("VmHWM:") - avant) * 1024.0);
        state.SetIterationTime(ms / 1000.0);

        charger(app, std::vector<double>(2, 0.0), 44100);  // memory as before the open
        const auto debut_nu = Clock::now();
        bare_read_file(chemin);
        rapports.push_back(ms / ms_since(debut_nu));
    }
    state.counters["frames"] = trames;
    state.counters["peak_rss_over_idle_bytes"] = pic;
    state.counters["goal_bytes"] = 1.1 * 8.0 * trames;
    state.counters["max_main_thread_busy_ms"] = pire_ms;
    state.counters["ratio_median"] = mediane(rapports);
    // Beside the mean that the benchmark reports: what a run of the program
    // is compared with (the median), and the quickest.
    state.counters["median_ms"] = mediane(durees);
    state.counters["fastest_ms"] = *std::min_element(durees.begin(), durees.end());
}
BENCHMARK(BM_open_to_drawn)
    ->Name("open_to_drawn")
    ->ArgName("min")
    ->Arg(10)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// One pan step: the limits move by 1 % of the view, then both graphs are drawn.
void pas(App& app, double& sens) {
    const QCPRange r = app.fig1->xAxis->range();
    double d = r.size() * 0.01 * sens;
    if (r.upper + d > app.duration || r.lower + d < 0) {
        sens = -sens;
        d = -d;
    }
    app.fig1->xAxis->setRange(r.lower + d, r.upper + d);
}

void BM_pan_step_waveform(benchmark::State& state) {
    App& app = fenetre();
    app.lire_fichier_audio(QString::fromStdString(bench_wav(60)));
    app.attendre_travaux();
    if (app.spectre_frequence) app.afficher_spectre_frequence();
    app.fig1->xAxis->setRange(1000, 1600);
    double sens = 1;
    for (auto _ : state) {
        pas(app, sens);
        app.fig1->replot(QCustomPlot::rpImmediateRefresh);
    }
    benchmark::DoNotOptimize(app.text_duree_selection->text());
}
BENCHMARK(BM_pan_step_waveform)
    ->Name("pan_step/waveform")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_pan_step_with_spectrum(benchmark::State& state) {
    App& app = fenetre();
    charger(app, ton(60, 44100), 44100);
    if (!app.spectre_frequence) app.afficher_spectre_frequence();
    app.attendre_spectre();
    app.fig1->xAxis->setRange(20, 30);  // 10 s visible: 441000 samples
    app.attendre_spectre();
    std::vector<double> durees;
    double sens = 1;
    for (auto _ : state) {
        const auto debut = Clock::now();
        pas(app, sens);
        // As in the event loop: the waveform is drawn while the worker
        // computes the spectrum, which is drawn when it arrives.
        app.fig1->replot(QCustomPlot::rpImmediateRefresh);
        app.attendre_spectre();
        app.fig2->replot(QCustomPlot::rpImmediateRefresh);
        const double ms = ms_since(debut);
        durees.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(durees.begin(), durees.end());
    state.counters["median_ms"] = durees.empty() ? 0 : durees[durees.size() / 2];
}
BENCHMARK(BM_pan_step_with_spectrum)
    ->Name("pan_step/with_spectrum")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

double fftw_nu_ms(std::int64_t n) {
    double* in = fftw_alloc_real(size_t(n));
    fftw_complex* out = fftw_alloc_complex(size_t(n / 2 + 1));
    fftw_plan plan;
    {
        std::lock_guard verrou(fftw_planner_mutex());
        plan = fftw_plan_dft_r2c_1d(int(n), in, out, FFTW_ESTIMATE);
    }
    std::fill(in, in + n, 0.5);
    fftw_execute(plan);  // warm
    const auto debut = Clock::now();
    fftw_execute(plan);
    const double ms = ms_since(debut);
    {
        std::lock_guard verrou(fftw_planner_mutex());
        fftw_destroy_plan(plan);
    }
    fftw_free(in);
    fftw_free(out);
    return ms;
}

// A drag of 30 pan steps over a 60 s sound at 176.4 kHz viewed whole: the
// window must stay responsive while the spectra of ~10.6 million samples are
// computed, and show the last one soon after the motion stops.
void BM_drag_long(benchmark::State& state) {
    App& app = fenetre();
    const int rate = 176400;
    charger(app, ton(60, rate), rate);
    if (!app.spectre_frequence) app.afficher_spectre_frequence();
    app.attendre_spectre();
    double pire_ms = 0, latence_ms = 0, rapport = 0;
    for (auto _ : state) {
        app.fig1->xAxis->setRange(0, 60);
        app.attendre_spectre();
        // A heartbeat on the main thread: the longest gap between two beats is the
        // longest stretch the main thread was busy.
        auto dernier = Clock::now();
        double pire = 0;
        QTimer battement;
        QObject::connect(&battement, &QTimer::timeout, [&] {
            pire = std::max(pire, ms_since(dernier));
            dernier = Clock::now();
        });
        battement.start(1);
        for (int i = 0; i < 30; ++i) {
            const QCPRange r = app.fig1->xAxis->range();
            app.fig1->xAxis->setRange(r.lower + 0.02, r.upper + 0.02);
            app.fig1->replot(QCustomPlot::rpQueuedReplot);
            const auto t = Clock::now();
            while (ms_since(t) < 16) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        const auto fin = Clock::now();
        const std::uint64_t voulu = app.generation_spectre_demandee();
        while (app.generation_spectre_dessinee() < voulu)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        app.fig2->replot(QCustomPlot::rpImmediateRefresh);
        latence_ms = ms_since(fin);
        battement.stop();
        pire_ms = pire;
        const QCPRange r = app.fig1->xAxis->range();
        const SampleRange run =
            visible_sample_run(r.lower, r.upper, app.nombre_echantillons(), rate);
        rapport = latence_ms / fftw_nu_ms(run.count());
    }
    state.counters["max_main_thread_busy_ms"] = pire_ms;
    state.counters["final_latency_ms"] = latence_ms;
    state.counters["final_latency_over_fftw"] = rapport;
}
BENCHMARK(BM_drag_long)
    ->Name("drag_long")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A 2 s sound's spectrum asked while that of a 60 min sound computes: how
// much longer than its own time it takes to be drawn (extra_wait_ms), and the
// longest stretch the main thread was busy meanwhile.
void BM_spectrum_supersede(benchmark::State& state) {
    App& app = fenetre();
    const std::vector<double> court = ton(2, 44100);
    const std::vector<double> long_son = ton(3600, 44100);
    if (!app.spectre_frequence) app.afficher_spectre_frequence();
    // Replaces the Signal as a recording does, and returns once its whole
    // spectrum is drawn: the time from the request.
    auto jusqu_au_spectre = [&app](const std::vector<double>& son) {
        app.samplerate = 44100;
        app.data = std::make_shared<std::vector<double>>(son);
        const auto debut = Clock::now();
        app.maj_graphique_onde_sonore();
        const std::uint64_t voulu = app.generation_spectre_demandee();
        while (app.generation_spectre_dessinee() < voulu)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return ms_since(debut);
    };
    std::vector<double> surplus, seul;
    double pire_ms = 0;
    for (auto _ : state) {
        seul.push_back(jusqu_au_spectre(court));
        app.samplerate = 44100;
        app.data = std::make_shared<std::vector<double>>(long_son);
        app.maj_graphique_onde_sonore();  // its spectrum starts
        const auto t = Clock::now();
        while (ms_since(t) < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Battement battement;
        const double ms = jusqu_au_spectre(court);
        pire_ms = std::max(pire_ms, battement.pire_ms());
        surplus.push_back(ms - seul.back());
        state.SetIterationTime(ms / 1000.0);
        app.attendre_spectre();  // whatever still runs, before the next round
    }
    state.counters["extra_wait_ms"] = mediane(surplus);
    state.counters["extra_wait_max_ms"] = *std::max_element(surplus.begin(), surplus.end());
    state.counters["own_ms"] = mediane(seul);
    state.counters["max_main_thread_busy_ms"] = pire_ms;
    state.counters["goal_extra_wait_ms"] = 100;
}
BENCHMARK(BM_spectrum_supersede)
    ->Name("spectrum_supersede")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
