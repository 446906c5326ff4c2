/*
 * Runs the analysis of one sound file without a window and turns each outcome into text and an
 * exit code. run_analyse leads: the parser gives it the options or nothing, the file is read, then
 * the same sample vector goes through the conditioning and the spectrum, in that order. The first
 * step that fails writes a French message to the error stream and ends the run. The fields are
 * printed before the optional CSV is written, and numbers with decimals are formatted without the
 * locale, so a script can read them on any machine.
 */
#include "app/command_line/analyse_command.h"

#include <algorithm>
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
#include "platform/safe_file.h"

namespace {

constexpr const char* kUsage =
    "Usage : vel_turi --analyse FICHIER [--csv SORTIE.csv] [--autoriser-gros-son]";

// An empty csv means that no CSV was asked for; parse also uses it to notice a second --csv.
struct Arguments {
    std::string file;
    std::optional<std::string> csv;
    bool large_allowed = false;  // a sound beyond kLargeSoundBytes
};

// Accepts the options in any order but refuses the whole line at the first argument it can't
// place. A repeated option fails its own condition and falls to the last branch: in "--analyse
// a.wav --analyse b.wav" the second finds have_file already true.
std::optional<Arguments> parse(const std::vector<std::string>& args) {
    Arguments a;
    bool have_file = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The bound is tested first, so args[i + 1] is not read past the end. An empty value
        // counts as a missing one.
        const bool has_value = i + 1 < args.size() && !args[i + 1].empty();
        if (arg == "--analyse" && !have_file && has_value) {
            // The increment steps over the value, which the loop would otherwise refuse as an
            // unknown argument.
            a.file = args[++i];
            have_file = true;
        } else if (arg == "--csv" && !a.csv && has_value) {
            a.csv = args[++i];
        } else if (arg == "--autoriser-gros-son" && !a.large_allowed) {
            a.large_allowed = true;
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
    // The shortest form of a double needs at most 24 characters. to_chars adds no terminator, so
    // the string is cut at r.ptr.
    char buf[64];
    const auto r =
        decimals < 0 ? std::to_chars(buf, buf + sizeof buf, v)
                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// Going through char8_t makes the path read the bytes as UTF-8; from plain char, Windows would use
// its own code page and mangle accented names.
std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Written beside the target, which it replaces only once complete: a full
// disk keeps an older CSV as it was.
bool write_csv(const std::string& path, const Spectrum& s) {
    SafeFile target(fs_path(path));
    if (!target.open()) return false;
    // Binary mode keeps each line end a single '\n' on Windows too.
    std::ofstream file(target.temporary(), std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << "frequence_hz;amplitude\n";
    std::string line;
    for (std::size_t k = 0; k < s.magnitudes.size(); ++k) {
        // Numbers are turned into text here rather than by the stream, so the decimal sign stays a
        // dot and each value reads back exactly.
        line = number(s.frequency(static_cast<std::int64_t>(k)));
        line += ';';
        line += number(s.magnitudes[k]);
        line += '\n';
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    // Closing flushes what is still buffered, so a write error may only show here. Testing fail()
    // before this call could commit a truncated file.
    file.close();
    return !file.fail() && target.commit();
}

// Rounds to the nearest unit of 2^20 bytes by adding half a unit before the shift: 1,572,864 bytes
// (1.5 units) give 2, and 1,500,000 give 1.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20); }

// "16,5 Go" ("4 Go" for a whole number), rounded up to the tenth as the
// window names the size of a large sound: never less than it takes.
std::string gigabytes(std::uint64_t bytes) {
    // Multiplying by 10 around the ceil rounds up to a tenth: 4.01 units of 2^30 bytes become
    // 40.1, then 41, then "4,1 Go".
    std::string text = number(std::ceil(static_cast<double>(bytes) / double(1 << 30) * 10) / 10, 1);
    std::replace(text.begin(), text.end(), '.', ',');
    if (text.ends_with(",0")) text.resize(text.size() - 2);
    return text + " Go";
}

// Why FILE could not be read, in French, naming the file.
std::string why_unreadable(const std::string& path, const SoundFileData& d) {
    const std::string file = "Le fichier « " + path + " »";
    // There is no default case, so a compiler can warn when a new SoundFileProblem is left without
    // a decision here.
    switch (d.problem) {
        case SoundFileProblem::missing:
            return file + " n'existe pas.";
        case SoundFileProblem::folder:
            return "« " + path + " » est un dossier, pas un fichier audio.";
        case SoundFileProblem::not_regular:
            return "« " + path + " » n'est pas un fichier ordinaire (périphérique, tube...).";
        case SoundFileProblem::no_right:
            return file + " ne peut pas être ouvert : accès refusé.";
        case SoundFileProblem::not_sound:
            return file + " n'est pas un fichier audio reconnu.";
        case SoundFileProblem::no_frame:
            return file + " ne contient aucun son.";
        case SoundFileProblem::too_large:
            // Without a size to quote, the message leaves the figures out.
            if (d.bytes_needed == 0) return file + " est trop grand pour la mémoire disponible.";
            if (d.beyond_half_the_machine)
                return file +
                       " est trop grand pour la mémoire de cet ordinateur : il demanderait " +
                       megabytes(d.bytes_needed) +
                       " Mo, et un son n'en prend jamais plus de la moitié (" +
                       megabytes(d.bytes_allowed) + " Mo).";
            return file + " est trop grand pour la mémoire disponible : il demanderait " +
                   megabytes(d.bytes_needed) + " Mo, le programme peut en prendre " +
                   megabytes(d.bytes_allowed) + " sans gêner le reste du système.";
        case SoundFileProblem::large:
            return file + " demande " + gigabytes(d.bytes_needed) + " de mémoire, plus de " +
                   gigabytes(kLargeSoundBytes) +
                   " : ajoutez l'option --autoriser-gros-son pour le lire quand même.";
        // These values have no sentence of their own and share the general one after the switch.
        case SoundFileProblem::none:
        case SoundFileProblem::no_name:
        case SoundFileProblem::damaged:
        case SoundFileProblem::cancelled:
            break;
    }
    return file + " est endommagé ou n'a pas pu être lu.";
}

}  // namespace

bool is_analyse_command(const std::vector<std::string>& args) {
    // The option is looked for at any position, so a malformed line still comes here and gets this
    // command's usage text from parse.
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

    SoundMemory memory;
    memory.large_allowed = a->large_allowed;
    SoundFileData sound = read_sound_file(a->file, {}, 65536, memory);
    if (!sound.ok()) {
        err << "Lecture du fichier audio impossible !\n" << why_unreadable(a->file, sound) << '\n';
        return 1;
    }
    // A reference, since copying the samples of a large sound would double the memory they take.
    std::vector<double>& samples = *sound.samples;
    const ConditioningResult c = condition_signal(samples, sound.samplerate);
    Spectrum spectrum;
    std::string why;
    const SpectrumStatus status = compute_spectrum(samples, sound.samplerate, spectrum, &why);
    // Other statuses carry on, and a spectrum without a peak gives a NaN that is printed as
    // "none".
    if (status == SpectrumStatus::failed || status == SpectrumStatus::too_large) {
        err << "Calcul du spectre impossible !\n" << why << '\n';
        return 1;
    }
    const double peak = spectrum.peak_frequency();

    // std::to_string keeps the integers free of the digit grouping that a stream's locale could
    // add.
    out << "file: " << a->file << '\n'
        << "channels: " << std::to_string(sound.channels) << '\n'
        << "samplerate: " << std::to_string(sound.samplerate) << '\n'
        << "frames: " << std::to_string(sound.frames) << '\n'
        << "duration_s: " << number(c.duration, 6) << '\n'
        << "peak_hz: " << (std::isnan(peak) ? std::string("none") : number(peak, 3)) << '\n';

    // The fields are already on the output by now, so a CSV failure returns 1 after a complete
    // printed answer.
    if (a->csv && !write_csv(*a->csv, spectrum)) {
        err << "Écriture du fichier CSV impossible : " << *a->csv << '\n';
        return 1;
    }
    return 0;
}
