// The live view at 1920 × 1080 with the spectrum panel open, fed by the
// scripted device: the cost of a frame, the latency from a sound's capture to
// its frame on the screen with the share of a core it takes, and the memory
// over a long run.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "analysis/live_spectrum.h"
#include "app/analysis_screen/live_view.h"
#include "app/app.h"
#include "audio/live_capture.h"
#include "plot/live_trace.h"
#include "support/fake_audio_device.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

long kib_of(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A 440 Hz tone with noise 20 dB below it, sample after sample.
struct Source {
    std::mt19937 gen{1};
    std::normal_distribution<double> noise{0.0, 0.3 / std::sqrt(2.0) / 10.0};
    std::int64_t n = 0;
    void fill(float* out, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i, ++n)
            out[i] = float(0.3 * std::sin(2 * std::numbers::pi * 440.0 * double(n) / kRate) +
                           noise(gen));
    }
};

struct LiveWindow {
    std::shared_ptr<FakeAudioDevice> audio = std::make_shared<FakeAudioDevice>();
    App* app = nullptr;
};

// One window for these benchmarks, the live view running at 48 kHz with the
// spectrum panel open.
LiveWindow& live_window() {
    static LiveWindow* w = [] {
        if (!QDir("images").exists())
            QDir::setCurrent(QCoreApplication::applicationDirPath() + "/..");
        auto* lw = new LiveWindow;
        lw->audio->set_accepted_rates({kRate});
        lw->audio->set_input(InputInfo{1, 0.035});
        AppServices s;
        s.audio = lw->audio;
        s.regler_niveau_micro = [](int) { return true; };
        lw->app = new App(s);
        App& app = *lw->app;
        app.attendre_travaux();
        app.show();
        QCoreApplication::processEvents();
        app.setWindowState(Qt::WindowNoState);
        app.resize(1920, 1080);
        app.affichage_analyse_onde_sonore();
        app.afficher_spectre_frequence();
        QCoreApplication::processEvents();
        return lw;
    }();
    return *w;
}

