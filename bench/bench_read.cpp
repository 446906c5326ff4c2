// Reading long WAV files: libsndfile alone against the program's reader.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <vector>

#include "audio/sound_file.h"
#include "bench_files.h"

namespace {

// All channels into memory with libsndfile, nothing else.
void bare_read(benchmark::State& state, int minutes) {
    // Obtained before the loop, so writing the file on first use isn't timed.
    const std::string& path = bench_wav(minutes);
    for (auto _ : state) {
        if (!bare_read_file(path)) {
            state.SkipWithError("sf_open");
            return;
        }
    }
}

void sound_file_read(benchmark::State& state, int minutes) {
    const std::string& path = bench_wav(minutes);
    for (auto _ : state) {
        SoundFileData d = read_sound_file(path);
        if (!d.ok()) {
            state.SkipWithError(d.error.c_str());
            return;
        }
        // Marks the samples as used so the compiler can't discard the read. The result is
        // destroyed inside the iteration, so its release is timed, like that of the vector in
        // bare_read_file.
        benchmark::DoNotOptimize(d.samples->data());
    }
}

// The initialiser runs before main, so these benchmarks are already registered when main runs
// them; the bool only gives it something to initialise.
const bool registered = [] {
    // Both readers get the same lengths, so bare_read/10min and sound_file_read/10min time the
    // same file.
    for (int minutes : {10, 60}) {
        const std::string suffix = std::to_string(minutes) + "min";
        benchmark::RegisterBenchmark(std::string("bare_read/").append(suffix).c_str(), bare_read,
                                     minutes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(std::string("sound_file_read/").append(suffix).c_str(),
                                     sound_file_read, minutes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
