// The command line's messages about a file it can't read, run as the program
// itself (as an ordinary user where the case needs one), and a file whose
// header claims more sound than the machine can hold.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "audio/sound_file.h"
#include "platform/memory.h"
#include "unit/sound_file_test_files.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string out, err;
    double seconds = 0;
    long peak_rss_mib = 0;
};

// Runs the program with `args`, under a 3 GiB address space so that a
// fault can't take the machine's memory (but under AddressSanitizer), as
// user `uid` when given.
ProgramRun run_program(const std::vector<std::string>& args,
                       std::optional<uid_t> uid = std::nullopt) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
#ifndef __SANITIZE_ADDRESS__
        // (AddressSanitizer reserves terabytes of address space for itself.)
        const rlimit space{3ull << 30, 3ull << 30};
        ::setrlimit(RLIMIT_AS, &space);
#endif
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(VT_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VT_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ProgramRun r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&r.out, &r.err};
    int open_pipes = 2;
    while (open_pipes > 0 && ::poll(fds, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, std::size_t(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peak_rss_mib = usage.ru_maxrss / 1024;
    return r;
}

constexpr uid_t kNobody = 65534;

struct Unreadable {
    const char* name;
    // Makes the case in `dir`; returns the path to give.
    std::function<std::string(const TempDir&)> make;
    const char* says;  // a part of the second line
    bool needs_an_ordinary_user = false;
};

class AnalyseMessage : public ::testing::TestWithParam<Unreadable> {};

TEST_P(AnalyseMessage, NamesTheFileAndTheCaseInFrench) {
    const Unreadable& c = GetParam();
    if (c.needs_an_ordinary_user && ::geteuid() != 0)
        GTEST_SKIP() << "only root can run the program as another user here";
    TempDir dir;
    ::chmod(dir.file("").c_str(), 0755);
    const std::string path = c.make(dir);
    const ProgramRun r = run_program(
        {"--analyse", path}, c.needs_an_ordinary_user ? std::optional(kNobody) : std::nullopt);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    const auto cut = r.err.find('\n');
    ASSERT_NE(cut, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(0, cut), "Lecture du fichier audio impossible !");
    const std::string detail = r.err.substr(cut + 1);
    EXPECT_NE(detail.find(c.says), std::string::npos) << detail;
    EXPECT_NE(detail.find(path), std::string::npos) << detail;
    for (const char* english : {"not a regular", "Format not", "System error", "No such"})
        EXPECT_EQ(detail.find(english), std::string::npos) << detail;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyseMessage,
    ::testing::Values(Unreadable{"Missing", [](const TempDir& d) { return d.file("absent.wav"); },
                                 "n'existe pas"},
                      Unreadable{"Folder",
                                 [](const TempDir& d) {
                                     std::filesystem::create_directory(d.file("sons.wav"));
                                     return d.file("sons.wav");
                                 },
                                 "est un dossier"},
                      Unreadable{"Device", [](const TempDir&) { return std::string("/dev/null"); },
                                 "n'est pas un fichier ordinaire"},
                      Unreadable{"NotASound",
                                 [](const TempDir& d) {
                                     write_bytes(d.file("texte.wav"), std::string(3000, 'a'));
                                     return d.file("texte.wav");
                                 },
                                 "n'est pas un fichier audio reconnu"},
                      Unreadable{"NoSound",
                                 [](const TempDir& d) {
                                     write_test_sound(d.file("vide.wav"),
                                                      SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0,
                                                      nullptr);
                                     return d.file("vide.wav");
                                 },
                                 "ne contient aucun son"},
                      Unreadable{"NoRightToRead",
                                 [](const TempDir& d) {
                                     write_test_sound(d.file("prive.wav"),
                                                      SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                                      800, [](std::int64_t, int) { return 0.1; });
                                     ::chmod(d.file("prive.wav").c_str(), 0600);
                                     return d.file("prive.wav");
                                 },
                                 "accès refusé", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A sparse file of 5 GiB (no disk taken) whose WAV header claims 0xFFFFFFFF
// bytes of 8-bit mono sound: 2^32 frames, 32 GiB once read as doubles.
std::string sparse_wav(const TempDir& dir) {
    const std::string path = dir.file("immense.wav");
    std::string header = std::string("RIFF") + "\xFF\xFF\xFF\xFF" + "WAVEfmt " +
                         std::string("\x10\0\0\0\x01\0\x01\0", 8) +    // PCM, mono
                         std::string("\x44\xAC\0\0\x44\xAC\0\0", 8) +  // 44100 Hz, 44100 B/s
                         std::string("\x01\0\x08\0", 4) +              // 1 byte a frame, 8 bits
                         "data" + "\xFF\xFF\xFF\xFF";
    write_bytes(path, header);
    std::filesystem::resize_file(path, 5ull << 30);
    return path;
}

TEST(AnalyseMemory, AFileTooLargeForTheMemoryIsRefusedAtOnce) {
    if (fits_in_available_memory((std::uint64_t{1} << 32) * 9))
        GTEST_SKIP() << "this machine could hold the whole file";
    TempDir dir;
    const std::string path = sparse_wav(dir);
    struct stat s {};
    ASSERT_EQ(::stat(path.c_str(), &s), 0);
    EXPECT_LT(s.st_blocks * 512, 1 << 20);  // sparse indeed
    const ProgramRun r = run_program({"--analyse", path});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("Lecture du fichier audio impossible !\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("trop grand pour la mémoire"), std::string::npos) << r.err;
    EXPECT_LT(r.seconds, 5.0);
    EXPECT_LT(r.peak_rss_mib, 200);
    std::printf("sparse 5 GiB WAV: refused after %.2f s, peak RSS %ld MiB\n", r.seconds,
                r.peak_rss_mib);
}

// The sparse file that took 17.4 GB of a 24 GB machine once the window had
// found 12 MB more free than --analyse had: 16-bit mono, 0xFFFFFFFF bytes.
// More than half the machine is refused whatever is free at the moment.
TEST(AnalyseMemory, MoreThanHalfTheMachineIsRefusedWhateverIsFree) {
    const std::optional<std::uint64_t> half = largest_sound_bytes();
    if (!half || *half >= sound_memory_bytes(0x7FFFFFFF)) GTEST_SKIP() << "a machine of 36 GB";
    TempDir dir;
    write_sparse_wav(dir.file("immense.wav"), 16, 0xFFFFFFFF);
    const ProgramRun r =
        run_program({"--analyse", dir.file("immense.wav"), "--autoriser-gros-son"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("trop grand pour la mémoire de cet ordinateur"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("jamais plus de la moitié"), std::string::npos) << r.err;
    EXPECT_LT(r.seconds, 5.0);
    EXPECT_LT(r.peak_rss_mib, 200);
}

// Float mono, 0xFFFFFFFF bytes: 8.3 GiB once read, within half of a 24 GB
// machine. Refused at once without the option, naming it; with it, the
// reading goes on to the memory itself (here the child's 3 GiB of address
// space, which can't hold it).
TEST(AnalyseMemory, ALargeSoundNeedsTheOption) {
    const std::uint64_t need = sound_memory_bytes(0xFFFFFFFF / 4);
    const std::optional<std::uint64_t> half = largest_sound_bytes();
    if (!half || *half < need) GTEST_SKIP() << "a machine of less than 17 GB refuses it anyway";
    TempDir dir;
    const std::string path = dir.file("grand.wav");
    write_sparse_wav(path, 32, 0xFFFFFFFF);
    const ProgramRun refused = run_program({"--analyse", path});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("demande 8,3 Go de mémoire, plus de 4 Go : ajoutez l'option "
                               "--autoriser-gros-son"),
              std::string::npos)
        << refused.err;
    EXPECT_LT(refused.seconds, 5.0);
#ifndef __SANITIZE_ADDRESS__
    const ProgramRun allowed = run_program({"--analyse", path, "--autoriser-gros-son"});
    EXPECT_EQ(allowed.status, 1) << allowed.err;
    EXPECT_EQ(allowed.err.find("--autoriser-gros-son"), std::string::npos) << allowed.err;
    EXPECT_NE(allowed.err.find("trop grand pour la mémoire disponible"), std::string::npos)
        << allowed.err;
    EXPECT_LT(allowed.peak_rss_mib, 200);
#endif
}

}  // namespace
