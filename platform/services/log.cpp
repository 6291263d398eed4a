/*
 * Passes every message through one locked writer, which copies it to the newest live capture and
 * then prints it to stderr unless its level is quieted.
 */
#include "platform/services/log.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
Log::Capture* g_capture = nullptr;
int g_quietBelow = 0;
std::mutex g_mutex;
}  // namespace

void Log::Info(std::string_view line) { Write(0, line); }
void Log::Warn(std::string_view line) { Write(1, line); }
void Log::Error(std::string_view line) { Write(2, line); }

void Log::SetQuietBelow(int level) { g_quietBelow = level; }

void Log::Write(int level, std::string_view line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_capture) g_capture->lines_.emplace_back(line);
    if (level < g_quietBelow) return;
    // The level indexes this table, so it must stay within 0 to 2.
    static const char* const prefix[] = {"", "warning: ", "error: "};
    std::fprintf(stderr, "%s%.*s\n", prefix[level], static_cast<int>(line.size()), line.data());
}

Log::Capture::Capture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Captures nest: only the innermost receives lines, and they must end in reverse order because
    // each puts back the one it found.
    previous_ = g_capture;
    g_capture = this;
}

Log::Capture::~Capture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_capture = previous_;
}

bool Log::Capture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t Log::Capture::Count(std::string_view fragment) const {
    size_t n = 0;
    // Counts lines, not occurrences: a line holding the fragment twice adds one.
    for (const auto& l : lines_) n += l.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace platform
