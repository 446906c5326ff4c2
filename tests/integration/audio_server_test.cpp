// The audio layer against a real sound server: a private PulseAudio started by
// scripts/sound-server before this process, its environment exported. Without
// it every test here is skipped. The tests share the server's sinks: run them
// one at a time.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <sstream>
#include <thread>

#include "audio/device_checks.h"
#include "audio/mono_recorder.h"
#include "audio/player.h"
#include "audio/port_audio_device.h"
#include "integration/private_server.h"
#include "platform/mic_level.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ALSA loads its plugins at each enumeration and unloads them at each
// PortAudio termination; what they still hold then has no root left and the
// leak checker of the sanitizer build reports it as ours. Keeping them loaded
// for the whole run (as a process that never re-enumerates would) avoids that.
const bool kAlsaPluginsKept = [] {
    Dl_info info{};
    void* alsa = dlsym(RTLD_DEFAULT, "snd_pcm_open");
    if (!alsa || !dladdr(alsa, &info) || !info.dli_fname) return false;
    const auto plugins = std::filesystem::path(info.dli_fname).parent_path() / "alsa-lib";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(plugins, error)) {
        if (entry.path().extension() == ".so") {
            dlopen(entry.path().c_str(), RTLD_NOW | RTLD_NODELETE);
        }
    }
    return true;
}();

std::vector<double> tone(double frequency, double seconds, int rate, double amplitude = 0.5) {
    std::vector<double> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
    }
    return samples;
}

double goertzel_power(const std::vector<double>& x, double frequency, int rate) {
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const double v : x) {
        const double s0 = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest frequency between 100 and 5000 Hz over the whole take, so that
// a short gap in the sound changes nothing.
double dominant_frequency(const std::vector<double>& x, int rate) {
    const auto best_in = [&](double from, double to, double step) {
        double best = from, best_power = -1;
        for (double f = from; f <= to; f += step) {
            const double power = goertzel_power(x, f, rate);
            if (power > best_power) best_power = power, best = f;
        }
        return best;
    };
    const double coarse = best_in(100, 5000, 10);
    return best_in(coarse - 10, coarse + 10, 0.5);
}

double rms(const std::vector<double>& x) {
    double sum = 0;
    for (const double v : x) sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

// Polls `condition` until it holds or `limit` passed.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = Clock::now() + limit;
    while (!condition() && Clock::now() < end) std::this_thread::sleep_for(5ms);
    return condition();
}

// Whether a client of the sound server has a stream of this kind open
// ("sink-inputs": playing, "source-outputs": recording); the server's own
// loopbacks have no client.
bool client_stream_open(const std::string& kind) {
    std::istringstream lines(run("pactl list short " + kind));
    for (std::string id, device, client, rest; lines >> id >> device >> client;) {
        std::getline(lines, rest);
        if (client != "-") return true;
    }
    return false;
}

// Whether the thread `tid` of this process is asleep (blocked in a wait).
bool thread_sleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end_of_name = text.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < text.size() &&
           text[end_of_name + 2] == 'S';
}

std::filesystem::path temp_dir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vt_it_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("PULSE_SERVER")) {
            GTEST_SKIP() << "No sound server: run `scripts/sound-server start DIR` and "
                            "`eval \"$(scripts/sound-server env DIR)\"` before this program.";
        }
        previous_source_ = run("pactl get-default-source");
        while (!previous_source_.empty() && previous_source_.back() == '\n') {
            previous_source_.pop_back();
        }
    }
    void TearDown() override {
        if (!previous_source_.empty()) run("pactl set-default-source " + previous_source_);
    }

    // Makes `source` the default input, and lets PortAudio see it.
    // At full volume: a window test before may have set the default source's
    // level, and what is recorded must be what was played.
    void use_source(const std::string& source) {
        run("pactl set-default-source " + source);
        run("pactl set-source-volume " + source + " 100%");
        ASSERT_TRUE(device_.refresh());
    }

    PortAudioDevice device_;
    std::string previous_source_;
};

