#pragma once
// The settings file "paramètres.txt": the microphone's recording volume and
// the default sample rate of recordings, read once at start. Reading never
// fails loudly: whatever goes wrong gives the fallback values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kFallbackVolume = 75;          // percent
inline constexpr int kFallbackSampleRate = 176400;  // Hz, even when the device refuses it

struct SettingsValues {
    int volume_micro_selectionne = kFallbackVolume;
    int freq_echant_defaut = kFallbackSampleRate;
    bool operator==(const SettingsValues&) const = default;
};

// Reads the file's bytes (nothing: no file, or a file that can't be read).
// A volume line sets the volume (0 to 100, else 75); the first frequency line
// whose rate is in `supported_samplerates` ends the reading; a refused rate
// gives 176400 and the reading goes on. Invalid UTF-8 anywhere, a key line
// without a colon or with a value that is not a whole number: both fallbacks.
SettingsValues parse_settings_file(const std::optional<std::string>& bytes,
                                   const std::vector<int>& supported_samplerates);

// The settings file's path, relative to the working directory.
std::filesystem::path settings_file_path();

// Reads "paramètres.txt" from the working directory and parses it.
SettingsValues load_settings_file(const std::vector<int>& supported_samplerates);

// The bytes of the first of `candidates` that exists (the user's own settings
// file, then the one beside the program): only that one, even when it can't
// be read (nothing then, which gives the fallback values).
std::optional<std::string> read_first_settings_file(
    const std::vector<std::filesystem::path>& candidates);
