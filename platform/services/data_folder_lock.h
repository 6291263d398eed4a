#pragma once
// One game per data folder. Two copies of the game writing one save store would
// each write their own coin total over the other's; so a run takes the folder's
// lock (blastline.lock, an advisory lock the system drops when the process ends,
// however it ends) before it opens anything there, and a second copy is refused.
// In the browser the page keeps a second tab out instead (app/web/page.js).

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = "blastline.lock";

    // Takes the lock of `dir` (made if missing). Empty when another running game
    // holds it; `refusal` then gets the line that tells the player. A folder where
    // no lock can be made (read-only, so no store there can be written) is not locked.
    static std::unique_ptr<DataFolderLock> Take(const std::filesystem::path& dir, std::string& refusal);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Shows `text` in a message box (a run with a window: the line on the console
    // is not seen there) and always logs it.
    static void Tell(const std::string& text, bool windowed);

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace platform
