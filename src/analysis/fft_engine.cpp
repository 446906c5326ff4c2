#include "analysis/fft_engine.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/chirp_z.h"
#include "analysis/fftw_support.h"
#include "analysis/four_step.h"
#include "analysis/magnitude_passes.h"
#include "analysis/rader.h"
#include "analysis/split_dft.h"

namespace {

// Cached plans: at most this many. A plan of a whole long sound can weigh
// hundreds of megabytes; the bytes kept are bounded by dft_plan_cache_limit().
constexpr std::size_t kMaxPlans = 16;
// Scratch arrays a thread keeps between two transforms.
constexpr std::size_t kKeptScratchBytes = std::size_t{96} << 20;

std::atomic<std::size_t> plan_byte_limit{kDefaultDftPlanCacheBytes};

struct Plan {
    std::int64_t n = 0;
    DftMethod method = DftMethod::direct;
    std::size_t bytes = 0;
    fftw_plan r2c = nullptr;                  // direct
    std::unique_ptr<RealFourStep> four_step;  // direct, long
    std::optional<ChirpZ> chirp_z;            // chirp_z
    std::optional<RaderDft> rader;            // rader
    std::optional<SplitDft> split;            // split

    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan() { retire_plan(r2c); }
};

// Planned on the caller's samples when they are aligned (FFTW_ESTIMATE doesn't
// touch the arrays), else on the scratch array their execution needs anyway.
// A long smooth length goes by blocks (the table in dft_lengths.h).
void make_direct_plan(Plan& plan, std::span<const double> x) {
    if (direct_by_blocks(plan.n)) {
        plan.four_step = std::make_unique<RealFourStep>(plan.n);
        plan.bytes = static_cast<std::size_t>(plan.n) / 64;  // tables of short lengths
        return;
    }
    const auto n = static_cast<std::size_t>(plan.n);
    Workspace& ws = workspace();
    auto* in = const_cast<double*>(x.data());
    if (fftw_alignment_of(in) != 0) in = ws.reals.get(n);
    fftw_complex* out = ws.complexes.get(n / 2 + 1);
    {
        const auto lock = planner_lock();
        plan.r2c = fftw_plan_dft_r2c_1d(static_cast<int>(plan.n), in, out, FFTW_ESTIMATE);
    }
    if (!plan.r2c) throw std::runtime_error("FFTW plan");
    plan.bytes = n * sizeof(double);  // about what FFTW keeps for its twiddles
}

std::shared_ptr<const Plan> make_plan(std::span<const double> x, const std::stop_token& stop) {
    const auto n = static_cast<std::int64_t>(x.size());
    // FFTW's basic interface counts in int.
    if (n > (std::int64_t{1} << 30)) throw std::length_error("transform too long");
    auto plan = std::make_shared<Plan>();
    plan->n = n;
    plan->method = dft_method_for(n);
    switch (plan->method) {
        case DftMethod::direct:
            make_direct_plan(*plan, x);
            break;
        case DftMethod::chirp_z:
            plan->chirp_z.emplace(n, n / 2 + 1);
            plan->bytes = plan->chirp_z->bytes();
            break;
        case DftMethod::rader:
            plan->rader.emplace(n, stop);
            plan->bytes = plan->rader->bytes();
            break;
        case DftMethod::split:
            plan->split.emplace(n, largest_prime_factor(n), stop);
            plan->bytes = plan->split->bytes();
            break;
    }
    return plan;
}

class PlanCache {
public:
    // The plan for x.size() points, made for x if there is none yet.
    std::shared_ptr<const Plan> get(std::span<const double> x, const std::stop_token& stop) {
        const auto n = static_cast<std::int64_t>(x.size());
        {
            std::lock_guard lock(mutex_);
            if (auto found = find(n)) return found;
        }
        std::shared_ptr<const Plan> made = make_plan(x, stop);  // outside the cache lock
        std::vector<std::shared_ptr<const Plan>> dropped;       // freed after the unlock
        std::lock_guard lock(mutex_);
        if (auto found = find(n)) {
            dropped.push_back(std::move(made));  // another thread was quicker
            return found;
        }
        entries_.push_back({made, ++clock_});
        evict(dropped);
        return made;  // even when it was too large to keep: the caller holds it
    }

