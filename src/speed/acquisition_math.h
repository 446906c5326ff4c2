#pragma once
// Arithmetic of a two-microphone acquisition: how many frames to record, which
// to keep, which channel is drawn as Micro 1 and which as Micro 2, and where
// Micro 1's trace stands above Micro 2's. No widget, no device.
#include <cstdint>
#include <optional>
#include <vector>

// Frames to record and the first kept one, both truncated toward zero from the
// same latency: N = ⌊(duree + latence) × rate⌋, start = ⌊latence × rate⌋.
struct AcquisitionFrames {
    std::int64_t total = 0;      // N
    std::int64_t start_rec = 0;  // first kept frame
    std::int64_t kept() const { return total > start_rec ? total - start_rec : 0; }
};
AcquisitionFrames acquisition_frames(double duree, double latence, int rate);

// Extremes and mean of one channel over the kept frames.
struct ChannelStats {
    float minimum = 0.0f;
    float maximum = 0.0f;
    double mean = 0.0;
    // Peak-to-peak span as the program defines it: largest + |smallest|.
    double span() const;
};
// Stats of `channel` (0 or 1) of interleaved stereo frames, from `start_rec` on.
// Requires at least one kept frame.
ChannelStats channel_stats(const std::vector<float>& interleaved, std::int64_t start_rec,
                           int channel);

// How the two channels are drawn.
struct TraceLayout {
    int canal_micro2 = 0;      // the other channel is Micro 1
    double offset = 0.0;       // D: Micro 1 is drawn this much higher
    double mean_micro1 = 0.0;  // Micro 1's grey line stands at offset + mean_micro1
    double mean_micro2 = 0.0;  // removed from Micro 2's kept frames
};
// Roles and offset from the two channels' stats: the larger span is Micro 1 (on
// a tie, channel 1); D = (Micro 2's largest + |Micro 1's smallest|) × 1.05.
TraceLayout trace_layout(const ChannelStats& channel0, const ChannelStats& channel1);

// Works out the layout of a finished recording and removes Micro 2's mean from
// its kept frames in place. Nothing (and nothing changed) when no frame is kept.
std::optional<TraceLayout> prepare_traces(std::vector<float>& interleaved, std::int64_t start_rec);

// The kept frames of `channel`, each times `factor` (plus `offset`), as doubles.
std::vector<double> kept_channel(const std::vector<float>& interleaved, std::int64_t start_rec,
                                 int channel, double factor = 1.0, double offset = 0.0);
