// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of redrawing the waveform graph at the program's usual size, for sounds of
// one million to 160 million samples, whole and zoomed onto 1 % of the sound. The
// summary is built outside the timed loop; the time should not grow with the length.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot/figure_setup.h"
#include "plot/waveform_plottable.h"

namespace {

constexpr double kRate = 44100.0;

// A tone with noise and sparse clicks. One sound is kept at a time: the largest
// holds 1.28 GB of samples.
std::shared_ptr<const MinMaxSummary> soundOf(int64_t n) {
    static int64_t cachedLength = -1;
    static std::shared_ptr<const MinMaxSummary> cached;
    if (cachedLength == n) return cached;
    cached.reset();
    auto samples = std::make_shared<std::vector<double>>(static_cast<size_t>(n));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const double step = 2.0 * M_PI * 440.0 / kRate;
    double* p = samples->data();
    for (int64_t i = 0; i < n; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double noise = static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
        p[i] = 0.6 * std::sin(step * static_cast<double>(i % 44100)) + 0.1 * noise;
        if (i % 1'000'003 == 0) p[i] = 0.99;
    }
    cached = std::make_shared<const MinMaxSummary>(std::move(samples));
    cachedLength = n;
    return cached;
}

void replotWaveform(benchmark::State& state, int64_t n, bool zoomed) {
    const std::shared_ptr<const MinMaxSummary> sound = soundOf(n);
    QCustomPlot plot;
    FigureStyle style;
    style.title = QStringLiteral("Représentation temporelle du signal");
    style.titleColor = QColor(0xf4, 0x66, 0x1b);
    style.xLabel = QStringLiteral("Temps (s)");
    style.yLabel = QStringLiteral("Amplitude");
    style.yTickLabels = false;
    setupFigure(&plot, style);
    auto* waveform = new WaveformPlottable(plot.xAxis, plot.yAxis);
    waveform->setPen(QPen(QColor(0x0B, 0x99, 0xE4), 1.5));
    waveform->setData(sound, UniformGrid{0.0, 1.0, kRate});
    const double duration = n / kRate;
    if (zoomed)
        plot.xAxis->setRange(0.495 * duration, 0.505 * duration);
    else
        plot.xAxis->setRange(0.0, duration);
    plot.yAxis->setRange(-1.2, 1.2);
    plot.resize(1600, 500);
    plot.show();
    QApplication::processEvents();
    plot.replot(QCustomPlot::rpImmediateRefresh);

    for (auto _ : state) plot.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["samples"] = static_cast<double>(n);
}

const bool kRegistered = [] {
    for (int64_t n : {1'000'000LL, 10'000'000LL, 160'000'000LL}) {
        for (bool zoomed : {false, true}) {
            const std::string name =
                "waveform_replot/" + std::to_string(n) + (zoomed ? "/zoom1pct" : "/whole");
            benchmark::RegisterBenchmark(name.c_str(), replotWaveform, n, zoomed)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
