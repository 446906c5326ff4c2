// The spectrum of a run of samples against a bare FFTW real-input transform of
// the same length, planned beforehand with the same planner flag; of awkward
// lengths against FFTW's transform of the next smooth length; the memory a
// long spectrum needs and keeps; what the huge-page hints save; how soon a
// stop ends a long spectrum.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "analysis/fft_engine.h"
#include "analysis/spectrum.h"
#include "app/analysis_screen/spectrum_tasks.h"
#include "plot/minmax_summary.h"

namespace {

constexpr std::int64_t kLengths[] = {441000, 1048576, 1048573, 10584000};
// A length met at the end of a drag over a long sound: 797 * 13147.
constexpr std::int64_t kColdOnlyLengths[] = {10478159};

// Lengths that a zoom or a pan makes. Above 2^20, 4 min and 10 min at 44.1 kHz:
// the first prime, the first prime times 2, 3, 5 or 7, and the first product of
// two primes above 1000; and two lengths of long sounds met in the program:
// 26460007 = 7 17 43 5171, and 10 min + 1 sample.
constexpr std::int64_t kAwkwardLengths[] = {1048583,  1048585,  1050589,  10584001, 10584003,
                                            10584017, 26460001, 26460002, 26460037, 26460007};
// The same near an hour (and an hour + 1 sample, 5737 * 27673): slower.
constexpr std::int64_t kLongAwkwardLengths[] = {158760013, 158760002, 158760001};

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

// The smallest 2^a 3^b 5^c 7^d at or above n.
std::int64_t smooth_at_least(std::int64_t n) {
    std::int64_t best = std::int64_t{1} << 62;
    for (std::int64_t p7 = 1; p7 < best; p7 *= 7)
        for (std::int64_t p5 = p7; p5 < best; p5 *= 5)
            for (std::int64_t p3 = p5; p3 < best; p3 *= 3) {
                std::int64_t v = p3;
                while (v < n) v *= 2;
                best = std::min(best, v);
            }
    return best;
}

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

struct Pairs {
    std::vector<double> ratios, times, bare_times;
    std::vector<double> cpu_ratios;  // the processor time of all threads, per pair
};

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Each iteration times one spectrum of x, then the bare FFTW transform, so
// that each finds the caches as the other left them: the machine's moods touch
// both alike, and the median of the per-pair ratios stays steady where single
// timings move by a third.
Pairs interleaved_pairs(benchmark::State& state, const std::vector<double>& x, Spectrum& s,
                        BareFftw& bare) {
    Pairs p;
    for (auto _ : state) {
        const double cpu = process_cpu_seconds();
        const double t = seconds_of([&] {
            compute_spectrum(x, 44100.0, s);
            benchmark::DoNotOptimize(s.magnitudes.data());
        });
        const double cpu_bare = process_cpu_seconds();
        const double t_bare = seconds_of([&] { bare.run(); });
        const double cpu_end = process_cpu_seconds();
        state.SetIterationTime(t);
        p.times.push_back(t);
        p.bare_times.push_back(t_bare);
        p.ratios.push_back(t / t_bare);
        p.cpu_ratios.push_back((cpu_bare - cpu) / (cpu_end - cpu_bare));
    }
    return p;
}

// The spectrum of n points against the bare transform of the same length.
void spectrum(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    Spectrum s;
    compute_spectrum(x, 44100.0, s);  // plans and buffers made before the timing
    BareFftw bare(x);
    bare.run();
    const Pairs pairs = interleaved_pairs(state, x, s, bare);
    state.counters["ratio_median"] = median(pairs.ratios);
    state.counters["median_ms"] = 1e3 * median(pairs.times);
}

// A spectrum of an awkward length n against FFTW's real transform of the next
// smooth length, as interleaved pairs (ratio_median); and what its first
// spectrum (plan included) needs at its peak over the process with the sound
// in it, per sample (peak_over_sound_bytes_per_sample), beside what the
// spectrum's memory check counts for it (need_bytes_per_sample).
void spectrum_any_length(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    clear_dft_plans();
    workspace().trim(0);
    Spectrum s;
    const long idle = kib_of("VmRSS:");
    reset_peak_rss();
    const double cold = seconds_of([&] { compute_spectrum(x, 44100.0, s); });
    const double peak = double(kib_of("VmHWM:") - idle) * 1024.0;
    if (s.empty()) {
        state.SkipWithError("no spectrum");
        return;
    }
    const std::int64_t smooth = smooth_at_least(n);
    BareFftw bare(signal(smooth));
    bare.run();
    const Pairs pairs = interleaved_pairs(state, x, s, bare);
    state.counters["ratio_median"] = median(pairs.ratios);
    // Long lengths use both cores: the work they cost, beside the time.
    state.counters["cpu_ratio_median"] = median(pairs.cpu_ratios);
    state.counters["median_ms"] = 1e3 * median(pairs.times);
    state.counters["fftw_smooth_median_ms"] = 1e3 * median(pairs.bare_times);
    state.counters["first_ms"] = 1e3 * cold;
    state.counters["smooth_length"] = double(smooth);
    state.counters["method"] = double(static_cast<int>(dft_method_for(n)));
    state.counters["peak_over_sound_bytes_per_sample"] = peak / double(n);
    state.counters["need_bytes_per_sample"] = double(spectrum_memory_need(n)) / double(n);
    state.counters["goal_ratio"] = 3;
    state.counters["goal_bytes_per_sample"] = 40;
}

// How long a spectrum of n points runs on once its stop is asked, the stop
// coming at several points of its course (plan already made).
void spectrum_cancel(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    Spectrum s;
    const double whole = seconds_of([&] { compute_spectrum(x, 44100.0, s); });
    std::vector<double> lags;
    int step = 0;
    for (auto _ : state) {
        std::stop_source source;
        const auto delay = std::chrono::duration<double>(whole * (0.1 + 0.8 * (step++ % 9) / 8.0));
        std::chrono::steady_clock::time_point asked;
        std::thread stopper([&] {
            std::this_thread::sleep_for(delay);
            asked = std::chrono::steady_clock::now();
            source.request_stop();
        });
        Spectrum local;
        const SpectrumStatus status =
            compute_spectrum(x, 44100.0, local, nullptr, source.get_token());
        const auto ended = std::chrono::steady_clock::now();
        stopper.join();
        if (status == SpectrumStatus::cancelled)
            lags.push_back(std::chrono::duration<double, std::milli>(ended - asked).count());
    }
    std::sort(lags.begin(), lags.end());
    state.counters["whole_ms"] = 1e3 * whole;
    state.counters["cancelled"] = double(lags.size());
    state.counters["lag_median_ms"] = lags.empty() ? 0 : median(lags);
    state.counters["lag_max_ms"] = lags.empty() ? 0 : lags.back();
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
    for (std::int64_t n : kAwkwardLengths)
        benchmark::RegisterBenchmark(("spectrum_any_length/" + std::to_string(n)).c_str(),
                                     spectrum_any_length, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(n > 2'000'000 ? 9 : 51);
    for (std::int64_t n : kLongAwkwardLengths)
        benchmark::RegisterBenchmark(("spectrum_any_length_long/" + std::to_string(n)).c_str(),
                                     spectrum_any_length, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
    // A smooth length, a prime of each kind, and a prime times a prime.
    for (std::int64_t n : {26460000, 26460001, 10000019, 26460037})
        benchmark::RegisterBenchmark(("spectrum_cancel/" + std::to_string(n)).c_str(),
                                     spectrum_cancel, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(9);
    return true;
}();

}  // namespace
