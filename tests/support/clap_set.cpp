// The made-up clap recordings outside the tests:
//   clap_set table [N]   runs the arrival detector on every recording and prints
//                        its delay errors, largest and median, per condition
//                        (N: other seeds, each recording's seed plus N)
//   clap_set write DIR   writes every recording as a stereo WAV file (32-bit
//                        float) into DIR, with truth.csv: what each one holds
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
    }
    return "?";
}

struct Row {
    unsigned conditions;
    double error_us;  // |measured - true delay|
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void print_line(const char* name, const std::vector<double>& e) {
    if (e.empty()) return;
    const double largest = *std::max_element(e.begin(), e.end());
    const double mid = median(e);
    std::printf("| %-16s | %5zu | %9.1f | %6.2f | %9.1f | %6.2f |\n", name, e.size(), largest,
                largest * 0.048, mid, mid * 0.048);
}

int table(unsigned reseed) {
    std::vector<Row> rows;
    int wrong = 0;
    for (ClapRecording r : clap_recordings()) {
        r.seed += reseed;
        const ArrivalReport a = find_arrivals(render_clap(r), r.start_rec, r.rate);
        const bool status_ok = a.status == r.expected();
        double error = 0.0;
        if (a.has_arrivals) error = 1e6 * std::abs(double(a.arrivals.delay() - r.delay)) / r.rate;
        const bool measured = r.expected() == ArrivalStatus::found ||
                              r.expected() == ArrivalStatus::simultaneous ||
                              r.expected() == ArrivalStatus::second_cut;
        std::printf("%-58s %-12s %s", r.name().c_str(), status_text(a.status),
                    status_ok ? "" : "(expected another answer) ");
        if (a.has_arrivals)
            std::printf("arrivals %lld %lld (true %lld %lld) error %.1f us",
                        (long long)a.arrivals.channel[0], (long long)a.arrivals.channel[1],
                        (long long)r.arrival[0], (long long)r.arrival[1], error);
        std::printf("\n");
        if (!status_ok || (measured && (!a.has_arrivals || error > 1e6 * 2.0 / 48000.0))) ++wrong;
        if (measured && a.has_arrivals) rows.push_back({r.conditions, error});
    }
    std::printf("\nDelay errors in microseconds and in samples at 48 kHz:\n\n");
    std::printf("| condition        | cases | largest µs | at 48k | median µs | at 48k |\n");
    std::printf("|------------------|-------|-----------|--------|-----------|--------|\n");
    std::vector<double> all, clean;
    for (const Row& r : rows) {
        all.push_back(r.error_us);
        if (r.conditions == 0) clean.push_back(r.error_us);
    }
    print_line("clean", clean);
    for (unsigned i = 0; i < kClapConditionCount; ++i) {
        std::vector<double> e;
        for (const Row& r : rows)
            if (r.conditions & (1u << i)) e.push_back(r.error_us);
        print_line(clap_condition_name(i), e);
    }
    print_line("all", all);
    std::printf("\n%d recording(s) outside the goal\n", wrong);
    return wrong == 0 ? 0 : 1;
}

int write(const std::string& dir) {
    std::FILE* truth = std::fopen((dir + "/truth.csv").c_str(), "w");
    if (!truth) return 1;
    std::fprintf(truth, "file,conditions,rate,arrival_left,arrival_right,delay_frames,expected\n");
    int index = 0;
    for (const ClapRecording& r : clap_recordings()) {
        char file[32];
        std::snprintf(file, sizeof file, "clap_%02d.wav", index++);
        const std::vector<float> frames = render_clap(r);
        SF_INFO info{};
        info.samplerate = r.rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open((dir + "/" + file).c_str(), SFM_WRITE, &info);
        if (!f) return 1;
        sf_writef_float(f, frames.data(), sf_count_t(frames.size() / 2));
        sf_close(f);
        // Arrivals counted from the file's first frame.
        std::fprintf(
            truth, "%s,%s,%d,%lld,%lld,%lld,%s\n", file, clap_conditions_text(r.conditions).c_str(),
            r.rate, (long long)(r.start_rec + r.arrival[0]),
            (long long)(r.start_rec + r.arrival[1]), (long long)r.delay, status_text(r.expected()));
    }
    std::fclose(truth);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "table") return table(argc > 2 ? unsigned(std::stoul(argv[2])) : 0u);
    if (what == "write" && argc > 2) return write(argv[2]);
    std::fprintf(stderr, "usage: clap_set table [N] | clap_set write DIR\n");
    return 2;
}
