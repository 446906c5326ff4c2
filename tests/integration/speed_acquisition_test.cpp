// The two-microphone acquisition of the speed screen against a real sound
// server (see audio_server_test.cpp): a stereo clap file is played into the
// "microphone" sink while the screen records its monitor.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "integration/private_server.h"
#include "plot/delta_t_label.h"
#include "plot/plot_labels.h"
#include "plot/span_selector.h"
#include "speed/arrival_detection.h"
#include "support/synthetic_clap.h"
#include "widgets/message_box.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path& kScript = kSoundServerScript;

// 2.915 ms between the microphones (1 m of air) is 140 frames at 48 kHz.
constexpr int kFileRate = 48000;
constexpr std::int64_t kDelayFrames = 140;

std::filesystem::path write_clap(const std::filesystem::path& dir) {
    ClapScene s;
    s.rate = kFileRate;
    s.seconds = 1.2;
    s.onset = kFileRate * 3 / 10;
    s.delay = kDelayFrames;
    s.gain_left = 0.8;
    s.gain_right = 0.35;
    s.noise = 0.003;
    s.echo = 0.4;
    const std::vector<float> frames = stereo_clap(s);
    const auto wav = dir / "clap.wav";
    SF_INFO info{};
    info.samplerate = kFileRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
    if (!file) return {};
    sf_writef_float(file, frames.data(), sf_count_t(frames.size() / 2));
    sf_close(file);
    return wav;
}

// Whether a client of the sound server records from it (ours: nothing else
// does; the server's own loopbacks have no client).
bool recording_stream_open() {
    std::istringstream lines(run("pactl list short source-outputs"));
    for (std::string id, source, client, rest; lines >> id >> source >> client;) {
        std::getline(lines, rest);
        if (client != "-") return true;
    }
    return false;
}

std::vector<MessageBox*> shown_boxes() {
    std::vector<MessageBox*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<MessageBox*>(w); b && b->isVisible()) r.push_back(b);
    return r;
}

class SpeedServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "No sound server (see scripts/sound-server).";
        QDir::setCurrent(QCoreApplication::applicationDirPath() + "/..");
        dir_ = std::filesystem::temp_directory_path() / ("vt_it_speed_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        previous_source_ = run("pactl get-default-source");
        while (!previous_source_.empty() && previous_source_.back() == '\n')
            previous_source_.pop_back();
        run("pactl set-default-source vt_mic.monitor");
    }
    void TearDown() override {
        for (MessageBox* b : shown_boxes()) b->close();
        app_.reset();
        if (!previous_source_.empty()) run("pactl set-default-source " + previous_source_);
        std::filesystem::remove_all(dir_);
    }

    void start_app() {
        AppServices services;
        services.terminer_processus = [](int) {};
        app_ = std::make_unique<App>(services);
        app_->show();
        QCoreApplication::processEvents();
        app_->affichage_vitesse_onde_sonore();
        app_->attendre_travaux();  // the device's rates and the microphone test
        // The countdown's seconds pass at once.
        app_->thread_enregistrement->set_wait(
            [](std::chrono::milliseconds, std::stop_token) { return true; });
    }

    // Starts a private server of its own in `folder`; its pid, 0 on failure.
    static pid_t start_server(const std::filesystem::path& folder) {
        if (run("'" + kScript.string() + "' start '" + folder.string() + "'").find("running") ==
            std::string::npos)
            return 0;
        pid_t pid = 0;
        std::ifstream(folder / "pid") >> pid;
        return pid;
    }

    std::filesystem::path dir_;
    std::string previous_source_;
    std::unique_ptr<App> app_;
};

TEST_F(SpeedServer, ClapReachesBothChannelsWithItsDelay) {
    const auto wav = write_clap(dir_);
    ASSERT_FALSE(wav.empty());
    start_app();
    ASSERT_FALSE(app_->probleme_avec_micro);
    QTest::keyClick(app_.get(), Qt::Key_Space);
    ASSERT_TRUE(app_->acquisition_en_cours());
    // The clap comes once the server records, as a pupil claps after "CLAP !".
    ASSERT_TRUE(process_until(recording_stream_open, 10s));
    int joue = -1;
    std::thread lecteur(
        [&] { joue = std::system(("paplay --device=vt_mic '" + wav.string() + "'").c_str()); });
    // A second press while it runs is ignored.
    QTest::keyClick(app_.get(), Qt::Key_Space);
    const bool fini = process_until([this] { return !app_->acquisition_en_cours(); }, 15s);
    lecteur.join();
    EXPECT_EQ(joue, 0) << "paplay could not play the clap";
    ASSERT_TRUE(fini);
    EXPECT_TRUE(shown_boxes().empty());
    ASSERT_TRUE(app_->recording);

    const int rate = app_->frequence_vitesse;
    const double attendu = double(kDelayFrames) * rate / kFileRate;
    // The louder left channel is Micro 1.
    EXPECT_EQ(app_->canal_micro2, 1);
    const ArrivalReport arrivees = find_arrivals(*app_->recording, app_->start_rec, rate);
    ASSERT_EQ(arrivees.status, ArrivalStatus::found);
    EXPECT_NEAR(double(arrivees.arrivals.delay()), attendu, 1.0);

    app_->proposer_selection_vitesse();
    ASSERT_TRUE(app_->span_vitesse->isShown());
    const double largeur = app_->span_vitesse->maximum() - app_->span_vitesse->minimum();
    EXPECT_NEAR(largeur, attendu, 1.0);
    ASSERT_TRUE(app_->texte_dt_vitesse->label());
    EXPECT_EQ(app_->texte_dt_vitesse->label()->text(), DeltaTLabel::text(largeur / rate));

    // No second acquisition was started by the second press.
    QCoreApplication::processEvents();
    EXPECT_FALSE(app_->acquisition_en_cours());
    EXPECT_FALSE(recording_stream_open());
}

