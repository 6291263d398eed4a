#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A broken scene, template or asset file. `file` is the file's path as the
// designer wrote it, `pointer` the JSON pointer of the broken value (for a file
// that is not valid JSON, of the value the text broke off in; the message then
// gives the line and column).
class SceneError : public std::runtime_error {
public:
    SceneError(std::string file, std::string pointer, std::string message)
        : std::runtime_error(file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + message),
          file_(std::move(file)),
          pointer_(std::move(pointer)),
          message_(std::move(message)) {}
    const std::string& File() const { return file_; }
    const std::string& Pointer() const { return pointer_; }
    const std::string& Message() const { return message_; }

private:
    std::string file_;
    std::string pointer_;
    std::string message_;
};

}  // namespace platform
