/*
 * Turns a two-channel recording, stored as alternating samples, into what is needed to show its
 * channels as separate traces. Frames before start_rec, the latency part, are left out of the
 * statistics and of the extracted curves. prepare_traces() measures both channels, ranks them by
 * span and centres the smaller one in the buffer itself, so a kept_channel() call made afterwards
 * reads the centred samples.
 */
#include "speed/acquisition_math.h"

#include <algorithm>
#include <cmath>

AcquisitionFrames acquisition_frames(double duree, double latence, int rate) {
    AcquisitionFrames f;
    // The cast drops any fraction of a frame: 2 s plus 0.5 s at 44100 gives 110250 frames,
    // recording from 22050.
    f.total = static_cast<std::int64_t>((duree + latence) * rate);
    f.start_rec = static_cast<std::int64_t>(latence * rate);
    return f;
}

double ChannelStats::span() const { return double(maximum) + std::abs(double(minimum)); }

ChannelStats channel_stats(const std::vector<float>& interleaved, std::int64_t start_rec,
                           int channel) {
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    ChannelStats s;
    // Leaves the default statistics and keeps the mean below from dividing by zero.
    if (start_rec >= frames) return s;
    s.minimum = s.maximum = interleaved[std::size_t(start_rec * 2 + channel)];
    double sum = 0.0;
    for (std::int64_t i = start_rec; i < frames; ++i) {
        const float v = interleaved[std::size_t(i * 2 + channel)];
        s.minimum = std::min(s.minimum, v);
        s.maximum = std::max(s.maximum, v);
        sum += v;
    }
    s.mean = sum / double(frames - start_rec);
    return s;
}

TraceLayout trace_layout(const ChannelStats& channel0, const ChannelStats& channel1) {
    TraceLayout t;
    // On equal spans channel 1 becomes micro1 and channel 0 micro2.
    const bool zero_is_micro1 = channel0.span() > channel1.span();
    t.canal_micro2 = zero_is_micro1 ? 1 : 0;
    const ChannelStats& micro1 = zero_is_micro1 ? channel0 : channel1;
    const ChannelStats& micro2 = zero_is_micro1 ? channel1 : channel0;
    // Distance that lifts micro1's lowest point above micro2's highest, plus 5%: 0.2 and -0.6 give
    // 0.84. It uses the extremes measured before the mean is removed.
    t.offset = (double(micro2.maximum) + std::abs(double(micro1.minimum))) * 1.05;
    t.mean_micro1 = micro1.mean;
    t.mean_micro2 = micro2.mean;
    return t;
}

std::optional<TraceLayout> prepare_traces(std::vector<float>& interleaved, std::int64_t start_rec) {
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    if (start_rec < 0 || start_rec >= frames) return std::nullopt;
    // Must come before the loop, which changes the samples being measured.
    const TraceLayout t = trace_layout(channel_stats(interleaved, start_rec, 0),
                                       channel_stats(interleaved, start_rec, 1));
    const float mean = float(t.mean_micro2);
    for (std::int64_t i = start_rec; i < frames; ++i)
        interleaved[std::size_t(i * 2 + t.canal_micro2)] -= mean;
    return t;
}

std::vector<double> kept_channel(const std::vector<float>& interleaved, std::int64_t start_rec,
                                 int channel, double factor, double offset) {
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    std::vector<double> out;
    if (start_rec >= frames) return out;
    out.resize(std::size_t(frames - start_rec));
    // Start 3, channel 1 begins at element 7; the step of 2 then stays on that channel.
    const float* p = interleaved.data() + start_rec * 2 + channel;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = double(p[2 * i]) * factor + offset;
    return out;
}
