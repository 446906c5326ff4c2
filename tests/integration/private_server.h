#pragma once
// Helpers of the tests that run the window against a real sound server: a
// shell command's output, and the environment of a second, private server
// that a test starts, breaks and stops on its own.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline const std::filesystem::path kSoundServerScript =
    std::filesystem::path(VT_SOURCE_DATA_DIR).parent_path() / "scripts" / "sound-server";

// Runs the window's events until `condition` holds or `limit` has passed.
inline bool process_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

inline std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

// Environment of a second, private server, set for this process and put back.
class ServerEnvironment {
public:
    explicit ServerEnvironment(const std::filesystem::path& env_file) {
        std::ifstream in(env_file);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("export ", 0) != 0) continue;
            const auto eq = line.find('=');
            const std::string name = line.substr(7, eq - 7);
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), line.substr(eq + 1).c_str(), 1);
        }
    }
    ~ServerEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ServerEnvironment(const ServerEnvironment&) = delete;
    ServerEnvironment& operator=(const ServerEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
