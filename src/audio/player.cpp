/*
 * Converts double samples to floats and hands playback, waiting and stopping on to the
 * AudioDevice, holding no playback state of its own.
 */
#include "audio/player.h"

AudioError Player::start(const double* samples, std::int64_t count, int rate) {
    // A zero or negative count gives an empty buffer, so `samples` is never read then and may be
    // null.
    std::vector<float> buffer(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(samples[i]);
    return start(std::move(buffer), rate);
}

AudioError Player::start(std::vector<float> samples, int rate) {
    if (rate <= 0) return "invalid sample rate";
    return device_.play(std::move(samples), rate);
}

AudioError Player::wait(std::stop_token stop) { return device_.wait_playback(std::move(stop)); }

void Player::stop() { device_.stop_playback(); }

AudioError Player::play(const double* samples, std::int64_t count, int rate, std::stop_token stop) {
    // A stop asked before the sound starts is kept: nothing is heard then.
    if (stop.stop_requested()) return std::nullopt;
    // The same token goes on to wait(), which covers a stop asked for after the check above.
    if (AudioError error = start(samples, count, rate)) return error;
    return wait(std::move(stop));
}
