#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A broken scene, template or asset file. `file` is the file's path as the
// designer wrote it, `pointer` the JSON pointer of the broken value (for a file
// that is not valid JSON, of the value the text broke off in; the message then
// gives the line and column).
// A pointer or message longer than a line (a ten-megabyte tag quoted back, a
// pointer thousands of levels deep) keeps its start and its end.
class SceneError : public std::runtime_error {
public:
    SceneError(std::string file, std::string pointer, std::string message)
        : SceneError(Shown(std::move(file)), Shown(std::move(pointer)), Shown(std::move(message)), 0) {}
    static constexpr size_t MOST_SHOWN = 512;  // characters of a file, a pointer or a message
    const std::string& File() const { return file_; }
    const std::string& Pointer() const { return pointer_; }
    const std::string& Message() const { return message_; }

private:
    SceneError(std::string file, std::string pointer, std::string message, int)
        : std::runtime_error(file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + message),
          file_(std::move(file)),
          pointer_(std::move(pointer)),
          message_(std::move(message)) {}
    static std::string Shown(std::string text) {
        if (text.size() <= MOST_SHOWN) return text;
        const size_t head = MOST_SHOWN * 3 / 4, tail = MOST_SHOWN / 8;
        return text.substr(0, head) + " [... " + std::to_string(text.size() - head - tail) + " characters ...] " +
               text.substr(text.size() - tail);
    }
    std::string file_;
    std::string pointer_;
    std::string message_;
};

}  // namespace platform
