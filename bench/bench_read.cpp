// Reading long WAV files: libsndfile alone against the program's reader.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <vector>

#include "audio/sound_file.h"
#include "bench_files.h"

namespace {

// All channels into memory with libsndfile, nothing else.
void bare_read(benchmark::State& state, int minutes) {
    const std::string& path = bench_wav(minutes);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) {
            state.SkipWithError("sf_open");
            return;
        }
        std::vector<double> all(static_cast<std::size_t>(info.frames * info.channels));
        benchmark::DoNotOptimize(sf_readf_double(f, all.data(), info.frames));
        sf_close(f);
        benchmark::DoNotOptimize(all.data());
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
        benchmark::DoNotOptimize(d.samples->data());
    }
}

const bool registered = [] {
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
