#pragma once
// Runs the built game with arguments and collects what it printed (standard
// output and error, in order) and how it ended.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

struct ExeResult {
    int exitCode = -1;  // a crash (a signal) reads as -1, never as 0 or 1
    std::string out;
};

// Runs a shell command line.
inline ExeResult RunCommand(const std::string& command) {
    ExeResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The per-user folder the game falls back to when a run names no --data-dir: one of
// this test program's own, removed when it ends, so a test never touches a player's
// saves and two tests running side by side never share one (the game refuses a
// second copy on a data folder).
inline const std::string& TestUserFolder() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("blastline-test-user-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    static const std::string text = folder.path.string();
    return text;
}

inline ExeResult RunBlastline(const std::string& args) {
    return RunCommand("XDG_DATA_HOME='" + TestUserFolder() + "' " + std::string(BLASTLINE_EXE) + " " + args);
}

}  // namespace testsupport