// A second acquisition on a private server that fails while it records: the
// server is killed, or stops answering (SIGSTOP) until the end of the case.
enum class Panne { Arretee, Figee };

class SpeedServerFault : public SpeedServer, public ::testing::WithParamInterface<Panne> {};

TEST_P(SpeedServerFault, KeepsThePreviousAcquisitionAndTellsWithinSeconds) {
    const auto server = dir_ / "second_server";
    const pid_t pid = start_server(server);
    ASSERT_GT(pid, 0);
    {
        ServerEnvironment environment(server / "env");
        start_app();
        QTest::keyClick(app_.get(), Qt::Key_Space);
        ASSERT_TRUE(process_until([this] { return !app_->acquisition_en_cours(); }, 15s));
        ASSERT_TRUE(app_->recording);
        EXPECT_TRUE(shown_boxes().empty());
        const auto previous = app_->recording;

        QTest::keyClick(app_.get(), Qt::Key_Space);
        ASSERT_TRUE(app_->acquisition_en_cours());
        // The fault comes while the server records.
        ASSERT_TRUE(process_until(recording_stream_open, 10s));
        if (GetParam() == Panne::Arretee)
            run("'" + kScript.string() + "' stop '" + server.string() + "'");
        else
            ::kill(pid, SIGSTOP);
        const auto panne = std::chrono::steady_clock::now();
        const bool fini = process_until([this] { return !app_->acquisition_en_cours(); }, 15s);
        const double secondes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - panne).count();
        if (GetParam() == Panne::Figee) ::kill(pid, SIGCONT);
        ASSERT_TRUE(fini) << "the acquisition hangs once the server has failed";
        std::printf("server %s during the acquisition: message after %.2f s\n",
                    GetParam() == Panne::Arretee ? "killed" : "stalled", secondes);
        const auto boxes = shown_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0]->spec().texte.startsWith("Enregistrement impossible !"));
        EXPECT_EQ(app_->recording, previous);
        EXPECT_FALSE(app_->fenetre_decompte->isVisible());
        for (MessageBox* b : shown_boxes()) b->close();
        app_.reset();
    }
    run("'" + kScript.string() + "' stop '" + server.string() + "'");
}

// Threads of this process now.
int thread_count() {
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator()));
}

// A server that stopped answering before the press: the message comes within
// seconds, and a stalled call leaves at most one thread waiting, which ends
// once the server answers again.
TEST_F(SpeedServer, AServerStalledBeforeThePressIsToldWithinSeconds) {
    const auto server = dir_ / "stalled_server";
    const pid_t pid = start_server(server);
    ASSERT_GT(pid, 0);
    {
        ServerEnvironment environment(server / "env");
        start_app();
        ASSERT_FALSE(app_->probleme_avec_micro);
        // One acquisition first, so that the count holds what any acquisition keeps.
        QTest::keyClick(app_.get(), Qt::Key_Space);
        ASSERT_TRUE(process_until([this] { return !app_->acquisition_en_cours(); }, 15s));
        for (MessageBox* b : shown_boxes()) b->close();
        const int threads_before = thread_count();
        ::kill(pid, SIGSTOP);
        const auto press = std::chrono::steady_clock::now();
        QTest::keyClick(app_.get(), Qt::Key_Space);
        const bool told = process_until([] { return !shown_boxes().empty(); }, 15s);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - press).count();
        ASSERT_TRUE(told);
        EXPECT_TRUE(shown_boxes()[0]->spec().texte.startsWith("Enregistrement impossible !"));
        EXPECT_LT(seconds, 5.0);
        // A second press while the server still hangs starts no new waiting thread.
        for (MessageBox* b : shown_boxes()) b->close();
        ASSERT_TRUE(process_until([this] { return !app_->acquisition_en_cours(); }, 10s));
        const int threads_stalled = thread_count();
        app_->activateWindow();  // as the window manager does when the box closes
        QApplication::setActiveWindow(app_.get());
        QCoreApplication::processEvents();
        QTest::keyClick(app_.get(), Qt::Key_Space);
        ASSERT_TRUE(app_->acquisition_en_cours());
        ASSERT_TRUE(process_until([] { return !shown_boxes().empty(); }, 15s));
        ASSERT_TRUE(process_until([this] { return !app_->acquisition_en_cours(); }, 10s));
        const int threads_second = thread_count();
        ::kill(pid, SIGCONT);
        const bool back = process_until([&] { return thread_count() <= threads_before; }, 10s);
        std::printf(
            "server stalled before the press: message after %.2f s; threads %d before, %d "
            "stalled, %d after a second press, %d once it answers again\n",
            seconds, threads_before, threads_stalled, threads_second, thread_count());
        // The call's own thread, and the thread of the sound server's client
        // library that it started ("threaded-ml").
        EXPECT_LE(threads_stalled, threads_before + 2);
        EXPECT_LE(threads_second, threads_stalled);
        EXPECT_TRUE(back);
        for (MessageBox* b : shown_boxes()) b->close();
        app_.reset();
    }
    run("'" + kScript.string() + "' stop '" + server.string() + "'");
}

INSTANTIATE_TEST_SUITE_P(Pannes, SpeedServerFault, ::testing::Values(Panne::Arretee, Panne::Figee),
                         [](const ::testing::TestParamInfo<Panne>& i) {
                             return std::string(i.param == Panne::Arretee ? "ServerKilled"
                                                                          : "ServerStalled");
                         });

}  // namespace
