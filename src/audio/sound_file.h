#pragma once
// Reading audio files (any format libsndfile reads) down to their first
// channel, and writing 16-bit PCM mono WAV files. No function here throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/memory.h"

// Why a file could not be read, for a message that tells the cases apart.
enum class SoundFileProblem {
    none,
    no_name,      // the path is empty
    missing,      // no such file
    folder,       // a folder, not a file
    not_regular,  // a device, a pipe, a socket: nothing to read whole
    no_right,     // the system refuses to open it (access rights)
    not_sound,    // not a sound in a format the reader knows
    damaged,      // a sound file whose sound can't be decoded, or a read error
    no_frame,     // a sound file that holds no sound
    too_large,    // more sound than the memory available, or half the machine's, can hold
    large,        // more than kLargeSoundBytes, which this reading was not allowed
    cancelled,    // the progress callback asked to stop
};

struct SoundFileData {
    std::string error;  // empty on success; otherwise why, in English (for developers)
    SoundFileProblem problem = SoundFileProblem::none;
    bool cancelled = false;   // the progress callback asked to stop
    int channels = 0;         // channels of the file (only channel 0 is kept)
    int samplerate = 0;       // Hz
    std::int64_t frames = 0;  // frames read, == samples->size()
    // Channel 0 as doubles, full scale 1.0 (non-finite samples read as 0).
    // Shared so that the signal and its plot can hold it without copies.
    std::shared_ptr<std::vector<double>> samples;
    // For too_large and large: what the sound would take, what the system
    // had, and the most the program could give it (the least of half the
    // machine's memory and what it may take now beside its other work).
    std::uint64_t bytes_needed = 0;
    std::uint64_t bytes_available = 0;
    std::uint64_t bytes_allowed = 0;
    bool beyond_half_the_machine = false;  // too_large by the half rule alone

    bool ok() const { return error.empty(); }
};

// Memory a sound of `frames` frames takes at the peak of its reading and
// drawing: 8 bytes a sample, the summary the waveform is drawn from, and the
// reading's block and decoder.
std::uint64_t sound_memory_bytes(std::uint64_t frames);

// The rule that protects the machine. One sound never takes more than half
// the machine's memory (within the limit of the process's control groups):
// largest_sound_bytes, none when the system does not say. A sound that would
// take more than kLargeSoundBytes (about two and a half hours at 48 kHz) is
// read only once the user has agreed: the window asks first, --analyse wants
// its option.
inline constexpr std::uint64_t kLargeSoundBytes = std::uint64_t{4} << 30;
std::optional<std::uint64_t> largest_sound_bytes(
    std::optional<std::uint64_t> physical = physical_memory_bytes());

// The extensions (lower case, without dot) of the sound files the reader is
// meant for, the common ones first; it reads any file libsndfile reads,
// whatever its name.
const std::vector<std::string>& sound_file_extensions();

// Called after each block with the fraction read so far (0..1); returning
// false cancels the reading.
using ReadProgress = std::function<bool(double fraction)>;

// The memory the system has available now, asked before each large
// allocation (by default available_memory_bytes(); tests give their own).
using MemoryProbe = std::function<std::optional<std::uint64_t>()>;

// The machine a reading is checked against, and whether it may take more
// than kLargeSoundBytes. By default this machine, and allowed (the caller
// asked the user already, or has no one to ask).
struct SoundMemory {
    MemoryProbe available;                  // empty: available_memory_bytes
    std::optional<std::uint64_t> physical;  // empty: physical_memory_bytes()
    bool large_allowed = true;

    SoundMemory() = default;
    // A probe alone (any callable): this machine's size, large sounds allowed.
    template <class Probe,
              class = std::enable_if_t<std::is_invocable_r_v<std::optional<std::uint64_t>, Probe>>>
    SoundMemory(Probe probe) : available(std::move(probe)) {}  // NOLINT: implicit on purpose
};

// Reads the whole file at `utf8_path` block by block, keeping channel 0 only:
// peak memory is about 8 bytes per frame plus one block. A file that can't be
// opened or decoded, that is not a regular file (or a link to one: a FIFO
// would block for good) or holds no frame, gives an error. A file shorter than
// its header claims gives the frames that could be read; a read error (a
// failing medium, a USB key pulled out) gives an error. The memory is
// checked before it is taken: a header count that the file is large enough
// to hold is checked at once (and refused when the sound can't fit, before
// anything is read); the samples then grow by what is really decoded, each
// growth checked again, so that no file can exhaust the memory. Each check
// applies the rule above and promises the memory in the process's account
// (MemoryPromise), so that a spectrum computed meanwhile counts it. The standard
// error is silenced meanwhile (the MP3 decoder prints notes about damaged
// frames).
SoundFileData read_sound_file(const std::string& utf8_path, const ReadProgress& progress = {},
                              std::int64_t block_frames = 65536, const SoundMemory& memory = {});

// The frames the header of the file at `utf8_path` claims, as far as the
// file is large enough to hold them, from its header alone; none when it
// can't be opened, is not a regular file or doesn't tell.
std::optional<std::int64_t> sound_file_frames(const std::string& utf8_path);

// Reads the first two channels of the file at `utf8_path`, interleaved (left,
// right, ...), the same way; a file with one channel gives an error, with
// `channels` set.
SoundFileData read_two_channels(const std::string& utf8_path);

// Writes `samples` (full scale 1.0) as a 16-bit PCM mono WAV at `samplerate`.
// Samples beyond full scale are clipped, not wrapped. No sample gives a valid
// file without samples. The file is written whole or not at all: an existing
// file is replaced only once the new one is complete, and a failure (a full
// disk) keeps it as it was and leaves nothing else. On failure returns false
// and sets *error if given.
bool write_wav_16(const std::string& utf8_path, std::span<const double> samples, int samplerate,
                  std::string* error = nullptr);
