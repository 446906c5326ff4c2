#include "audio/player.h"

AudioError Player::start(const double* samples, std::int64_t count, int rate) {
    std::vector<float> buffer(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(samples[i]);
    return start(std::move(buffer), rate);
}

AudioError Player::start(std::vector<float> samples, int rate) {
    if (rate <= 0) return "invalid sample rate";
    return device_.play(std::move(samples), rate);
}

void Player::wait() { device_.wait_playback(); }

void Player::stop() { device_.stop_playback(); }

AudioError Player::play(const double* samples, std::int64_t count, int rate) {
    if (AudioError error = start(samples, count, rate)) return error;
    wait();
    return std::nullopt;
}
