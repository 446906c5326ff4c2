// The microphone recording's audio callback, as PortAudio calls it: the copy
// of each block into the recorder's ring, its bookkeeping and the level
// meter that the recording box reads. A block of 512 frames at 48 kHz gives
// the callback 10.7 ms; "budget_percent" is the share of that time it takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/input_meter.h"
#include "audio/mono_recorder.h"

namespace {

constexpr int kRate = 48000;

// A device that only hands the recorder's callback to the benchmark, which
// then stands for the audio thread.
class EntreeDirecte final : public AudioDevice {
public:
    InputCallback rappel;
    bool refresh() override { return true; }
    bool is_output_rate_supported(int) override { return true; }
    std::optional<InputInfo> default_input() override { return InputInfo{1, 0.03}; }
    AudioError open_input(int, InputCallback callback) override {
        rappel = std::move(callback);
        return std::nullopt;
    }
    AudioError start_input() override { return std::nullopt; }
    AudioError stop_input() override { return std::nullopt; }
    AudioError close_input() override {
        rappel = nullptr;
        return std::nullopt;
    }
    bool input_running() override { return true; }
    bool is_stereo_input_rate_supported(int) override { return true; }
    AudioError record_stereo(int, std::int64_t, double, std::vector<float>&,
                             std::stop_token) override {
        return "not here";
    }
    AudioError play(std::vector<float>, int) override { return "not here"; }
    AudioError wait_playback(std::stop_token) override { return std::nullopt; }
    void stop_playback() override {}
};

std::vector<float> bloc(std::int64_t frames) {
    std::vector<float> b(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 0.5f * float(std::sin(0.05 * double(i)));
    return b;
}

// CPU time over the duration of the sound handled, in percent.
void budget(benchmark::State& state, std::int64_t frames) {
    state.counters["budget_percent"] =
        benchmark::Counter(double(state.iterations()) * double(frames) / kRate / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole callback: ring, gaps, counters and meter, with the recorder's
// drain thread emptying the ring meanwhile as in a recording.
void BM_recording_callback(benchmark::State& state) {
    const std::int64_t frames = state.range(0);
    const std::vector<float> b = bloc(frames);
    EntreeDirecte entree;
    RecorderOptions options;
    options.ring_seconds = 300;  // room for every block: none is dropped
    MonoRecorder enregistreur(options);
    if (enregistreur.start(entree, kRate)) {
        state.SkipWithError("no recording");
        return;
    }
    for (auto _ : state) entree.rappel(b.data(), frames, 0);
    const RecordingResult r = enregistreur.stop();
    if (r.error || r.dropped_blocks != 0) state.SkipWithError("blocks lost");
    state.SetItemsProcessed(state.iterations() * frames);
    budget(state, frames);
}
BENCHMARK(BM_recording_callback)->Name("recording_callback")->Arg(128)->Arg(512)->Iterations(20000);

// The level meter alone: the peak of the block and the atomic updates.
void BM_recording_meter(benchmark::State& state) {
    const std::int64_t frames = state.range(0);
    const std::vector<float> b = bloc(frames);
    InputMeter mesure;
    for (auto _ : state) {
        mesure.add_block(b.data(), frames, 0);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(mesure.take_peak());
    state.SetItemsProcessed(state.iterations() * frames);
    budget(state, frames);
}
BENCHMARK(BM_recording_meter)->Name("recording_meter")->Arg(128)->Arg(512);

}  // namespace
