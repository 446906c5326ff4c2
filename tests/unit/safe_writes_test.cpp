// Writing whole or not at all: the system layer, the WAV writer and the CSV
// of the command line, on a full disk and with a write that fails part way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "app/command_line/analyse_command.h"
#include "audio/sound_file.h"
#include "platform/safe_file.h"
#include "support/failing_folder.h"
#include "unit/sound_file_test_files.h"

namespace {

// Gives the bare names of the folder's direct entries as a sorted set, so one comparison with the
// expected names also shows up a leftover temporary file.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        r.insert(e.path().filename().string());
    return r;
}

// The stream is a temporary object: it is flushed and closed at the end of the statement, so the
// bytes are in the temporary file before the caller goes on to commit(). Call it after a
// successful open().
void write_through(SafeFile& out, const std::string& text) {
    std::ofstream(out.temporary(), std::ios::binary) << text;
}

TEST(SafeFile, TheTargetChangesOnlyAtTheCommit) {
    TempDir dir;
    write_bytes(dir.file("a.txt"), "ancien");
    ::chmod(dir.file("a.txt").c_str(), 0640);
    SafeFile out(dir.file("a.txt"));
    ASSERT_TRUE(out.open()) << out.error();
    write_through(out, "nouveau contenu");
    // The new text has gone to temporary() alone so far, so a reader of the target still gets the
    // old bytes.
    EXPECT_EQ(read_bytes(dir.file("a.txt")), "ancien");
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(read_bytes(dir.file("a.txt")), "nouveau contenu");
    EXPECT_EQ(names_in(dir.file("")), std::set<std::string>{"a.txt"});
    struct stat s {};
    ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &s), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the nine permission
    // bits.
    EXPECT_EQ(s.st_mode & 0777, 0640u);  // the rights of the file it replaced
}

// Each inner block ends the life of a SafeFile without commit(), so the clean-up rests on its
// destructor. The first block has an old file to keep, the second a new name that must not appear,
// even as an empty file.
TEST(SafeFile, AnAbandonedWriteLeavesNothing) {
    TempDir dir;
    write_bytes(dir.file("a.txt"), "ancien");
    {
        SafeFile out(dir.file("a.txt"));
        ASSERT_TRUE(out.open());
        write_through(out, "à moitié");
    }
    {
        SafeFile out(dir.file("b.txt"));
        ASSERT_TRUE(out.open());
    }
    EXPECT_EQ(read_bytes(dir.file("a.txt")), "ancien");
    EXPECT_EQ(names_in(dir.file("")), std::set<std::string>{"a.txt"});
}

// Replacing the link itself would turn lien.txt into a regular file and leave vrai.txt with its
// old text. The commit has to follow the link and change the file it points at.
TEST(SafeFile, ALinkKeepsPointingAtTheNewContent) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("sons"));
    write_bytes(dir.file("sons/vrai.txt"), "ancien");
    std::filesystem::create_symlink(dir.file("sons/vrai.txt"), dir.file("lien.txt"));
    SafeFile out(dir.file("lien.txt"));
    ASSERT_TRUE(out.open());
    write_through(out, "nouveau");
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("lien.txt")));
    EXPECT_EQ(read_bytes(dir.file("sons/vrai.txt")), "nouveau");
    EXPECT_EQ(names_in(dir.file("sons")), std::set<std::string>{"vrai.txt"});
}

TEST(SafeFile, AFolderOrAMissingFolderIsRefused) {
    TempDir dir;
    SafeFile folder(dir.file(""));
    EXPECT_FALSE(folder.open());
    SafeFile missing(dir.file("pas/de/dossier.txt"));
    EXPECT_FALSE(missing.open());
    EXPECT_FALSE(missing.error().empty());
    // The skip comes after the folder checks, so they run for root too. Root passes over
    // permission bits, so mode 0444 would refuse nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
    write_bytes(dir.file("protege.txt"), "ancien");
    ::chmod(dir.file("protege.txt").c_str(), 0444);
    SafeFile read_only(dir.file("protege.txt"));
    // The folder is writable, so swapping in a new file by rename would work despite mode 0444.
    // The refusal has to come from a look at the target's own rights, at open().
    EXPECT_FALSE(read_only.open());
    EXPECT_EQ(read_bytes(dir.file("protege.txt")), "ancien");
}