    void clear() {
        std::vector<Entry> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }

    DftPlanCacheContents contents() {
        std::lock_guard lock(mutex_);
        std::vector<Entry> sorted = entries_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Entry& a, const Entry& b) { return a.last_use > b.last_use; });
        DftPlanCacheContents c;
        for (const Entry& e : sorted) {
            c.lengths.push_back(e.plan->n);
            c.bytes += e.plan->bytes;
        }
        return c;
    }

    void shrink() {
        std::vector<std::shared_ptr<const Plan>> dropped;  // freed after the unlock
        std::lock_guard lock(mutex_);
        evict(dropped);
    }

private:
    struct Entry {
        std::shared_ptr<const Plan> plan;
        std::uint64_t last_use = 0;
    };

    std::shared_ptr<const Plan> find(std::int64_t n) {
        for (Entry& e : entries_) {
            if (e.plan->n == n) {
                e.last_use = ++clock_;
                return e.plan;
            }
        }
        return nullptr;
    }

    // Keeps the most recently used plans while they fit in the limits; the
    // rest, a plan too large on its own included, is dropped.
    void evict(std::vector<std::shared_ptr<const Plan>>& dropped) {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.last_use > b.last_use; });
        const std::size_t limit = plan_byte_limit.load();
        std::size_t bytes = 0;
        std::vector<Entry> kept;
        for (Entry& e : entries_) {
            if (kept.size() < kMaxPlans && bytes + e.plan->bytes <= limit) {
                bytes += e.plan->bytes;
                kept.push_back(std::move(e));
            } else {
                dropped.push_back(std::move(e.plan));
            }
        }
        entries_.swap(kept);
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
};

PlanCache& plan_cache() {
    fftw_planner_mutex();  // built first so that it outlives the cached plans at exit
    static PlanCache cache;
    return cache;
}

// Magnitudes written from each block of rows as it is transformed.
std::int64_t run_four_step(const RealFourStep& t, std::span<const double> x, std::span<double> out,
                           const std::stop_token& stop) {
    fftw_complex* spectrum = workspace().complexes.get(static_cast<std::size_t>(t.spectrum_size()));
    const std::int64_t n = t.size(), a = t.columns(), p = t.column_length(), half = n / 2;
    double* m = out.data();
    t.forward(x.data(), spectrum, stop,
              [&](std::int64_t first, std::int64_t count, fftw_complex* rows) {
                  // Across the rows first: X_k for consecutive k, written together.
                  for (std::int64_t k2 = 0; k2 < a; ++k2) {
                      for (std::int64_t i = 0; i < count; ++i) {
                          const std::int64_t k1 = first + i, k = k1 + p * k2;
                          const fftw_complex& z = rows[i * a + k2];
                          const double v = std::sqrt(z[0] * z[0] + z[1] * z[1]);
                          if (k <= half) m[k] = v;
                          if (k1 > 0 && n - k <= half) m[n - k] = v;
                      }
                  }
              });
    return first_largest(m, half + 1);
}

std::int64_t run_direct(const Plan& plan, std::span<const double> x, std::span<double> out,
                        const std::stop_token& stop) {
    if (plan.four_step) return run_four_step(*plan.four_step, x, out, stop);
    Workspace& ws = workspace();
    const auto n = x.size();
    // The real-input transform leaves its input alone, so the caller's samples
    // are used in place unless their alignment differs from the plan's.
    const double* in = x.data();
    if (fftw_alignment_of(const_cast<double*>(in)) != 0) {
        double* copy = ws.reals.get(n);
        std::copy(x.begin(), x.end(), copy);
        in = copy;
    }
    fftw_complex* z = ws.complexes.get(n / 2 + 1);
    fftw_execute_dft_r2c(plan.r2c, const_cast<double*>(in), z);
    return complex_magnitudes(&z[0][0], out.data(), static_cast<std::int64_t>(out.size()));
}

