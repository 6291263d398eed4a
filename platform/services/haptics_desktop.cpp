// Haptics on the desktop: rumble on the first connected SDL game controller.

#include <SDL.h>

#include <algorithm>

#include "platform/services/haptics.h"
#include "platform/services/log.h"

namespace platform {

// The first connected game controller, opened on demand.
struct Haptics::Controller {
    // Set only when SDL_InitSubSystem succeeded, so the destructor's quit matches an init.
    bool subsystem = false;
    SDL_GameController* pad = nullptr;

    SDL_GameController* Find() {
        if (!subsystem) return nullptr;
        // An unplugged pad is closed first, so the scan below can pick another.
        if (pad && !SDL_GameControllerGetAttached(pad)) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
        if (pad) return pad;
        SDL_GameControllerUpdate();
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            pad = SDL_GameControllerOpen(i);
            if (pad) {
                // SDL may return null for the name, which std::string cannot append.
                const char* name = SDL_GameControllerName(pad);
                Log::Info(std::string("haptics: rumble on ") + (name ? name : "a game controller"));
                break;
            }
        }
        return pad;
    }

    ~Controller() {
        // The pad must close while its subsystem is still up.
        if (pad) SDL_GameControllerClose(pad);
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

Haptics::Haptics(bool useControllers, std::function<double()> clock)
    : controller_(std::make_unique<Controller>()), clock_(std::move(clock)) {
    // If this stays false, Find returns null and pulses are dropped.
    if (useControllers) controller_->subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    records_.reserve(RECORD_ROOM);
}

Haptics::~Haptics() = default;

// Can open a pad and log despite const, since constness stops at the pointer.
bool Haptics::HasController() const { return controller_->Find() != nullptr; }

void Haptics::StartPulse(const RumblePulse& pulse) {
    SDL_GameController* pad = controller_->Find();
    if (!pad) return;
    // Clamped before scaling to 16 bits: 0.5 gives 32767, 1.5 gives 65535.
    auto motor = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 0xFFFF); };
    // A new call replaces a rumble still running; 0.25 s becomes 250 ms, zero becomes 1 ms.
    SDL_GameControllerRumble(pad, motor(pulse.low), motor(pulse.high),
                             static_cast<Uint32>(std::max(1.0f, pulse.seconds * 1000.0f)));
}

}  // namespace platform
