// The headless host: no window and no SDL. The per-user folder is the one the
// desktop build uses on this system (the XDG data folder), so that both play the
// same saves; the engine runs its own frame loop.

#include <malloc.h>

#include <cstdlib>
#include <system_error>

#include "platform/app/engine.h"
#include "platform/app/host.h"
#include "platform/services/log.h"

namespace platform {

int Engine::Run() { return RunLoop(); }

namespace host {

std::filesystem::path UserDataFolder() {
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    }
    std::error_code ec;
    if (!base.empty()) {
        const std::filesystem::path folder = base / "Blastline" / "Blastline";
        std::filesystem::create_directories(folder, ec);
        if (!ec) return folder;
    }
    return FallbackDataFolder(base.empty() ? "no HOME" : ec.message());
}

void PersistStoredFiles() {}  // a committed write is on disk already

void TellPlayer(const std::string& text, bool) { Log::Error(text); }

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace host
}  // namespace platform
