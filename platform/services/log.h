#pragma once
// The console log: one line per message on standard error. Tests can read back
// what was written through a capture.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Log {
public:
    static void Info(std::string_view line);
    static void Warn(std::string_view line);
    static void Error(std::string_view line);

    // While a capture is alive every line is also kept in it (tests).
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<std::string>& Lines() const { return lines_; }
        bool Contains(std::string_view fragment) const;
        size_t Count(std::string_view fragment) const;

    private:
        friend class Log;
        std::vector<std::string> lines_;
        Capture* previous_;
    };

    // Lines below this level are not printed (still captured). 0 info, 1 warn, 2 error.
    static void SetQuietBelow(int level);

private:
    static void Write(int level, std::string_view line);
};

}  // namespace platform