TEST_F(SoundServer, ProbeFindsTheRatesOfTheDefaultOutput) {
    const ProbedRates probed = probe_sample_rates(device_);
    ASSERT_FALSE(probed.supported_samplerates.empty());
    EXPECT_NE(
        std::find(probed.supported_samplerates.begin(), probed.supported_samplerates.end(), 44100),
        probed.supported_samplerates.end());
    EXPECT_GE(probed.frequence_acquisition, 44100);
    double latence = 0;
    EXPECT_TRUE(test_microphone(device_, latence));
    EXPECT_GT(latence, 0.0);
}

TEST_F(SoundServer, APlayedToneIsHeardBackFromTheSinkMonitor) {
    use_source("vt_out.monitor");
    constexpr int kRate = 48000;
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device_, kRate), std::nullopt);
    Player player(device_);
    const std::vector<double> sound = tone(1000, 1.5, kRate);
    ASSERT_EQ(player.play(sound.data(), static_cast<std::int64_t>(sound.size()), kRate),
              std::nullopt);
    std::this_thread::sleep_for(200ms);
    const RecordingResult result = recorder.stop();
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_GT(rms(result.samples), 0.05);
    EXPECT_NEAR(dominant_frequency(result.samples, kRate), 1000.0, 2.0);
}

TEST_F(SoundServer, StereoRecordingHearsThePlaybackOnBothChannels) {
    use_source("vt_out.monitor");
    constexpr int kRate = 48000;
    constexpr std::int64_t kFrames = kRate / 2;
    const std::optional<InputInfo> input = device_.default_input();
    ASSERT_TRUE(input.has_value());
    Player player(device_);
    const std::vector<double> sound = tone(1500, 1.5, kRate);
    ASSERT_EQ(player.start(sound.data(), static_cast<std::int64_t>(sound.size()), kRate),
              std::nullopt);
    ASSERT_TRUE(within(10s, [] { return client_stream_open("sink-inputs"); }));
    std::vector<float> interleaved;
    const AudioError error =
        device_.record_stereo(kRate, kFrames, input->default_high_input_latency, interleaved);
    player.stop();
    player.wait();
    ASSERT_EQ(error, std::nullopt);
    ASSERT_EQ(interleaved.size(), static_cast<std::size_t>(kFrames * 2));
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<double> samples(kFrames);
        for (std::int64_t i = 0; i < kFrames; ++i) samples[i] = interleaved[i * 2 + channel];
        EXPECT_GT(rms(samples), 0.05) << "channel " << channel;
        EXPECT_NEAR(dominant_frequency(samples, kRate), 1500.0, 3.0) << "channel " << channel;
    }
}

TEST_F(SoundServer, StopEndsAPlaybackAtOnce) {
    constexpr int kRate = 44100;
    Player player(device_);
    const std::vector<double> sound = tone(440, 10.0, kRate);
    ASSERT_EQ(player.start(sound.data(), static_cast<std::int64_t>(sound.size()), kRate),
              std::nullopt);
    ASSERT_TRUE(within(10s, [] { return client_stream_open("sink-inputs"); }));
    // The stop comes while the wait is under way: once its thread sleeps in it.
    std::stop_source stop;
    std::atomic<pid_t> waiter{0};
    AudioError result = "not returned";
    std::thread waiting([&] {
        waiter = ::gettid();
        result = player.wait(stop.get_token());
    });
    ASSERT_TRUE(within(10s, [&] { return waiter != 0 && thread_sleeps(waiter); }));
    const auto stopped_at = Clock::now();
    stop.request_stop();
    waiting.join();
    EXPECT_EQ(result, std::nullopt);
    EXPECT_LT(Clock::now() - stopped_at, 1s);
    EXPECT_TRUE(within(2s, [] { return !client_stream_open("sink-inputs"); }));
}

