// The live view on the real sound server: a tone played into the microphone
// sink is seen live with its peak, and stopping keeps it as the Signal.
// Needs the private server of scripts/sound-server, else skipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <unistd.h>

#include "analysis/live_spectrum.h"
#include "app/analysis_screen/live_view.h"
#include "app/app.h"
#include "audio/sound_file.h"
#include "integration/private_server.h"

namespace {

using namespace std::chrono_literals;

TEST(LiveViewOnTheSoundServer, ShowsThePeakOfAPlayedToneAndKeepsIt) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "No sound server.";
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vt_it_direct_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto wav = dir / "la.wav";
    std::vector<double> la(48000 * 4);
    for (std::size_t i = 0; i < la.size(); ++i)
        la[i] = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 48000.0);
    ASSERT_TRUE(write_wav_16(wav.string(), la, 48000));
    const std::string source_avant = run("pactl get-default-source");
    run("pactl set-default-source vt_mic.monitor");
    run("pactl set-source-volume vt_mic.monitor 100%");

    AppServices services;
    services.terminer_processus = [](int) {};
    App app(services);
    app.show();
    app.affichage_analyse_onde_sonore();
    app.attendre_travaux();
    app.freq_echant_selectionnee = 48000;
    app.afficher_spectre_frequence();
    app.btn_oscilloscope->click();
    LiveView& vue = *app.vue_directe();
    ASSERT_TRUE(process_until([&] { return vue.drawing(); }, 10s));
    // Played while the view runs: four seconds of A.
    std::thread lecture([&] { run("paplay --device=vt_mic '" + wav.string() + "'"); });
    double pic = 0;
    const bool vu = process_until(
        [&] {
            const QString t = vue.peak_shown();
            if (!t.startsWith("Pic : ")) return false;
            pic = t.mid(6, t.size() - 9).replace(',', '.').toDouble();
            return std::abs(pic - 440.0) <= 48000.0 / 32768;
        },
        10s);
    EXPECT_TRUE(vu) << "last peak " << pic;
    EXPECT_TRUE(vue.last_frame().triggered);
    // A second and a half of the tone captured, then stopped.
    process_until([&] { return vue.capture() && vue.capture()->end() >= 72000; }, 10s);
    app.arreter_oscilloscope();
    ASSERT_TRUE(process_until([&] { return !app.vue_directe_active(); }, 10s));
    lecture.join();
    run("pactl set-default-source " + source_avant);
    std::filesystem::remove_all(dir);

    // The Signal holds the tone: its last half second peaks at 440 Hz.
    EXPECT_EQ(app.samplerate, 48000);
    ASSERT_GT(app.nombre_echantillons(), 48000);
    const std::int64_t n = LiveSpectrum::length_for(48000);
    std::vector<float> fin(app.data->end() - n, app.data->end());
    LiveSpectrum s(n, 48000);
    LiveSpectrumResult r;
    s.compute(fin.data(), r);
    EXPECT_NEAR(r.peak_hz, 440.0, r.bin_hz);
    app.attendre_travaux();
}

}  // namespace