void start_live(App& app) {
    app.freq_echant_selectionnee = kRate;
    app.oscilloscope_en_direct();
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!app.vue_directe()->drawing() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void stop_live(App& app) {
    app.arreter_oscilloscope();
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (app.vue_directe_active() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One frame of the oscilloscope (its trigger and its drawing), and one
// refresh of the spectrum (its transform and its drawing): the main thread
// draws about five frames per refresh.
void BM_live_frame(benchmark::State& state) {
    LiveWindow& w = live_window();
    App& app = *w.app;
    start_live(app);
    LiveView& live = *app.vue_directe();
    Source source;
    std::vector<float> block(800);  // a frame's worth at 48 kHz
    for (int i = 0; i < 60; ++i) {   // a second of sound first
        source.fill(block.data(), 800);
        w.audio->deliver(block);
    }
    const std::int64_t n = LiveSpectrum::length_for(kRate);
    LiveSpectrum spectrum(n, kRate);
    LiveSpectrumResult result;
    std::vector<double> frames, refreshes;
    for (auto _ : state) {
        source.fill(block.data(), 800);
        w.audio->deliver(block);
        const auto t0 = Clock::now();
        live.draw_frame();
        const auto t1 = Clock::now();
        LiveCapture& c = *live.capture();
        spectrum.compute(c.samples(c.end() - n), result);
        live.spectrum_trace()->setFrame(result.magnitudes.data(),
                                        std::int64_t(result.magnitudes.size()), 0.0, result.bin_hz);
        app.fig2->replot(QCustomPlot::rpImmediateRefresh);
        const auto t2 = Clock::now();
        frames.push_back(ms_between(t0, t1));
        refreshes.push_back(ms_between(t1, t2));
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    std::sort(refreshes.begin(), refreshes.end());
    state.counters["frame_ms_median"] = frames[frames.size() / 2];
    state.counters["frame_ms_max"] = frames.back();
    state.counters["spectrum_ms_median"] = refreshes[refreshes.size() / 2];
    state.counters["spectrum_ms_max"] = refreshes.back();
    stop_live(app);
}
BENCHMARK(BM_live_frame)->Name("live_frame")->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Blocks delivered in real time by a thread, as a device does, each stamped
// with the capture time of its first sample: `device latency` before it
// arrives. A click every 200 ms; the latency of a click is from its capture
// to the end of drawing the first frame that shows it. Also the process's
// processor time over the run (all threads) and the longest the main thread
// was busy at once.
void BM_live_latency(benchmark::State& state) {
    LiveWindow& w = live_window();
    App& app = *w.app;
    start_live(app);
    LiveView& live = *app.vue_directe();
    constexpr std::int64_t kBlock = 512;
    constexpr auto kDeviceLatency = std::chrono::milliseconds(35);  // PulseAudio's default high
    const auto seconds = state.range(0);
    for (auto _ : state) {
        struct Click {
            std::int64_t position;
            Clock::time_point captured;
        };
        std::mutex mutex;
        std::vector<Click> clicks;
        std::atomic<bool> done{false};
        std::vector<double> latencies;
        std::size_t next_click = 0;
        std::int64_t frames = 0;
        live.set_frame_observer([&](const LiveView::Frame& f) {
            ++frames;
            std::lock_guard lock(mutex);
            while (next_click < clicks.size() && clicks[next_click].position < f.end) {
                if (clicks[next_click].position >= f.first)
                    latencies.push_back(ms_between(clicks[next_click].captured, f.drawn));
                ++next_click;  // a click the frames went past unseen counts for nothing
            }
        });
        // The main thread's stretches without handling its events (beats
        // 2 ms apart; on a loaded machine they include the time it waited
        // for a core).
        std::vector<double> gaps;
        auto last_beat = Clock::now();
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            gaps.push_back(ms_between(last_beat, now));
            last_beat = now;
        });
        beat.start(2);
        const double cpu0 = cpu_seconds();
        const auto start = Clock::now();
        std::thread device([&] {
            Source source;
            std::vector<float> block(kBlock);
            const auto t0 = Clock::now();
            std::int64_t position = 0;
            for (std::int64_t k = 0; !done; ++k) {
                const auto captured = t0 + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(double(k * kBlock) / kRate));
                std::this_thread::sleep_until(captured + kDeviceLatency);
                source.fill(block.data(), kBlock);
                const std::int64_t first = position;
                const std::int64_t click = (first / (kRate / 5) + 1) * (kRate / 5);
                if (click < first + kBlock) {
                    block[std::size_t(click - first)] = 0.95f;
                    std::lock_guard lock(mutex);
                    clicks.push_back({click, captured + std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::duration<double>(
                                                                double(click - first) / kRate))});
                }
                w.audio->deliver_at(block.data(), kBlock, captured);
                position += kBlock;
            }
        });
        {
            QEventLoop loop;  // waits for events, as the program does
            QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
        }
        done = true;
        device.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = cpu_seconds() - cpu0;
        beat.stop();
        live.set_frame_observer({});
        std::sort(latencies.begin(), latencies.end());
        state.SetIterationTime(wall);
        state.counters["clicks_seen"] = double(latencies.size());
        if (!latencies.empty()) {
            double sum = 0;
            for (double l : latencies) sum += l;
            state.counters["latency_ms_mean"] = sum / double(latencies.size());
            state.counters["latency_ms_max"] = latencies.back();
        }
        state.counters["cpu_share_of_a_core"] = cpu / wall;
        state.counters["frames_per_s"] = double(frames) / wall;
        std::sort(gaps.begin(), gaps.end());
        if (!gaps.empty()) {
            state.counters["main_thread_busy_max_ms"] = gaps.back();
            state.counters["main_thread_busy_p99_ms"] = gaps[gaps.size() * 99 / 100];
        }
    }
    stop_live(app);
}
BENCHMARK(BM_live_latency)->Name("live_latency")->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// `seconds` of sound fed as fast as the frames are drawn (a frame and a
// spectrum refresh per 100 ms of sound): the resident memory after the first
// minute and at the end.
void BM_live_memory(benchmark::State& state) {
    LiveWindow& w = live_window();
    App& app = *w.app;
    const std::int64_t seconds = state.range(0);
    for (auto _ : state) {
        start_live(app);
        LiveView& live = *app.vue_directe();
        Source source;
        std::vector<float> block(kRate / 10);
        long after_a_minute = 0;
        const auto t0 = Clock::now();
        for (std::int64_t k = 0; k < seconds * 10; ++k) {
            source.fill(block.data(), std::int64_t(block.size()));
            w.audio->deliver(block);
            live.draw_frame();
            live.spectrum_task().wait_idle();  // the refresh asked, drawn
            if (k == 600) after_a_minute = kib_of("VmRSS:");
        }
        const long at_end = kib_of("VmRSS:");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["rss_kib_after_1_min"] = double(after_a_minute);
        state.counters["rss_kib_at_end"] = double(at_end);
        state.counters["rss_growth_kib"] = double(at_end - after_a_minute);
        stop_live(app);
    }
}
BENCHMARK(BM_live_memory)->Name("live_memory")->Arg(600)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
