#pragma once
// Runs the built game with arguments and collects what it printed (standard
// output and error, in order) and how it ended.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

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

inline ExeResult RunBlastline(const std::string& args) { return RunCommand(std::string(BLASTLINE_EXE) + " " + args); }

}  // namespace testsupport
