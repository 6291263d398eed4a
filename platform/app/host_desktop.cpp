// The desktop host: SDL names the per-user folder and shows the message box; the
// engine runs its own frame loop, paced to the target frame rate.

#include <SDL.h>
#include <malloc.h>

#include "platform/app/engine.h"
#include "platform/app/host.h"
#include "platform/services/log.h"

namespace platform {

int Engine::Run() { return RunLoop(); }

namespace host {

std::filesystem::path UserDataFolder() {
    // SDL_GetPrefPath needs no SDL_Init; it makes the folder.
    if (char* pref = SDL_GetPrefPath("Blastline", "Blastline")) {
        std::filesystem::path p(pref);
        SDL_free(pref);
        return p;
    }
    return FallbackDataFolder(SDL_GetError());
}

void PersistStoredFiles() {}  // a committed write is on disk already

void TellPlayer(const std::string& text, bool windowed) {
    Log::Error(text);
    // SDL's message box needs no SDL_Init.
    if (windowed) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Blastline", text.c_str(), nullptr);
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace host
}  // namespace platform
