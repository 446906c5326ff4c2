// The spectrum of a run of samples against a bare FFTW real-input transform of
// the same length, planned beforehand with the same planner flag.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/fft_engine.h"
#include "analysis/spectrum.h"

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

void spectrum(benchmark::State& state, std::int64_t n) {
    const std::vector<double> x = signal(n);
    Spectrum s;
    compute_spectrum(x, 44100.0, s);  // plans and buffers made before the timing
    for (auto _ : state) {
        compute_spectrum(x, 44100.0, s);
        benchmark::DoNotOptimize(s.magnitudes.data());
    }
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
    const std::vector<double> x = signal(n);
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan;
    {
        std::lock_guard lock(fftw_planner_mutex());
        plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    std::copy(x.begin(), x.end(), in);
    fftw_execute(plan);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    {
        std::lock_guard lock(fftw_planner_mutex());
        fftw_destroy_plan(plan);
    }
    fftw_free(in);
    fftw_free(out);
}

const bool registered = [] {
    for (std::int64_t n : kLengths) {
        const std::string suffix = std::to_string(n);
        // Compared by their medians over repetitions: a single run of either can
        // meet a busy moment of the machine.
        benchmark::RegisterBenchmark(std::string("fftw_bare/").append(suffix).c_str(), fftw_bare, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(std::string("spectrum/").append(suffix).c_str(), spectrum, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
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
    return true;
}();

}  // namespace
