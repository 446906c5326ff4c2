// Keeping the console quiet: enumerating the devices makes ALSA and its JACK
// plugin print screens of warnings, and PortAudio prints its failed checks;
// the program reports sound trouble in its own words instead.
#include <cstdio>
#include <string_view>

#include "audio/port_audio_calls.h"

#if defined(__linux__) && __has_include(<alsa/asoundlib.h>)
#include <alsa/asoundlib.h>
#define VT_QUIET_ALSA 1
#endif
#if defined(__linux__) && __has_include(<jack/jack.h>)
#include <jack/jack.h>
#define VT_QUIET_JACK 1
#endif
#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

#ifdef VT_QUIET_ALSA
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
#endif
#ifdef VT_QUIET_JACK
void quiet_jack(const char*) {}
#endif

#if defined(__GLIBC__)
// PortAudio prints its failed checks with fprintf on the standard error, one
// line per call, and offers no way to turn them off in a release build. So
// does the database under JACK's metadata (loaded by ALSA's JACK plugin),
// whose missing files of an ordinary user it reports at every start.
bool is_portaudio_message(std::string_view text) {
    const bool failed_check = text.find("Expression '") != std::string_view::npos &&
                              text.find("' failed in '") != std::string_view::npos;
    const bool jack_database = text.find("jack_db") != std::string_view::npos &&
                               text.find("__db.") != std::string_view::npos;
    return failed_check || jack_database;
}

ssize_t filtered_stderr_write(void*, const char* buffer, size_t size) {
    if (!is_portaudio_message(std::string_view(buffer, size))) {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(2, buffer + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    return static_cast<ssize_t>(size);
}
#endif

}  // namespace

void silence_library_noise() {
#ifdef VT_QUIET_ALSA
    snd_lib_error_set_handler(&quiet_alsa);
#endif
#ifdef VT_QUIET_JACK
    jack_set_error_function(&quiet_jack);
    jack_set_info_function(&quiet_jack);
#endif
    silence_portaudio_messages();
}

void silence_portaudio_messages() {
#if defined(__GLIBC__)
    static const bool installed = [] {
        cookie_io_functions_t io{nullptr, &filtered_stderr_write, nullptr, nullptr};
        FILE* filtered = fopencookie(nullptr, "w", io);
        if (!filtered) return false;
        setvbuf(filtered, nullptr, _IOLBF, 4096);  // one write per line
        std::fflush(stderr);
        stderr = filtered;
        return true;
    }();
    (void)installed;
#endif
}
