// Haptics in the browser: each pulse of a pattern is one navigator.vibrate call
// as long as the pulse (a phone's vibration motor has no strength to set). Pages
// without the Vibration API (desktop browsers, iOS) record the patterns only.

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/services/haptics.h"

namespace platform {

namespace {
// clang-format off
EM_JS(int, blastline_can_vibrate, (), {
    return (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') ? 1 : 0;
});
EM_JS(void, blastline_vibrate, (int ms), {
    try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on
}  // namespace

struct Haptics::Controller {
    bool vibrate = false;
};

Haptics::Haptics(bool useControllers, std::function<double()> clock)
    : controller_(std::make_unique<Controller>()), clock_(std::move(clock)) {
    controller_->vibrate = useControllers && blastline_can_vibrate() != 0;
    records_.reserve(RECORD_ROOM);
}

Haptics::~Haptics() = default;

bool Haptics::HasController() const { return controller_->vibrate; }

void Haptics::StartPulse(const RumblePulse& pulse) {
    if (!controller_->vibrate) return;
    blastline_vibrate(static_cast<int>(std::max(1.0f, pulse.seconds * 1000.0f)));
}

}  // namespace platform