// What every transform may take besides its arrays: the helper thread's
// stack and allocator, FFTW's own buffers, and the last huge page of each
// long array (measured: 1.5 to 3.6 MB at a million points).
constexpr std::uint64_t kTransformOverheadBytes = std::uint64_t{6} << 20;

// The tables and arrays of the method that n calls for.
std::uint64_t method_memory_need(std::int64_t n) {
    const auto un = static_cast<std::uint64_t>(n);
    constexpr std::uint64_t kComplex = sizeof(fftw_complex), kReal = sizeof(double);
    switch (dft_method_for(n)) {
        case DftMethod::direct:
            if (direct_by_blocks(n))
                return RealFourStep::spectrum_bytes(n) + RealFourStep::block_bytes(n) + un / 64;
            // Plan tables, output, and the copy of misaligned samples.
            return un * kReal + (un / 2 + 1) * kComplex + un * kReal;
        case DftMethod::rader:
            return RaderDft::bytes_for(n) + RaderDft::scratch_bytes(n);
        case DftMethod::chirp_z: {
            const auto m = static_cast<std::uint64_t>(chirp_z_length(n));
            return (un + 2 * m) * kComplex + m * kComplex;
        }
        case DftMethod::split:
            return SplitDft::bytes_for(n, largest_prime_factor(n));
    }
    return 0;
}

// Since |w_k| = 1 the magnitudes need no final chirp.
std::int64_t run_chirp_z(const ChirpZ& t, std::span<const double> x, std::span<double> out,
                         const std::stop_token& stop) {
    const auto n = static_cast<std::int64_t>(x.size());
    const std::int64_t m = t.convolution_length();
    fftw_complex* a = workspace().convolution.get(static_cast<std::size_t>(m));
    const fftw_complex* w = t.chirp();
    for (std::int64_t j = 0; j < n; ++j) {
        a[j][0] = x[j] * w[j][0];
        a[j][1] = x[j] * w[j][1];
    }
    std::fill(&a[n][0], &a[0][0] + 2 * m, 0.0);
    throw_if_stopped(stop);
    t.convolve(a);
    throw_if_stopped(stop);
    return complex_magnitudes(&a[0][0], out.data(), static_cast<std::int64_t>(out.size()));
}

}  // namespace

std::int64_t real_dft_magnitudes(std::span<const double> x, std::span<double> out,
                                 std::stop_token stop) {
    const auto n = static_cast<std::int64_t>(x.size());
    if (n < 1 || static_cast<std::int64_t>(out.size()) != n / 2 + 1)
        throw std::invalid_argument("real_dft_magnitudes: sizes");
    // Whatever happens, the scratch arrays of a long transform don't stay.
    struct TrimOnExit {
        ~TrimOnExit() { workspace().trim(kKeptScratchBytes); }
    } trim;
    const std::shared_ptr<const Plan> plan = plan_cache().get(x, stop);
    throw_if_stopped(stop);
    switch (plan->method) {
        case DftMethod::direct:
            return run_direct(*plan, x, out, stop);
        case DftMethod::chirp_z:
            return run_chirp_z(*plan->chirp_z, x, out, stop);
        case DftMethod::rader:
            return plan->rader->magnitudes(x, out, stop);
        case DftMethod::split:
            return plan->split->magnitudes(x, out, stop);
    }
    return 0;
}

std::uint64_t dft_memory_need(std::int64_t n) {
    if (n < 1) return 0;
    return kTransformOverheadBytes + method_memory_need(n);
}

void clear_dft_plans() { plan_cache().clear(); }

void set_dft_plan_cache_limit(std::size_t bytes) {
    plan_byte_limit = bytes;
    plan_cache().shrink();
}

std::size_t dft_plan_cache_limit() { return plan_byte_limit.load(); }

DftPlanCacheContents dft_plan_cache_contents() { return plan_cache().contents(); }
