// A microphone recording through the window on a private sound server that
// stops answering (SIGSTOP) or dies (SIGKILL) part way: what was recorded up
// to the fault becomes the Signal, and the window says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "app/app.h"
#include "audio/port_audio_device.h"
#include "integration/private_server.h"
#include "widgets/message_box.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs one scenario twice, with a server frozen and with a server killed during a recording. SetUp
// starts a private server and reads its pid; the test points the process at it, records through
// the window, sends the signal, then compares what was kept with the time measured. The message
// boxes, found by how their text begins, tell the test which stage the window has reached.
MessageBox* shown_box(const QString& starting_with = QString()) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<MessageBox*>(w);
            b && b->isVisible() && b->spec().texte.startsWith(starting_with))
            return b;
    return nullptr;
}

enum class Fault { Stalled, Killed };

class RecordingOnAFailingServer : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        if (!std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "No sound server (see scripts/sound-server).";
        QDir::setCurrent(QCoreApplication::applicationDirPath() + "/..");
        server_ = std::filesystem::temp_directory_path() /
                  ("vt_it_recording_" + std::to_string(::getpid()));
        ASSERT_NE(run("'" + kSoundServerScript.string() + "' start '" + server_.string() + "'")
                      .find("running"),
                  std::string::npos);
        // A failed read leaves pid_ at 0, which the next check refuses: kill with pid 0 would
        // signal this process's own group.
        std::ifstream(server_ / "pid") >> pid_;
        ASSERT_GT(pid_, 0);
    }
    void TearDown() override {
        // A frozen server can't handle a request to end, so it is resumed before the stop script
        // runs.
        if (pid_ > 0) ::kill(pid_, SIGCONT);
        while (MessageBox* b = shown_box()) b->close();
        app_.reset();
        // Empty when SetUp skipped: TearDown still runs then, with no server to stop and no folder
        // to remove.
        if (!server_.empty()) {
            run("'" + kSoundServerScript.string() + "' stop '" + server_.string() + "'");
            std::filesystem::remove_all(server_);
        }
    }

    std::filesystem::path server_;
    pid_t pid_ = 0;
    std::unique_ptr<App> app_;
};

TEST_P(RecordingOnAFailingServer, KeepsWhatWasRecordedUpToTheFault) {
    // Set before the device is refreshed, and put back when the test body ends, so before
    // TearDown.
    ServerEnvironment environment(server_ / "env");
    AppServices services;
    services.terminer_processus = [](int) {};
    auto device = std::make_shared<PortAudioDevice>();
    ASSERT_TRUE(device->refresh());  // this server, not the one of the other tests
    services.audio = device;
    app_ = std::make_unique<App>(services);
    app_->show();
    QCoreApplication::processEvents();
    app_->attendre_travaux();
    app_->freq_echant_selectionnee = 44100;
    app_->affichage_analyse_onde_sonore();

    app_->btn_micro->click();
    ASSERT_TRUE(process_until([] { return shown_box("Enregistrement en cours") != nullptr; }, 10s));
    const auto started = Clock::now();
    // The condition never holds, so this lets two seconds pass while the window's events keep
    // running.
    process_until([] { return false; }, 2s);
    ::kill(pid_, GetParam() == Fault::Stalled ? SIGSTOP : SIGKILL);
    const auto fault = Clock::now();
    const double recorded = std::chrono::duration<double>(fault - started).count();

    ASSERT_TRUE(process_until([this] { return !app_->tache_un_micro().busy(); }, 20s))
        << "the recording hangs once the server has failed";
    // Taken before the wait for the box, so it measures the end of the recording task alone.
    const double told_after = std::chrono::duration<double>(Clock::now() - fault).count();
    process_until([] { return shown_box("Enregistrement interrompu") != nullptr; }, 2s);
    MessageBox* box = shown_box("Enregistrement interrompu");
    ASSERT_NE(box, nullptr);
    const double kept = app_->duration;
    std::printf("server %s after %.2f s of recording: %.3f s kept, told %.2f s after the fault\n",
                GetParam() == Fault::Stalled ? "stalled" : "killed", recorded, kept, told_after);
    // After 2.00 s of recording, 1.80 to 2.20 s kept is accepted.
    EXPECT_NEAR(kept, recorded, 0.2);
    EXPECT_EQ(app_->samplerate, 44100);
    // The duration and the sample count must agree exactly: 1.95 s kept means 85995 samples.
    EXPECT_EQ(app_->nombre_echantillons(), std::int64_t(std::llround(kept * 44100)));
    EXPECT_EQ(app_->intitule_signal, "Signal enregistré avec le microphone  (fe = 44100  Hz)");
    EXPECT_LT(told_after, 8.0);
    EXPECT_FALSE(app_->btn_micro_rouge->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordingOnAFailingServer,
                         ::testing::Values(Fault::Stalled, Fault::Killed),
                         [](const ::testing::TestParamInfo<Fault>& i) {
                             return std::string(i.param == Fault::Stalled ? "ServerStalled"
                                                                          : "ServerKilled");
                         });

}  // namespace
