#pragma once
// Reading audio files (any format libsndfile reads) down to their first
// channel, and writing 16-bit PCM mono WAV files. No function here throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct SoundFileData {
    std::string error;        // empty on success; otherwise why the file couldn't be read
    bool cancelled = false;   // the progress callback asked to stop
    int channels = 0;         // channels of the file (only channel 0 is kept)
    int samplerate = 0;       // Hz
    std::int64_t frames = 0;  // frames read, == samples->size()
    // Channel 0 as doubles, full scale 1.0 (non-finite samples read as 0).
    // Shared so that the signal and its plot can hold it without copies.
    std::shared_ptr<std::vector<double>> samples;

    bool ok() const { return error.empty(); }
};

// Called after each block with the fraction read so far (0..1); returning
// false cancels the reading.
using ReadProgress = std::function<bool(double fraction)>;

// Reads the whole file at `utf8_path` block by block, keeping channel 0 only:
// peak memory is about 8 bytes per frame plus one block. A file that can't be
// opened or decoded, that is not a regular file (or a link to one: a FIFO
// would block for good) or holds no frame, gives an error. A file shorter than
// its header claims gives the frames that could be read. The standard error is
// silenced meanwhile (the MP3 decoder prints notes about damaged frames).
SoundFileData read_sound_file(const std::string& utf8_path, const ReadProgress& progress = {},
                              std::int64_t block_frames = 65536);

// Reads the first two channels of the file at `utf8_path`, interleaved (left,
// right, ...), the same way; a file with one channel gives an error, with
// `channels` set.
SoundFileData read_two_channels(const std::string& utf8_path);

// Writes `samples` (full scale 1.0) as a 16-bit PCM mono WAV at `samplerate`.
// Samples beyond full scale are clipped, not wrapped. No sample gives a valid
// file without samples. On failure returns false and sets *error if given.
bool write_wav_16(const std::string& utf8_path, std::span<const double> samples, int samplerate,
                  std::string* error = nullptr);
