#include "app/command_line/analyse_command.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <system_error>

#include "analysis/signal_conditioning.h"
#include "analysis/spectrum.h"
#include "audio/sound_file.h"

namespace {

constexpr const char* kUsage = "Usage : vel_turi --analyse FICHIER [--csv SORTIE.csv]";

struct Arguments {
    std::string file;
    std::optional<std::string> csv;
};

std::optional<Arguments> parse(const std::vector<std::string>& args) {
    Arguments a;
    bool have_file = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size() && !args[i + 1].empty();
        if (arg == "--analyse" && !have_file && has_value) {
            a.file = args[++i];
            have_file = true;
        } else if (arg == "--csv" && !a.csv && has_value) {
            a.csv = args[++i];
        } else {
            return std::nullopt;
        }
    }
    if (!have_file) return std::nullopt;
    return a;
}

// Locale-independent text of a number: fixed with `decimals`, or the shortest
// form that reads back exactly when decimals < 0.
std::string number(double v, int decimals = -1) {
    char buf[64];
    const auto r =
        decimals < 0 ? std::to_chars(buf, buf + sizeof buf, v)
                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

bool write_csv(const std::string& path, const Spectrum& s) {
    std::ofstream file(fs_path(path), std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << "frequence_hz;amplitude\n";
    std::string line;
    for (std::size_t k = 0; k < s.magnitudes.size(); ++k) {
        line = number(s.frequency(static_cast<std::int64_t>(k)));
        line += ';';
        line += number(s.magnitudes[k]);
        line += '\n';
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    file.flush();
    return static_cast<bool>(file);
}

}  // namespace

bool is_analyse_command(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--analyse") return true;
    return false;
}

int run_analyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::optional<Arguments> a = parse(args);
    if (!a) {
        err << kUsage << '\n';
        return 2;
    }

    SoundFileData sound = read_sound_file(a->file);
    if (!sound.ok()) {
        err << "Lecture du fichier audio impossible !\n" << sound.error << '\n';
        return 1;
    }
    std::vector<double>& samples = *sound.samples;
    const ConditioningResult c = condition_signal(samples, sound.samplerate);
    Spectrum spectrum;
    std::string why;
    const SpectrumStatus status = compute_spectrum(samples, sound.samplerate, spectrum, &why);
    if (status == SpectrumStatus::failed || status == SpectrumStatus::too_large) {
        err << "Calcul du spectre impossible !\n" << why << '\n';
        return 1;
    }
    const double peak = spectrum.peak_frequency();

    out << "file: " << a->file << '\n'
        << "channels: " << std::to_string(sound.channels) << '\n'
        << "samplerate: " << std::to_string(sound.samplerate) << '\n'
        << "frames: " << std::to_string(sound.frames) << '\n'
        << "duration_s: " << number(c.duration, 6) << '\n'
        << "peak_hz: " << (std::isnan(peak) ? std::string("none") : number(peak, 3)) << '\n';

    if (a->csv && !write_csv(*a->csv, spectrum)) {
        err << "Écriture du fichier CSV impossible : " << *a->csv << '\n';
        return 1;
    }
    return 0;
}
