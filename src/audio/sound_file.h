#pragma once
// Reading audio files (any format libsndfile reads) down to their first
// channel, and writing 16-bit PCM mono WAV files. No function here throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    too_large,    // more sound than the memory available can hold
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
    // For too_large: what the sound would take, and what the system had.
    std::uint64_t bytes_needed = 0;
    std::uint64_t bytes_available = 0;

    bool ok() const { return error.empty(); }
};

// Memory a sound of `frames` frames takes once read and drawn: 8 bytes a
// sample, plus the summary the waveform is drawn from.
std::uint64_t sound_memory_bytes(std::uint64_t frames);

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

// Reads the whole file at `utf8_path` block by block, keeping channel 0 only:
// peak memory is about 8 bytes per frame plus one block. A file that can't be
// opened or decoded, that is not a regular file (or a link to one: a FIFO
// would block for good) or holds no frame, gives an error. A file shorter than
// its header claims gives the frames that could be read; a read error (a
// failing medium, a USB key pulled out) gives an error. The memory is
// checked before it is taken: a header count that the file is large enough
// to hold is checked at once (and refused when the sound can't fit, before
// anything is read); the samples then grow by what is really decoded, each
// growth checked again, so that no file can exhaust the memory. The standard
// error is silenced meanwhile (the MP3 decoder prints notes about damaged
// frames).
SoundFileData read_sound_file(const std::string& utf8_path, const ReadProgress& progress = {},
                              std::int64_t block_frames = 65536, const MemoryProbe& memory = {});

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
