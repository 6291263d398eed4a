#pragma once
// The host: what the platform the build is for can do, and the few calls that
// differ between platforms and belong to no one module. The build variable
// BLASTLINE_PLATFORM (desktop, web or headless) picks the backend files of every
// module, this one's among them: host_<platform>.h states the platform's traits
// as constants, host_<platform>.cpp implements the calls below. Code that does
// without a feature asks the constant (`if (HOST.threads)`), so every path
// compiles, and is warned about, on every platform.

#include <filesystem>
#include <string>

namespace platform {

struct HostTraits {
    bool window;        // a window (or a page's canvas) can be opened; false: every run is headless
    bool threads;       // worker threads: the save writer, background scene loads, the frame worker
    bool pacesFrames;   // the engine sleeps out a frame's budget itself (a page is paced by the browser)
    bool fileLocks;     // the data folder is locked with a file (the page keeps one tab instead)
    bool installs;      // the program may be installed, with its data in share/blastline beside bin/
    bool page;          // a web page hosts the game: --report json has `page`
};

}  // namespace platform

#include BLASTLINE_HOST_TRAITS

namespace platform::host {

// The per-user folder for the player's files (saves, analytics, screenshots), made
// if missing. Where the platform has none: ./blastline-data, with a warning.
std::filesystem::path UserDataFolder();
// The data folder of a run: `configured` when given, else UserDataFolder().
std::filesystem::path DataFolder(const std::string& configured);
// For the backends: ./blastline-data, where the platform names no per-user folder (`why` is logged).
std::filesystem::path FallbackDataFolder(const std::string& why);
// Stored files are made lasting now: nothing where a write is on disk once
// committed; the page copies its in-memory files to IndexedDB (asynchronously,
// one copy at a time, another after it if more came meanwhile).
void PersistStoredFiles();
// Says something to the player outside the game (a second copy refused): the
// log always, and a message box where a window would have been shown.
void TellPlayer(const std::string& text, bool windowed);
// Freed heap memory goes back to the system where it can (a wasm heap only grows).
void ReturnFreeMemory();

}  // namespace platform::host
