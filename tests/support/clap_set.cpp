// The made-up clap recordings outside the tests:
//   clap_set table [N]   runs the arrival detector on every recording and prints
//                        its largest delay error per condition and rate
//                        (N: other seeds, each recording's seed plus N)
//   clap_set write DIR [RATE]
//                        writes every recording (at RATE only, if given) as a
//                        stereo WAV file (32-bit float) into DIR, with
//                        truth.csv: what each one holds
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/clap_recordings.h"

namespace {

const char* status_text(ArrivalStatus s) {
    switch (s) {
        case ArrivalStatus::found:
            return "found";
        case ArrivalStatus::simultaneous:
            return "simultaneous";
        case ArrivalStatus::second_cut:
            return "second_cut";
        case ArrivalStatus::first_cut:
            return "first_cut";
        case ArrivalStatus::one_arrival:
            return "one_arrival";
        case ArrivalStatus::no_clap:
            return "no_clap";
        case ArrivalStatus::channels_disagree:
            return "channels_disagree";
    }
    return "?";
}

constexpr int kRates[] = {44100, 48000, 96000, 192000, 384000};
// Two frames at 48 kHz, 41.7 us, held as a time so that the goal is the same at each rate: 16
// frames at 384 kHz, about 1.8 at 44.1 kHz.
constexpr double kGoalUs = 1e6 * 2.0 / 48000.0;

struct Row {
    unsigned conditions;
    int rate;
    double error_us;  // |measured - true delay|
};

// The largest error of the rows that pass `keep`, or a dash when none does.
template <class Keep>
std::string largest(const std::vector<Row>& rows, Keep keep) {
    // Errors are absolute values, so -1 can only mean that no row passed: an exact delay prints
    // 0.0, an empty selection a dash.
    double e = -1.0;
    for (const Row& r : rows)
        if (keep(r)) e = std::max(e, r.error_us);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", e);
    return e < 0.0 ? "-" : text;
}

void print_line(const std::string& name, const std::vector<Row>& rows, auto in_line) {
    std::printf("| %-16s |", name.c_str());
    for (const int rate : kRates)
        std::printf(" %7s |", largest(rows, [&](const Row& r) {
                                  return in_line(r) && r.rate == rate;
                              }).c_str());
    std::printf(" %7s |\n", largest(rows, in_line).c_str());
}

int table(unsigned reseed) {
    std::vector<Row> rows;
    int wrong = 0;
    for (ClapRecording r : clap_recordings()) {
        r.seed += reseed;
        const ArrivalReport a = find_arrivals(render_clap(r), r.start_rec, r.rate);
        const bool status_ok = a.status == r.expected() && a.second_clap == r.second_clap();
        double error = 0.0;
        // Compares with the true delay in seconds, not with the rounded r.delay, so rounding to
        // whole frames counts as error. At 48 kHz a true 2.917 ms is 140.016 frames; an answer of
        // 140 gives 2916.67 us, 0.33 us off.
        if (a.has_arrivals) error = 1e6 * std::abs(double(a.arrivals.delay()) / r.rate - r.delay_s);
        // For the other statuses a delay has no goal to meet: only the status and the second-clap
        // flag are judged.
        const bool measured = r.expected() == ArrivalStatus::found ||
                              r.expected() == ArrivalStatus::simultaneous ||
                              r.expected() == ArrivalStatus::second_cut;
        std::printf("%-72s %-12s%s %s", r.name().c_str(), status_text(a.status),
                    a.second_clap ? " (second clap)" : "",
                    status_ok ? "" : "(expected another answer) ");
        if (a.has_arrivals)
            std::printf("arrivals %lld %lld (true %.1f %.1f) error %.1f us, onset %+.1f us",
                        (long long)a.arrivals.channel[0], (long long)a.arrivals.channel[1],
                        r.arrival_s[0] * r.rate, r.arrival_s[1] * r.rate, error,
                        1e6 * (double(a.arrivals.first()) / r.rate -
                               std::min(r.arrival_s[0], r.arrival_s[1])));
        std::printf("\n");
        // One recording adds at most 1, whatever fails in it. An error equal to the goal passes.
        if (!status_ok || (measured && (!a.has_arrivals || error > kGoalUs))) ++wrong;
        // A row is kept even when the status was wrong, so its error still shows in the table. A
        // recording that should be measured but came back without arrivals leaves no row, and
        // below its own line shows only in the final count.
        if (measured && a.has_arrivals) rows.push_back({r.conditions, r.rate, error});
    }
    std::printf("\nLargest delay error in microseconds, per condition and rate (goal %.1f):\n\n",
                kGoalUs);
    std::printf("| condition        |");
    for (const int rate : kRates) std::printf(" %7d |", rate);
    std::printf("     all |\n|------------------|");
    for (std::size_t i = 0; i <= std::size(kRates); ++i) std::printf("---------|");
    std::printf("\n");
    print_line("clean", rows, [](const Row& r) { return r.conditions == 0; });
    // A recording counts in the line of each condition it combines: conditions 3 (bits 0 and 1)
    // goes into both the first and the second of these lines.
    for (unsigned i = 0; i < kClapConditionCount; ++i)
        print_line(clap_condition_name(i), rows,
                   [i](const Row& r) { return (r.conditions & (1u << i)) != 0; });
    print_line("all", rows, [](const Row&) { return true; });
    std::printf("\n%d recording(s) outside the goal\n", wrong);
    return wrong == 0 ? 0 : 1;
}

// An only_rate of 0 stands for all rates. The folder must exist already, since fopen creates none.
int write(const std::string& dir, int only_rate) {
    std::FILE* truth = std::fopen((dir + "/truth.csv").c_str(), "w");
    if (!truth) return 1;
    std::fprintf(truth,
                 "file,conditions,rate,made_at,arrival_left_s,arrival_right_s,delay_s,expected,"
                 "second_clap\n");
    int index = 0;
    for (const ClapRecording& r : clap_recordings()) {
        // The number advances for skipped recordings too, so a file keeps the same name whether
        // one rate or the whole set is written.
        if (only_rate && r.rate != only_rate) {
            ++index;
            continue;
        }
        char file[32];
        std::snprintf(file, sizeof file, "clap_%03d.wav", index++);
        const std::vector<float> frames = render_clap(r);
        SF_INFO info{};
        info.samplerate = r.rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open((dir + "/" + file).c_str(), SFM_WRITE, &info);
        if (!f) return 1;
        // libsndfile counts frames here, and one frame is a left and a right sample, hence the
        // half.
        sf_writef_float(f, frames.data(), sf_count_t(frames.size() / 2));
        sf_close(f);
        // Arrivals in seconds from the file's first frame.
        const double start = double(r.start_rec) / r.rate;
        // The file also holds the start_rec latency frames, while arrival_s counts from the first
        // kept frame: with 4800 of them at 48 kHz an arrival at 0.5 s is written as 0.6. The delay
        // is a difference and needs no shift.
        std::fprintf(truth, "%s,%s,%d,%d,%.9f,%.9f,%.9f,%s,%d\n", file,
                     clap_conditions_text(r.conditions).c_str(), r.rate, r.made_at,
                     start + r.arrival_s[0], start + r.arrival_s[1], r.delay_s,
                     status_text(r.expected()), r.second_clap() ? 1 : 0);
    }
    std::fclose(truth);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "table") return table(argc > 2 ? unsigned(std::stoul(argv[2])) : 0u);
    if (what == "write" && argc > 2) return write(argv[2], argc > 3 ? std::stoi(argv[3]) : 0);
    // Exit status 2 is for bad usage, apart from the 1 of a missed goal or a file that would not
    // open.
    std::fprintf(stderr, "usage: clap_set table [N] | clap_set write DIR [RATE]\n");
    return 2;
}
