#pragma once
// A folder on a file system of its own with little room: a tmpfs mounted for
// the test (needs the right to mount: root, as CI runs; elsewhere the test is
// skipped, saying so). `LeaveFree` fills it until only so many bytes are left.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + ")";
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }
    const std::filesystem::path& Path() const { return dir_.Path(); }
    // The folder the game's data goes into (the filler sits beside it).
    std::filesystem::path Data() const { return dir_.Path() / "data"; }

    size_t Free() const {
        struct statvfs st {};
        ::statvfs(dir_.Path().c_str(), &st);
        return static_cast<size_t>(st.f_bavail) * st.f_frsize;
    }
    // Grows the filler file until at most `bytes` are left (0: the disk is full).
    void LeaveFree(size_t bytes) {
        std::ofstream out(dir_.Path() / "filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        for (size_t free = Free(); free > bytes && out; free = Free()) {
            out.write(block.data(), static_cast<std::streamsize>(std::min(free - bytes, block.size())));
            out.flush();
        }
    }
    void RemoveFiller() {
        std::error_code ec;
        std::filesystem::remove(dir_.Path() / "filler", ec);
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport

// Skips the test where no small disk can be made.
#define BLASTLINE_NEED_SMALL_DISK(disk) \
    if (!(disk).Mounted()) GTEST_SKIP() << (disk).WhyNot()