// ---- Every writer below Qt, on a folder where writing fails part way ----

std::vector<double> tone(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = sine(std::int64_t(i), 440, 44100, 0.5);
    return x;
}

// One way of failing, paired with whether the target exists before the write: an old file must
// survive byte for byte, a new name must not appear.
struct FaultCase {
    WriteFault fault;
    bool over_an_old_file;
};

class WriteFails : public ::testing::TestWithParam<FaultCase> {
protected:
    // A skip in SetUp() keeps the test body from running, so no test arms a folder that can't
    // fail.
    void SetUp() override {
        if (!folder.usable()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    }
    // gtest sets the parameter before it builds the fixture, so GetParam() can be used in this
    // initialiser. Every test gets a folder of its own.
    FailingFolder folder{GetParam().fault};
};

TEST_P(WriteFails, AWavKeepsTheOldFileAndLeavesNothingElse) {
    const std::string target = folder.file("son.wav");
    std::string old;
    if (GetParam().over_an_old_file) {
        ASSERT_TRUE(write_wav_16(target, tone(2000), 44100));
        old = file_bytes(target);
    }
    // Armed after the old file is written, which has to succeed, and disarmed before the checks
    // read the folder back.
    folder.arm();
    std::string error;
    // 5 * 44100 is 220500 samples, 441000 bytes in 16 bits, against 4000 bytes of samples in the
    // old file.
    const bool written = write_wav_16(target, tone(5 * 44100), 44100, &error);
    folder.disarm();
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    if (GetParam().over_an_old_file) {
        EXPECT_EQ(file_bytes(target), old);
        EXPECT_EQ(folder.names(), std::set<std::string>{"son.wav"});
    } else {
        EXPECT_EQ(folder.names(), std::set<std::string>{});
    }
}

TEST_P(WriteFails, TheCommandLineCsvKeepsTheOldFileAndSaysSo) {
    // The sound lives outside the failing folder, so the fault can hit the CSV but not the reading
    // of the sound.
    TempDir sounds;
    const std::string sound = sounds.file("ton.wav");
    ASSERT_TRUE(write_test_sound(sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100,
                                 [](std::int64_t i, int) { return sine(i, 440, 44100, 0.5); }));
    const std::string csv = folder.file("spectre.csv");
    if (GetParam().over_an_old_file) write_bytes(csv, "frequence_hz;amplitude\n440;1\n");
    folder.arm();
    std::ostringstream out, err;
    const int status = run_analyse({"--analyse", sound, "--csv", csv}, out, err);
    folder.disarm();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("CSV"), std::string::npos) << err.str();
    if (GetParam().over_an_old_file) {
        EXPECT_EQ(file_bytes(csv), "frequence_hz;amplitude\n440;1\n");
        EXPECT_EQ(folder.names(), std::set<std::string>{"spectre.csv"});
    } else {
        EXPECT_EQ(folder.names(), std::set<std::string>{});
    }
}

// Two faults times two starting states: four runs of each test above.
INSTANTIATE_TEST_SUITE_P(Faults, WriteFails,
                         ::testing::Values(FaultCase{WriteFault::FullDisk, true},
                                           FaultCase{WriteFault::FullDisk, false},
                                           FaultCase{WriteFault::SizeLimit, true},
                                           FaultCase{WriteFault::SizeLimit, false}),
                         [](const auto& info) {
                             // The suffix keeps the names unique, as gtest requires, since each
                             // fault appears twice.
                             return std::string(write_fault_name(info.param.fault)) +
                                    (info.param.over_an_old_file ? "OverAnOldFile" : "NewName");
                         });

}  // namespace
