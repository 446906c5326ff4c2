#include "analysis/fft_engine.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/magnitude_passes.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// FFTW's algorithms for a large prime factor p (Rader's) cost many times its
// transforms of smooth lengths, except when n is a multiple of 4; the chirp-z
// transform costs about five times (measured on lengths near 2^20).
constexpr std::int64_t kChirpZPrimeThreshold = 1000;

// Cached plans: at most this many, and this many bytes of chirp-z tables
// beyond the most recent plan.
constexpr std::size_t kMaxPlans = 16;
constexpr std::size_t kMaxPlanBytes = std::size_t{512} << 20;

struct FftwDeleter {
    void operator()(void* p) const { fftw_free(p); }
};
template <class T>
using FftwArray = std::unique_ptr<T[], FftwDeleter>;

// Large arrays are backed by huge pages where the system offers them: filling
// hundreds of megabytes page by page costs more than the transform itself.
void ask_for_huge_pages(void* p, std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

template <class T>
FftwArray<T> fftw_array(std::size_t count) {
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
    void* p = fftw_malloc(bytes);
    if (!p) throw std::bad_alloc();
    ask_for_huge_pages(p, bytes);
    return FftwArray<T>(static_cast<T*>(p));
}

// Aligned scratch arrays of one thread, reused from call to call. An array far
// larger than the current need is given back, so that one transform of a whole
// long signal doesn't hold its memory for the rest of the run.
template <class T>
class Scratch {
public:
    T* get(std::size_t count) {
        const bool too_small = capacity_ < count;
        const bool too_large = capacity_ > 4 * count && capacity_ > (std::size_t{1} << 20);
        if (too_small || too_large) {
            data_.reset();
            capacity_ = 0;
            data_ = fftw_array<T>(count);
            capacity_ = count;
        }
        return data_.get();
    }

private:
    FftwArray<T> data_;
    std::size_t capacity_ = 0;
};

struct Workspace {
    Scratch<double> reals;
    Scratch<fftw_complex> complexes;
};

Workspace& workspace() {
    thread_local Workspace w;
    return w;
}

// Plans whose owner couldn't take the planner lock at once, destroyed by the
// next thread that takes it: dropping a plan never waits for a long planning.
std::mutex& retired_mutex() {
    static std::mutex m;
    return m;
}
std::vector<fftw_plan>& retired_plans() {
    static std::vector<fftw_plan> plans;
    return plans;
}

void destroy_retired_plans() {  // with the planner lock held
    std::vector<fftw_plan> plans;
    {
        std::lock_guard lock(retired_mutex());
        plans.swap(retired_plans());
    }
    for (fftw_plan p : plans) fftw_destroy_plan(p);
}

// The planner lock, waited for or not (then PlannerBusy when it is taken).
std::unique_lock<std::mutex> planner_lock(bool wait) {
    std::unique_lock lock(fftw_planner_mutex(), std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        throw PlannerBusy();
    destroy_retired_plans();
    return lock;
}

// Destroys a plan now when the planner is free, else hands it to the next
// planning thread: FFTW plans are destroyed under the planner lock.
void retire_plan(fftw_plan p, std::unique_lock<std::mutex>& lock) {
    if (!p) return;
    if (lock.owns_lock()) {
        fftw_destroy_plan(p);
    } else {
        std::lock_guard retired(retired_mutex());
        retired_plans().push_back(p);
    }
}

// The two transforms of length m that every chirp-z of that convolution length
// uses. Shared across the lengths n that map to the same m: while the user
// drags through lengths, only the chirp is worked out again, not the plans.
struct ConvolutionPlans {
    std::int64_t m = 0;
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;

    ConvolutionPlans() = default;
    ConvolutionPlans(const ConvolutionPlans&) = delete;
    ConvolutionPlans& operator=(const ConvolutionPlans&) = delete;
    ~ConvolutionPlans() {
        std::unique_lock lock(fftw_planner_mutex(), std::try_to_lock);
        retire_plan(forward, lock);
        retire_plan(backward, lock);
    }
};

// Plans for length m, made on `buffer` (m complexes, FFTW-aligned, in place)
// unless the last ones made are for that length.
std::shared_ptr<const ConvolutionPlans> convolution_plans(std::int64_t m, fftw_complex* buffer,
                                                          bool wait) {
    static std::mutex mutex;
    static std::shared_ptr<const ConvolutionPlans> last;
    {
        std::lock_guard lock(mutex);
        if (last && last->m == m) return last;
    }
    auto made = std::make_shared<ConvolutionPlans>();
    made->m = m;
    {
        const auto lock = planner_lock(wait);
        made->forward =
            fftw_plan_dft_1d(static_cast<int>(m), buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
        made->backward =
            fftw_plan_dft_1d(static_cast<int>(m), buffer, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    if (!made->forward || !made->backward) throw std::runtime_error("FFTW plan");
    std::shared_ptr<const ConvolutionPlans> previous;  // freed after the unlock
    std::lock_guard lock(mutex);
    previous = std::exchange(last, made);
    return made;
}

struct Plan {
    std::int64_t n = 0;
    DftMethod method = DftMethod::direct;
    std::size_t bytes = 0;

    // direct
    fftw_plan r2c = nullptr;

    // chirp_z
    std::int64_t m = 0;
    std::shared_ptr<const ConvolutionPlans> convolution;
    FftwArray<fftw_complex> chirp;   // w_j = e^(-i pi j^2 / n), j < n
    FftwArray<fftw_complex> kernel;  // FFT of the conjugate chirp, divided by m

    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan() {
        std::unique_lock lock(fftw_planner_mutex(), std::try_to_lock);
        retire_plan(r2c, lock);
    }
};

// Planned on the caller's samples when they are aligned (FFTW_ESTIMATE doesn't
// touch the arrays), else on the scratch array their execution needs anyway.
void make_direct_plan(Plan& plan, std::span<const double> x, bool wait) {
    const auto n = static_cast<std::size_t>(plan.n);
    Workspace& ws = workspace();
    auto* in = const_cast<double*>(x.data());
    if (fftw_alignment_of(in) != 0) in = ws.reals.get(n);
    fftw_complex* out = ws.complexes.get(n / 2 + 1);
    {
        const auto lock = planner_lock(wait);
        plan.r2c = fftw_plan_dft_r2c_1d(static_cast<int>(plan.n), in, out, FFTW_ESTIMATE);
    }
    if (!plan.r2c) throw std::runtime_error("FFTW plan");
    plan.bytes = n * sizeof(double);  // about what FFTW keeps for its twiddles
}

void make_chirp_z_plan(Plan& plan, bool wait) {
    const std::int64_t n = plan.n;
    const std::int64_t m = chirp_z_length(n);
    if (m > std::numeric_limits<int>::max()) throw std::length_error("transform too long");
    plan.m = m;
    plan.chirp = fftw_array<fftw_complex>(static_cast<std::size_t>(n));
    plan.kernel = fftw_array<fftw_complex>(static_cast<std::size_t>(m));
    fftw_complex* k = plan.kernel.get();
    plan.convolution = convolution_plans(m, k, wait);

    // j^2 mod 2n, kept exact by stepping (j+1)^2 = j^2 + 2j + 1.
    fftw_complex* w = plan.chirp.get();
    const auto two_n = static_cast<std::uint64_t>(2 * n);
    std::uint64_t sq = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        const double angle = std::numbers::pi * static_cast<double>(sq) / static_cast<double>(n);
        w[j][0] = std::cos(angle);
        w[j][1] = -std::sin(angle);
        sq = (sq + 2 * static_cast<std::uint64_t>(j) + 1) % two_n;
    }
    // conj(w_d) for the lags d = k - j in [-(n-1), n/2] that the kept outputs
    // use, lag d at index d mod m; m >= n + n/2 keeps them apart.
    std::fill(&k[0][0], &k[0][0] + 2 * m, 0.0);
    for (std::int64_t d = 0; d <= n / 2; ++d) {
        k[d][0] = w[d][0];
        k[d][1] = -w[d][1];
    }
    for (std::int64_t d = 1; d < n; ++d) {
        k[m - d][0] = w[d][0];
        k[m - d][1] = -w[d][1];
    }
    fftw_execute_dft(plan.convolution->forward, k, k);
    const double scale = 1.0 / static_cast<double>(m);
    for (std::int64_t i = 0; i < m; ++i) {
        k[i][0] *= scale;
        k[i][1] *= scale;
    }
    plan.bytes = static_cast<std::size_t>(n + m) * sizeof(fftw_complex);
}

std::shared_ptr<const Plan> make_plan(std::span<const double> x, bool wait) {
    const auto n = static_cast<std::int64_t>(x.size());
    // FFTW's basic interface counts in int.
    if (n > (std::int64_t{1} << 30)) throw std::length_error("transform too long");
    auto plan = std::make_shared<Plan>();
    plan->n = n;
    plan->method = dft_method_for(n);
    if (plan->method == DftMethod::direct)
        make_direct_plan(*plan, x, wait);
    else
        make_chirp_z_plan(*plan, wait);
    return plan;
}

class PlanCache {
public:
    // The plan for x.size() points, made for x if there is none yet.
    std::shared_ptr<const Plan> get(std::span<const double> x, bool wait) {
        const auto n = static_cast<std::int64_t>(x.size());
        {
            std::lock_guard lock(mutex_);
            if (auto found = find(n)) return found;
        }
        std::shared_ptr<const Plan> made = make_plan(x, wait);  // outside the cache lock
        std::vector<std::shared_ptr<const Plan>> dropped;       // freed after the unlock
        std::lock_guard lock(mutex_);
        if (auto found = find(n)) {
            dropped.push_back(std::move(made));  // another thread was quicker
            return found;
        }
        entries_.push_back({made, ++clock_});
        evict(dropped);
        return made;
    }

    void clear() {
        std::vector<Entry> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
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

    // Drops the least recently used plans, never the newest one.
    void evict(std::vector<std::shared_ptr<const Plan>>& dropped) {
        auto total = [this] {
            std::size_t bytes = 0;
            for (const Entry& e : entries_) bytes += e.plan->bytes;
            return bytes;
        };
        while (entries_.size() > 1 && (entries_.size() > kMaxPlans ||
                                       total() > kMaxPlanBytes + entries_.back().plan->bytes)) {
            auto oldest = std::min_element(
                entries_.begin(), entries_.end() - 1,
                [](const Entry& a, const Entry& b) { return a.last_use < b.last_use; });
            dropped.push_back(std::move(oldest->plan));
            entries_.erase(oldest);
        }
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

std::int64_t run_direct(const Plan& plan, std::span<const double> x, std::span<double> out) {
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

// Bluestein: X_k = w_k * sum_j (x_j w_j) conj(w_(k-j)), a convolution done by
// FFTs of length m. Since |w_k| = 1 the magnitudes need no w_k.
std::int64_t run_chirp_z(const Plan& plan, std::span<const double> x, std::span<double> out) {
    const auto n = static_cast<std::int64_t>(x.size());
    const std::int64_t m = plan.m;
    fftw_complex* a = workspace().complexes.get(static_cast<std::size_t>(m));
    const fftw_complex* w = plan.chirp.get();
    for (std::int64_t j = 0; j < n; ++j) {
        a[j][0] = x[j] * w[j][0];
        a[j][1] = x[j] * w[j][1];
    }
    std::fill(&a[n][0], &a[0][0] + 2 * m, 0.0);
    fftw_execute_dft(plan.convolution->forward, a, a);
    const fftw_complex* kernel = plan.kernel.get();
    for (std::int64_t i = 0; i < m; ++i) {
        const double re = a[i][0] * kernel[i][0] - a[i][1] * kernel[i][1];
        const double im = a[i][0] * kernel[i][1] + a[i][1] * kernel[i][0];
        a[i][0] = re;
        a[i][1] = im;
    }
    fftw_execute_dft(plan.convolution->backward, a, a);
    return complex_magnitudes(&a[0][0], out.data(), static_cast<std::int64_t>(out.size()));
}

// Smallest 2^a 3^b 5^c 7^d at or above `target`, leaving out the lengths
// that FFTW's estimating planner was measured to do slowly once they no longer
// fit in the caches: long runs of 2, 3 or 7.
std::int64_t smooth_length_at_least(std::int64_t target) {
    const std::int64_t limit = 4 * target;  // some 5^c 2^a always lies below
    std::int64_t best = limit;
    for (std::int64_t p7 = 1, d = 0; d <= 1 && p7 < best; ++d, p7 *= 7) {
        for (std::int64_t p5 = p7; p5 < best; p5 *= 5) {
            for (std::int64_t p3 = p5, b = 0; b <= 3 && p3 < best; ++b, p3 *= 3) {
                std::int64_t v = p3;
                int a = 0;
                for (; v < target; ++a) v *= 2;
                if (a <= 14 || v < (std::int64_t{1} << 18)) best = std::min(best, v);
            }
        }
    }
    return best;
}

}  // namespace

std::mutex& fftw_planner_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::int64_t largest_prime_factor(std::int64_t n) {
    if (n < 2) return n;
    std::int64_t largest = 1;
    for (std::int64_t p = 2; p * p <= n; p += (p == 2 ? 1 : 2)) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? std::max(largest, n) : largest;
}

DftMethod dft_method_for(std::int64_t n) {
    return n % 4 != 0 && largest_prime_factor(n) > kChirpZPrimeThreshold ? DftMethod::chirp_z
                                                                         : DftMethod::direct;
}

std::int64_t chirp_z_length(std::int64_t n) { return smooth_length_at_least(n + n / 2); }

std::int64_t real_dft_magnitudes(std::span<const double> x, std::span<double> out,
                                 bool wait_for_planner) {
    const auto n = static_cast<std::int64_t>(x.size());
    if (n < 1 || static_cast<std::int64_t>(out.size()) != n / 2 + 1)
        throw std::invalid_argument("real_dft_magnitudes: sizes");
    const std::shared_ptr<const Plan> plan = plan_cache().get(x, wait_for_planner);
    return plan->method == DftMethod::direct ? run_direct(*plan, x, out)
                                             : run_chirp_z(*plan, x, out);
}

void clear_dft_plans() { plan_cache().clear(); }