// What is played is heard whole: the stream is not closed while its last
// samples are still on their way to the loudspeaker. A level of 0.5 for an
// exact number of frames, recorded back from the sink's monitor: the frames
// heard at that level are counted (a gap in the sound would add silence, not
// take any away).
TEST_F(SoundServer, EverySampleOfAPlaybackIsHeard) {
    use_source("vt_out.monitor");
    constexpr int kRate = 48000;
    for (const std::int64_t frames : {std::int64_t{24048}, std::int64_t{kRate * 3}}) {
        SCOPED_TRACE(frames);
        const std::optional<InputInfo> input = device_.default_input();
        ASSERT_TRUE(input.has_value());
        std::vector<float> heard;
        AudioError recorded = "not returned";
        const std::int64_t recorded_frames = frames + kRate * 2;
        std::thread recording([&] {
            recorded = device_.record_stereo(kRate, recorded_frames,
                                             input->default_high_input_latency, heard);
        });
        ASSERT_TRUE(within(10s, [] { return client_stream_open("source-outputs"); }));
        Player player(device_);
        const std::vector<double> level(static_cast<std::size_t>(frames), 0.5);
        const AudioError played = player.play(level.data(), frames, kRate);
        recording.join();
        ASSERT_EQ(played, std::nullopt);
        ASSERT_EQ(recorded, std::nullopt);
        std::int64_t at_level = 0;
        for (std::size_t i = 0; i < heard.size(); i += 2) at_level += heard[i] > 0.25f;
        EXPECT_NEAR(double(at_level), double(frames), kRate * 0.005);
        std::printf("played %lld frames, heard %lld (%+.1f ms)\n", static_cast<long long>(frames),
                    static_cast<long long>(at_level), 1000.0 * double(at_level - frames) / kRate);
    }
}

// The pid of this process's own server: scripts/sound-server writes it beside
// the server's runtime folder.
std::optional<pid_t> own_server_pid() {
    const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
    if (!runtime) return std::nullopt;
    std::ifstream in(std::filesystem::path(runtime).parent_path() / "pid");
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    return std::nullopt;
}

// The server stops answering (SIGSTOP) until this is destroyed (SIGCONT).
class StalledServer {
public:
    explicit StalledServer(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~StalledServer() { ::kill(pid_, SIGCONT); }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;

private:
    pid_t pid_;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(SoundServer, AStalledServerFailsAPlaybackAndARecordingWithinSeconds) {
    const std::optional<pid_t> pid = own_server_pid();
    if (!pid) GTEST_SKIP() << "the server's pid is not known";
    use_source("vt_out.monitor");
    constexpr int kRate = 44100;
    const std::vector<double> sound = tone(440, 20.0, kRate);
    Player player(device_);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device_, kRate), std::nullopt);
    ASSERT_EQ(player.start(sound.data(), static_cast<std::int64_t>(sound.size()), kRate),
              std::nullopt);
    ASSERT_TRUE(within(10s, [] { return client_stream_open("sink-inputs"); }));
    {
        StalledServer stalled(*pid);
        const auto stalled_at = Clock::now();
        EXPECT_NE(player.wait(), std::nullopt);
        const double playback_s = seconds_since(stalled_at);
        while (!recorder.device_lost() && Clock::now() - stalled_at < 10s)
            std::this_thread::sleep_for(10ms);
        const double lost_s = seconds_since(stalled_at);
        const auto stop_at = Clock::now();
        const RecordingResult result = recorder.stop();
        const double stop_s = seconds_since(stop_at);
        EXPECT_NE(result.error, std::nullopt);
        EXPECT_LT(playback_s, 6.0);
        EXPECT_LT(lost_s, 6.0);
        EXPECT_LT(stop_s, 3.5);
        // A new playback doesn't hang either.
        const auto again_at = Clock::now();
        // (It fails to start, or starts and fails.)
        if (!player.start(sound.data(), kRate, kRate)) {
            EXPECT_NE(player.wait(), std::nullopt);
        }
        const double again_s = seconds_since(again_at);
        EXPECT_LT(again_s, 6.0);
        std::printf(
            "stalled server: playback failed after %.2f s, recording lost after %.2f s, "
            "its stop took %.2f s, a new playback failed after %.2f s\n",
            playback_s, lost_s, stop_s, again_s);
    }
    // Once the server answers again, what was given up is closed and sound works.
    bool works = false;
    for (const auto start = Clock::now(); !works && Clock::now() - start < 10s;) {
        std::this_thread::sleep_for(100ms);
        works = device_.refresh();
    }
    EXPECT_TRUE(works);
    EXPECT_EQ(player.play(sound.data(), kRate / 10, kRate), std::nullopt);
}

