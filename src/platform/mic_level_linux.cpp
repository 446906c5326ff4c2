// Recording level through the sound server's client library. Every call makes
// its own short-lived connection, with a deadline, so that a missing or stuck
// server costs at most a second or two and never hangs the program.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/mic_level.h"

#if __has_include(<pulse/pulseaudio.h>)
#include <pulse/pulseaudio.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::milliseconds(1500);
constexpr const char* kDefaultSource = "@DEFAULT_SOURCE@";

class Connection {
public:
    // The deadline is set once, here, and covers the connecting and every later wait on this
    // object together, not each of them anew. An early return leaves ready_ false, and the
    // destructor frees whatever was made by then.
    Connection() : deadline_(Clock::now() + kDeadline) {
        loop_ = pa_mainloop_new();
        if (!loop_) return;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Vel_turi");
        if (!context_) return;
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        // Stops on a failed or ended context too; otherwise a refused connection would be waited
        // for until the deadline.
        const bool settled = run_until([this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        ready_ = settled && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }

    ~Connection() {
        // The context works through the loop's API, so it must be let go before the loop is freed.
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }

    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Runs the loop until `done()` or the deadline; false on the deadline.
    template <typename Done>
    bool run_until(Done done) {
        // The condition is tested before the clock, so a result that has already arrived counts
        // even when the time has run out. One round of prepare, poll and dispatch may bring only
        // part of an answer, hence the loop.
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return false;
            // The time left, in microseconds, limits the poll: at most 1,500,000, which fits an
            // int. It is above zero here; a negative value would mean waiting without limit.
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
            if (pa_mainloop_poll(loop_) < 0) return false;
            if (pa_mainloop_dispatch(loop_) < 0) return false;
        }
        return true;
    }

    // Waits for `op` to finish; false on the deadline or a dropped connection.
    bool wait(pa_operation* op) {
        if (!op) return false;
        const bool done = run_until([&] {
            return pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
                   !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
        });
        const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
        // An operation given up must not call back later: its callback writes to a local variable
        // of the function that is waiting here.
        if (!ok) pa_operation_cancel(op);
        pa_operation_unref(op);
        return ok;
    }

private:
    Clock::time_point deadline_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

struct SourceQuery {
    bool found = false;
    pa_cvolume volume{};
};

// Called for the source found, then once more with a nonzero `eol` and no info to end the list, or
// with a negative `eol` on an error. Only a real entry is copied, since `info` is valid only
// during the call.
void on_source_info(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* query = static_cast<SourceQuery*>(user);
    if (eol == 0 && info && !query->found) {
        query->found = true;
        query->volume = info->volume;
    }
}

std::optional<pa_cvolume> default_source_volume(Connection& connection) {
    SourceQuery query;
    pa_operation* op = pa_context_get_source_info_by_name(connection.context(), kDefaultSource,
                                                          &on_source_info, &query);
    // An operation also ends as done when the server knows no such source, so `found` has to be
    // checked besides the wait.
    if (!connection.wait(op) || !query.found || !pa_cvolume_valid(&query.volume)) {
        return std::nullopt;
    }
    return query.volume;
}

void on_success(pa_context*, int success, void* user) { *static_cast<int*>(user) = success; }

}  // namespace

bool set_microphone_level(int percent) {
    percent = std::clamp(percent, 0, 100);
    Connection connection;
    if (!connection.ready()) return false;
    const std::optional<pa_cvolume> current = default_source_volume(connection);
    if (!current) return false;
    // The server's own (cubic) scale: NORM × 75 / 100 is what its settings
    // show as 75 %, like the Windows endpoint's scalar.
    const auto level = static_cast<pa_volume_t>(static_cast<std::uint64_t>(PA_VOLUME_NORM) *
                                                static_cast<unsigned>(percent) / 100);
    pa_cvolume volume;
    // The volume read above serves for its channel count: each channel gets the same level, so a
    // former difference between left and right is lost. At 75 %, with NORM 65536, that level is
    // 49152.
    pa_cvolume_set(&volume, current->channels, level);
    int success = 0;
    pa_operation* op = pa_context_set_source_volume_by_name(connection.context(), kDefaultSource,
                                                            &volume, &on_success, &success);
    // The wait tells only that the server answered; `success` holds whether it accepted the
    // change.
    return connection.wait(op) && success;
}

std::optional<double> get_microphone_level() {
    Connection connection;
    if (!connection.ready()) return std::nullopt;
    const std::optional<pa_cvolume> current = default_source_volume(connection);
    if (!current) return std::nullopt;
    // Channels at 49152 and 32768 average 40960, which gives 0.625.
    return static_cast<double>(pa_cvolume_avg(&*current)) / PA_VOLUME_NORM;
}

#else  // no sound server client library on this system

bool set_microphone_level(int) { return false; }
std::optional<double> get_microphone_level() { return std::nullopt; }

#endif
