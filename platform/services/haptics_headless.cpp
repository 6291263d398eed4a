// Haptics headless: no controller and no motor; every pattern is recorded only.

#include "platform/services/haptics.h"

namespace platform {

struct Haptics::Controller {};

Haptics::Haptics(bool, std::function<double()> clock)
    : controller_(std::make_unique<Controller>()), clock_(std::move(clock)) {
    records_.reserve(RECORD_ROOM);
}

Haptics::~Haptics() = default;

bool Haptics::HasController() const { return false; }

void Haptics::StartPulse(const RumblePulse&) {}

}  // namespace platform