TEST_F(SoundServer, RecorderRecordsAToneFedIntoTheMicrophoneSink) {
    const auto dir = temp_dir("mic");
    const auto wav = dir / "tone.wav";
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        const std::vector<double> sound = tone(660, 1.5, 44100);
        sf_write_double(file, sound.data(), static_cast<sf_count_t>(sound.size()));
        sf_close(file);
    }
    use_source("vt_mic.monitor");
    constexpr int kRate = 44100;
    MonoRecorder recorder;
    const auto started = Clock::now();
    ASSERT_EQ(recorder.start(device_, kRate), std::nullopt);
    EXPECT_EQ(std::system(("paplay --device=vt_mic '" + wav.string() + "'").c_str()), 0);
    std::this_thread::sleep_for(300ms);
    const RecordingResult result = recorder.stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::filesystem::remove_all(dir);

    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.dropped_blocks, 0);
    // As many samples as the time it ran, at the rate asked for (the first
    // block may come a little late).
    const double seconds = static_cast<double>(result.samples.size()) / kRate;
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, elapsed + 0.05);
    EXPECT_GT(seconds, elapsed - 0.4);
    EXPECT_GT(rms(result.samples), 0.05);
    // 660 Hz only when the samples really are at 44100 Hz.
    EXPECT_NEAR(dominant_frequency(result.samples, kRate), 660.0, 2.0);
}

class SoundServerLevel : public SoundServer, public ::testing::WithParamInterface<int> {};

TEST_P(SoundServerLevel, SetsTheDefaultSourceLevelOnTheSystemScale) {
    const int percent = GetParam();
    ASSERT_TRUE(set_microphone_level(percent));
    EXPECT_NE(
        run("pactl get-source-volume @DEFAULT_SOURCE@").find(" " + std::to_string(percent) + "% "),
        std::string::npos);
    const std::optional<double> level = get_microphone_level();
    ASSERT_TRUE(level.has_value());
    EXPECT_NEAR(*level, percent / 100.0, 1.0 / 65536);
    set_microphone_level(100);
}

INSTANTIATE_TEST_SUITE_P(Levels, SoundServerLevel, ::testing::Values(0, 37, 75, 100));

TEST_F(SoundServer, MicrophoneTestFailsOnceTheServerHasGone) {
    const auto dir = temp_dir("second_server");
    ASSERT_NE(
        run("'" + kSoundServerScript.string() + "' start '" + dir.string() + "'").find("running"),
        std::string::npos);
    {
        ServerEnvironment environment(dir / "env");
        double latence = 0;
        EXPECT_TRUE(test_microphone(device_, latence));
        EXPECT_GT(latence, 0.0);

        run("'" + kSoundServerScript.string() + "' stop '" + dir.string() + "'");
        latence = 0.25;
        EXPECT_FALSE(test_microphone(device_, latence));
        EXPECT_EQ(latence, 0.25);

        const auto before = Clock::now();
        EXPECT_FALSE(set_microphone_level(50));
        EXPECT_FALSE(get_microphone_level().has_value());
        EXPECT_LT(Clock::now() - before, 4s);
    }
    std::filesystem::remove_all(dir);
    double latence = 0;
    EXPECT_TRUE(test_microphone(device_, latence));  // the first server again
}

TEST_F(SoundServer, AServerThatGoesAwayDuringAPlaybackFailsIt) {
    const auto dir = temp_dir("killed_server");
    ASSERT_NE(
        run("'" + kSoundServerScript.string() + "' start '" + dir.string() + "'").find("running"),
        std::string::npos);
    {
        ServerEnvironment environment(dir / "env");
        ASSERT_TRUE(device_.refresh());
        constexpr int kRate = 44100;
        const std::vector<double> sound = tone(440, 20.0, kRate);
        Player player(device_);
        ASSERT_EQ(player.start(sound.data(), static_cast<std::int64_t>(sound.size()), kRate),
                  std::nullopt);
        ASSERT_TRUE(within(10s, [] { return client_stream_open("sink-inputs"); }));
        const auto killed_at = Clock::now();
        run("'" + kSoundServerScript.string() + "' stop '" + dir.string() + "'");
        EXPECT_NE(player.wait(), std::nullopt);
        const double failed_s = seconds_since(killed_at);
        EXPECT_LT(failed_s, 6.0);
        std::printf("server gone: playback failed after %.2f s\n", failed_s);
    }
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(device_.refresh());  // the first server again
}

}  // namespace
