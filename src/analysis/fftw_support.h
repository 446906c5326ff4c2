#pragma once
// What the transforms share around FFTW: the planner lock, aligned arrays,
// per-thread scratch arrays, and plans destroyed without waiting.
#include <fftw3.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>

// FFTW's planner is not thread-safe: whoever makes or destroys an FFTW plan
// in this program holds this mutex meanwhile.
std::mutex& fftw_planner_mutex();

// Thrown instead of waiting when a plan must be made while another thread
// holds the planner (planning a long transform can take seconds).
struct PlannerBusy : std::runtime_error {
    PlannerBusy() : std::runtime_error("FFTW planner busy") {}
};

struct FftwDeleter {
    void operator()(void* p) const { fftw_free(p); }
};
template <class T>
using FftwArray = std::unique_ptr<T[], FftwDeleter>;

// An FFTW-aligned array of `count` elements (at least one), uninitialised.
// Throws std::bad_alloc.
void* fftw_bytes(std::size_t bytes);
template <class T>
FftwArray<T> fftw_array(std::size_t count) {
    return FftwArray<T>(static_cast<T*>(fftw_bytes((count > 0 ? count : 1) * sizeof(T))));
}

// An aligned array of one thread, reused from call to call. An array far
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
    Scratch<fftw_complex> convolution;
};
Workspace& workspace();  // this thread's

// The planner lock, waited for or not (then PlannerBusy when it is taken).
// Plans retired while it was taken are destroyed on the way in.
std::unique_lock<std::mutex> planner_lock(bool wait);

// Destroys a plan under the planner lock when it is free at once, else hands
// it to the next thread that takes the lock: dropping a plan never waits for
// a long planning.
void retire_plan(fftw_plan p);
