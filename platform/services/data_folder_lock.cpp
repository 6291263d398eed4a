#include "platform/services/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/app/host.h"
#include "platform/services/log.h"

namespace platform {

namespace {
// The process id the holder wrote into the lock file (0 when unknown).
long HolderPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}
}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Take(const std::filesystem::path& dir, std::string& refusal) {
    // The page keeps one tab to a data folder itself (its Web Lock): nothing to hold here.
    if (!HOST.fileLocks) return std::unique_ptr<DataFolderLock>(new DataFolderLock(-1));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto file = dir / FILE_NAME;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder with a lock file in it
    if (fd < 0) return std::unique_ptr<DataFolderLock>(new DataFolderLock(-1));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            const long pid = HolderPid(fd);
            refusal = "Blastline is already running with the data folder " + dir.string() +
                      (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                      ": play on in that window, or close it first. Two copies on one folder would overwrite "
                      "each other's coins.";
            ::close(fd);
            return nullptr;
        }
        // A file system without locks: play unlocked rather than not at all.
        Log::Warn("save: cannot lock " + file.string() + " (" + std::strerror(why) +
                  "); a second copy of the game would not be kept out");
        ::close(fd);
        return std::unique_ptr<DataFolderLock>(new DataFolderLock(-1));
    }
    // Who holds it, for the refusal line of a second copy.
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    // Not written (a read-only lock file): a second copy's line then names no process.
    [[maybe_unused]] const bool told = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // drops the lock (the page's lock holds no file: -1)
}

void DataFolderLock::Tell(const std::string& text, bool windowed) { host::TellPlayer(text, windowed); }

}  // namespace platform
