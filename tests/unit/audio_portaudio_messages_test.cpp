// PortAudio's failed-check lines and JACK's notes about its database are
// dropped from the standard error; what else is written there still goes
// through.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio/port_audio_device.h"

#if defined(__GLIBC__)
#include <fcntl.h>
#include <unistd.h>

TEST(PortAudioMessages, FailedChecksAndJackNotesAreSilencedAndTheRestGoesThrough) {
    silence_portaudio_messages();
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(tube[1], 2);
    std::fprintf(stderr,
                 "Expression 'ret' failed in 'src/hostapi/alsa/pa_linux_alsa.c', line: 1736\n");
    std::fprintf(stderr,
                 "Expression 'alsa_snd_pcm_poll_descriptors_revents( ... )' failed in "
                 "'src/hostapi/alsa/pa_linux_alsa.c', line: 3660\n");
    // JACK's metadata database, loaded by ALSA's JACK plugin, as an ordinary user.
    std::fprintf(stderr, "jack_db-1000/__db.001: No such file or directory\n");
    std::fprintf(stderr, "a message of another library\n");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(tube[1]);
    std::string lu;
    char buffer[256];
    for (ssize_t n; (n = read(tube[0], buffer, sizeof buffer)) > 0;) lu.append(buffer, n);
    close(tube[0]);
    EXPECT_EQ(lu, "a message of another library\n");
}
#endif
