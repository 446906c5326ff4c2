#pragma once
// The peak of resident memory that some work takes, measured in a child
// process of its own (this test program started again on one disabled test),
// so that nothing the other tests left in this process, nor what they touched
// before, hides or adds to it. The child reports its high-water mark of
// resident memory (VmHWM) over its resident memory just before the work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace child_peak {

inline constexpr const char* kArgument = "VT_CHILD_PEAK_ARGUMENT";

inline std::int64_t kib_of(const char* field) {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
    return -1;
}

// In the child: the argument its parent gave, if this is the child.
inline std::optional<std::string> argument() {
    const char* a = std::getenv(kArgument);
    if (!a) return std::nullopt;
    return std::string(a);
}

// In the child: runs `work` and prints its peak for the parent.
inline void measure(const std::function<void()>& work) {
    const std::int64_t before = kib_of("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM := VmRSS
    work();
    std::printf("peak_bytes=%lld\n", static_cast<long long>((kib_of("VmHWM:") - before) * 1024));
    std::fflush(stdout);
}

// In the parent: the peak the disabled test `test` (its full name) measured
// with `argument`; nothing when the child failed.
inline std::optional<std::int64_t> of(const std::string& test, const std::string& argument) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kArgument, QString::fromStdString(argument));
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromStdString("--gtest_filter=" + test), "--gtest_also_run_disabled_tests"});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        ADD_FAILURE() << child.readAllStandardOutput().toStdString();
        return std::nullopt;
    }
    const std::string out = child.readAllStandardOutput().toStdString();
    const auto at = out.find("peak_bytes=");
    if (at == std::string::npos) {
        ADD_FAILURE() << out;
        return std::nullopt;
    }
    return std::stoll(out.substr(at + 11));
}

// Whether peaks mean anything in this build: AddressSanitizer keeps freed
// memory in quarantine and surrounds every block with its own.
inline constexpr bool kMeaningful =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

}  // namespace child_peak
