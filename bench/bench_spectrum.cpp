// The spectrum of a run of samples against a bare FFTW real-input transform of
// the same length, planned beforehand with the same planner flag; the memory a
// long spectrum needs and keeps; what the huge-page hints save.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/fft_engine.h"
#include "analysis/spectrum.h"
#include "app/analysis_screen/spectrum_tasks.h"
#include "plot/minmax_summary.h"

namespace {

constexpr std::int64_t kLengths[] = {441000, 1048576, 1048573, 10584000};
// A length met at the end of a drag over a long sound: 797 * 13147.
constexpr std::int64_t kColdOnlyLengths[] = {10478159};

std::vector<double> signal(std::int64_t n) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j)
        x[j] = std::sin(2 * std::numbers::pi * 440.0 * j / 44100.0) + noise(gen);
    return x;
}

// FFTW's real-input transform of x, planned as the program plans it.
class BareFftw {
public:
    explicit BareFftw(const std::vector<double>& x) : n_(static_cast<std::int64_t>(x.size())) {
        in_ = fftw_alloc_real(static_cast<std::size_t>(n_));
        out_ = fftw_alloc_complex(static_cast<std::size_t>(n_ / 2 + 1));
        std::lock_guard lock(fftw_planner_mutex());
        plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n_), in_, out_, FFTW_ESTIMATE);
        std::copy(x.begin(), x.end(), in_);
    }
    ~BareFftw() {
        {
            std::lock_guard lock(fftw_planner_mutex());
            fftw_destroy_plan(plan_);
        }
        fftw_free(in_);
        fftw_free(out_);
    }
    BareFftw(const BareFftw&) = delete;
    BareFftw& operator=(const BareFftw&) = delete;
    void run() {
        fftw_execute(plan_);
        benchmark::DoNotOptimize(out_);
    }

private:
    std::int64_t n_;
    double* in_;
    fftw_complex* out_;
    fftw_plan plan_;
};

long kib_of(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double seconds_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration times one spectrum, then the bare FFTW transform of the same
// length, so that each finds the caches as the other left them: the machine's
// moods touch both alike, and the median of the
// per-pair ratios stays steady where single timings move by a third.
void spectrum(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    Spectrum s;
    compute_spectrum(x, 44100.0, s);  // plans and buffers made before the timing
    BareFftw bare(x);
    bare.run();
    std::vector<double> ratios, times;
    for (auto _ : state) {
        const double t = seconds_of([&] {
            compute_spectrum(x, 44100.0, s);
            benchmark::DoNotOptimize(s.magnitudes.data());
        });
        const double t_bare = seconds_of([&] { bare.run(); });
        state.SetIterationTime(t);
        times.push_back(t);
        ratios.push_back(t / t_bare);
    }
    state.counters["ratio_median"] = median(ratios);
    state.counters["median_ms"] = 1e3 * median(times);
}

// First spectrum of a length: planning included.
void spectrum_cold(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    for (auto _ : state) {
        clear_dft_plans();
        const Spectrum s = compute_spectrum(x, 44100.0);
        benchmark::DoNotOptimize(s.magnitudes.data());
    }
}

void fftw_bare(benchmark::State& state, std::int64_t n) {
    BareFftw bare(signal(n));
    bare.run();
    for (auto _ : state) bare.run();
}

// A spectrum whose plan and arrays are all made afresh (a long length, too
// large to keep), with the huge-page hints and without, as interleaved pairs:
// ratio_median below 1 is what the hints save.
void spectrum_huge_pages(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    std::vector<double> ratios;
    auto once = [&](bool hints) {
        set_huge_page_hints(hints);
        clear_dft_plans();
        workspace().trim(0);
        return seconds_of([&] {
            const Spectrum s = compute_spectrum(x, 44100.0);
            benchmark::DoNotOptimize(s.magnitudes.data());
        });
    };
    for (auto _ : state) {
        const double with = once(true);
        const double without = once(false);
        state.SetIterationTime(with);
        ratios.push_back(with / without);
    }
    set_huge_page_hints(true);
    state.counters["ratio_median"] = median(ratios);
}

// What a spectrum of n points keeps once it is drawn, and what it needed
// meanwhile, over the memory of the process with the samples in it. Computed
// on a worker as in the program; the result is kept, as the graph keeps it.
void spectrum_memory(benchmark::State& state, std::int64_t n) {
    const auto x = std::make_shared<const std::vector<double>>(signal(n));
    double peak = 0, retained = 0;
    for (auto _ : state) {
        clear_dft_plans();
        std::shared_ptr<const MinMaxSummary> kept;
        SpectrumTasks tasks([&](const SpectrumResult&, std::shared_ptr<const MinMaxSummary> s) {
            kept = std::move(s);
        });
        const long idle = kib_of("VmRSS:");
        reset_peak_rss();
        tasks.submit({x, 0, n, 44100.0});
        tasks.wait_idle();
        peak = double(kib_of("VmHWM:") - idle) * 1024.0;
        retained = double(kib_of("VmRSS:") - idle) * 1024.0;
        if (!kept) state.SkipWithError("no spectrum");
    }
    state.counters["peak_over_idle_bytes"] = peak;
    state.counters["retained_over_idle_bytes"] = retained;
    state.counters["goal_retained_bytes"] = 200e6;
}

const bool registered = [] {
    for (std::int64_t n : kLengths) {
        const std::string suffix = std::to_string(n);
        benchmark::RegisterBenchmark(std::string("fftw_bare/").append(suffix).c_str(), fftw_bare, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // At least 9 interleaved pairs; many more for the short ones, whose ratio
        // moves most with the machine's noise.
        benchmark::RegisterBenchmark(std::string("spectrum/").append(suffix).c_str(), spectrum, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(n > 2'000'000 ? 9 : 201);
        benchmark::RegisterBenchmark(std::string("spectrum_cold/").append(suffix).c_str(),
                                     spectrum_cold, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    for (std::int64_t n : kColdOnlyLengths)
        benchmark::RegisterBenchmark(("spectrum_cold/" + std::to_string(n)).c_str(), spectrum_cold,
                                     n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    for (std::int64_t n : {std::int64_t{10000019}, std::int64_t{10584000}})
        benchmark::RegisterBenchmark(("spectrum_huge_pages/" + std::to_string(n)).c_str(),
                                     spectrum_huge_pages, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
    benchmark::RegisterBenchmark("spectrum_memory/10000019", spectrum_memory, 10000019)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    return true;
}();

}  // namespace
