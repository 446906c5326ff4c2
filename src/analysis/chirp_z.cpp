#include "analysis/chirp_z.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/unit_roots.h"

namespace {

// Plans for length m, made on `buffer` (m complexes, FFTW-aligned, in place)
// unless live ones of that length exist: while the user drags through
// lengths, the plans (and FFTW's tables) are made once.
std::shared_ptr<const ConvolutionPlans> convolution_plans(std::int64_t m, fftw_complex* buffer) {
    static std::mutex mutex;
    static std::vector<std::weak_ptr<const ConvolutionPlans>> live;
    {
        std::lock_guard lock(mutex);
        std::erase_if(live, [](const auto& w) { return w.expired(); });
        for (const auto& w : live)
            if (auto found = w.lock(); found && found->m == m) return found;
    }
    auto made = std::make_shared<ConvolutionPlans>();
    made->m = m;
    {
        const auto lock = planner_lock();
        made->forward =
            fftw_plan_dft_1d(static_cast<int>(m), buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
        made->backward =
            fftw_plan_dft_1d(static_cast<int>(m), buffer, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    if (!made->forward || !made->backward) throw std::runtime_error("FFTW plan");
    std::lock_guard lock(mutex);
    live.push_back(made);
    return made;
}

}  // namespace

ConvolutionPlans::~ConvolutionPlans() {
    retire_plan(forward);
    retire_plan(backward);
}

// Smallest 2^a 3^b 5^c 7^d at or above `target`, leaving out the lengths
// that FFTW's estimating planner was measured to do slowly once they no longer
// fit in the caches: long runs of 2, 3 or 7.
std::int64_t smooth_length_at_least(std::int64_t target) {
    const std::int64_t limit = 4 * std::max<std::int64_t>(target, 1);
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

ChirpZ::ChirpZ(std::int64_t length, std::int64_t outputs) : length_(length), outputs_(outputs) {
    if (length < 1 || outputs < 1 || outputs > length) throw std::invalid_argument("ChirpZ");
    // Lags k - j run from -(length-1) to outputs-1: m of at least
    // length + outputs - 1 keeps them apart.
    m_ = smooth_length_at_least(length + outputs - 1);
    if (m_ > std::numeric_limits<int>::max()) throw std::length_error("transform too long");
    chirp_ = fftw_array<fftw_complex>(static_cast<std::size_t>(length));
    kernel_ = fftw_array<fftw_complex>(static_cast<std::size_t>(m_));
    fftw_complex* k = kernel_.get();
    convolution_ = convolution_plans(m_, k);

    // w_j = e^(-2 pi i (j^2 mod 2L) / 2L), j^2 mod 2L kept exact by stepping
    // (j+1)^2 = j^2 + 2j + 1.
    fftw_complex* w = chirp_.get();
    const std::int64_t two_l = 2 * length;
    const UnitRoots roots(two_l);
    std::int64_t sq = 0;
    for (std::int64_t j = 0; j < length; ++j) {
        roots.at(sq, w[j][0], w[j][1]);
        sq += 2 * j + 1;
        while (sq >= two_l) sq -= two_l;
    }
    // conj(w_d) for lag d at index d mod m.
    std::fill(&k[0][0], &k[0][0] + 2 * m_, 0.0);
    for (std::int64_t d = 0; d < outputs; ++d) {
        k[d][0] = w[d][0];
        k[d][1] = -w[d][1];
    }
    for (std::int64_t d = 1; d < length; ++d) {
        k[m_ - d][0] = w[d][0];
        k[m_ - d][1] = -w[d][1];
    }
    fftw_execute_dft(convolution_->forward, k, k);
    const double scale = 1.0 / static_cast<double>(m_);
    for (std::int64_t i = 0; i < m_; ++i) {
        k[i][0] *= scale;
        k[i][1] *= scale;
    }
}

std::size_t ChirpZ::bytes_for(std::int64_t length, std::int64_t outputs) {
    const std::int64_t m = smooth_length_at_least(length + outputs - 1);
    return static_cast<std::size_t>(length + 2 * m) * sizeof(fftw_complex);
}

void ChirpZ::convolve(fftw_complex* a) const {
    fftw_execute_dft(convolution_->forward, a, a);
    const fftw_complex* kernel = kernel_.get();
    for (std::int64_t i = 0; i < m_; ++i) {
        const double re = a[i][0] * kernel[i][0] - a[i][1] * kernel[i][1];
        const double im = a[i][0] * kernel[i][1] + a[i][1] * kernel[i][0];
        a[i][0] = re;
        a[i][1] = im;
    }
    fftw_execute_dft(convolution_->backward, a, a);
}
