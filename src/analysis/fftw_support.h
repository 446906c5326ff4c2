#pragma once
// What the transforms share around FFTW: the planner lock, aligned arrays
// and per-thread scratch arrays.
#include <fftw3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>

// FFTW's planner is not thread-safe: whoever makes or destroys an FFTW plan
// in this program holds this mutex meanwhile.
std::mutex& fftw_planner_mutex();

struct FftwDeleter {
    void operator()(void* p) const { fftw_free(p); }
};
template <class T>
using FftwArray = std::unique_ptr<T[], FftwDeleter>;

// Whether large arrays ask the system for huge pages (on unless turned off,
// which benchmarks do to weigh what they save).
void set_huge_page_hints(bool on);

// An FFTW-aligned array of `count` elements (at least one), uninitialised.
// Throws std::bad_alloc.
void* fftw_bytes(std::size_t bytes);
template <class T>
FftwArray<T> fftw_array(std::size_t count) {
    return FftwArray<T>(static_cast<T*>(fftw_bytes((count > 0 ? count : 1) * sizeof(T))));
}

// An aligned array of one thread, reused from call to call. An array far
// larger than the current need is given back, so that one transform of a whole
// long signal doesn't hold its memory for the next, shorter ones.
template <class T>
class Scratch {
public:
    T* get(std::size_t count) {
        const bool too_small = capacity_ < count;
        const bool too_large = capacity_ > 4 * count && capacity_ > (std::size_t{1} << 20);
        if (too_small || too_large) {
            release();
            data_ = fftw_array<T>(count);
            capacity_ = count;
        }
        return data_.get();
    }
    std::size_t bytes() const { return capacity_ * sizeof(T); }
    void release() {
        data_.reset();
        capacity_ = 0;
    }

private:
    FftwArray<T> data_;
    std::size_t capacity_ = 0;
};

struct Workspace {
    Scratch<double> reals;
    Scratch<fftw_complex> complexes;
    Scratch<fftw_complex> convolution;
    Scratch<fftw_complex> inner;  // the spectrum of a transform within another
    Scratch<double> block_reals;  // the blocks of columns of a four-step transform
    Scratch<fftw_complex> block_complexes;
    Scratch<fftw_complex> block_rows;  // and its blocks of rows

    std::size_t bytes() const;
    // Gives back the largest arrays until at most `keep` bytes stay.
    void trim(std::size_t keep);
};
Workspace& workspace();  // this thread's

// Thrown between two blocks of a transform once its stop is requested.
struct TransformCancelled {};
inline void throw_if_stopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw TransformCancelled{};
}
// Loops over samples look at the stop once every this many.
constexpr std::int64_t kStopCheckBlock = std::int64_t{1} << 16;

// The planner lock.
std::unique_lock<std::mutex> planner_lock();

// Destroys a plan under the planner lock.
void retire_plan(fftw_plan p);
