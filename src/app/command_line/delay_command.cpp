/*
 * Measures the delay between the two channels of a stereo file and prints it with the frames it
 * comes from. The input is checked first, for its arguments, channels, rate and memory, and each
 * refusal has its own message. The samples then become one interleaved float buffer that
 * prepare_traces and find_arrivals use in turn, the first also telling which channel is Micro 2.
 */
#include "app/command_line/delay_command.h"

#include <charconv>
#include <cstdint>

#include "audio/sound_file.h"
#include "platform/memory.h"
#include "speed/acquisition_math.h"
#include "speed/arrival_detection.h"
#include "speed/arrival_messages.h"

namespace {

constexpr const char* kUsage = "Usage : vel_turi --delai FICHIER";

std::string fixed6(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

}  // namespace

int run_delay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The option must come first, with exactly one file after it, although the general parser
    // recognises --delai at any position.
    if (args.size() != 2 || args[0] != "--delai" || args[1].empty()) {
        err << kUsage << '\n';
        return 2;
    }
    const std::string& path = args[1];
    SoundFileData sound = read_two_channels(path);
    // A failed read that still reports a channel count goes on to the stereo message below, which
    // explains more than a reading error would.
    if (!sound.ok() && sound.channels < 1) {
        err << "Lecture du fichier audio impossible !\n" << sound.error << '\n';
        return 1;
    }
    if (!sound.ok() || sound.channels != 2) {
        err << "Le fichier audio n'est pas stéréo : la mesure du délai demande deux micros, un "
               "sur chaque voie.\n";
        return 1;
    }

    if (sound.samplerate > kHighestRecordingRate) {
        err << "La fréquence d'échantillonnage du fichier (" << sound.samplerate
            << " Hz) dépasse celle de toute carte son (1 MHz) : le fichier est sans doute "
               "endommagé.\n";
        return 1;
    }

    // The samples as the acquisition holds them, Micro 2's mean taken out.
    if (!fits_in_available_memory(std::uint64_t(sound.samples->size()) * sizeof(float))) {
        err << "Mémoire insuffisante pour analyser ce fichier.\n";
        return 1;
    }
    // The float copy and the original samples exist together for a moment, hence the memory check
    // just before; the originals are released right after.
    std::vector<float> interleaved(sound.samples->begin(), sound.samples->end());
    sound.samples.reset();
    const std::optional<TraceLayout> layout = prepare_traces(interleaved, 0);
    const ArrivalReport report = find_arrivals(interleaved, 0, sound.samplerate);
    // May be null. Text that comes with valid arrivals is a warning, printed after the answer
    // without changing the return code.
    const char* message = arrival_message(report);
    if (!layout || !report.has_arrivals) {
        err << (message ? message : "Aucun claquement n'a été détecté.") << '\n';
        return 1;
    }

    // The channels are 0 and 1, so the other one is 1 less Micro 2's: 1 gives 0, and 0 gives 1.
    const int micro1 = 1 - layout->canal_micro2;
    const std::int64_t a1 = report.arrivals.channel[micro1];
    const std::int64_t a2 = report.arrivals.channel[layout->canal_micro2];
    // The conversion to double keeps the fraction of a second: 144 frames at 48000 Hz print as
    // 0.003000, where an integer division would give 0.
    out << "file: " << path << '\n'
        << "samplerate: " << sound.samplerate << '\n'
        << "frames: " << sound.frames << '\n'
        << "micro1_channel: " << micro1 << '\n'
        << "arrival_micro1_frame: " << a1 << '\n'
        << "arrival_micro2_frame: " << a2 << '\n'
        << "delay_frames: " << (a2 - a1) << '\n'
        << "delay_s: " << fixed6(double(a2 - a1) / sound.samplerate) << '\n';
    if (message) err << message << '\n';
    return 0;
}
