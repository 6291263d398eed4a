#include "platform/services/haptics.h"

#include <algorithm>


namespace platform {

const char* HapticPatternName(HapticPattern pattern) {
    const auto i = static_cast<size_t>(pattern);
    const auto& names = EnumNames<HapticPattern>::names;
    return i < names.size() ? names[i] : "?";
}

const std::vector<RumblePulse>& PatternPulses(HapticPattern pattern) {
    // Feel, not physics: a selection is the faintest tick of the sharp motor,
    // notifications are short rhythms (success rises, warning repeats, failure
    // stutters three times), impacts scale in strength, a rigid impact is all
    // sharp motor and a soft one all heavy motor and longer.
    static const std::vector<RumblePulse> table[] = {
        {{0.0f, 0.35f, 0.015f, 0}},                                                   // Selection
        {{0.2f, 0.55f, 0.04f, 0}, {0.35f, 0.9f, 0.06f, 0.06f}},                        // Success
        {{0.5f, 0.5f, 0.06f, 0}, {0.5f, 0.5f, 0.06f, 0.1f}},                           // Warning
        {{0.7f, 0.4f, 0.06f, 0}, {0.7f, 0.4f, 0.06f, 0.05f}, {0.8f, 0.5f, 0.08f, 0.05f}},  // Failure
        {{0.15f, 0.45f, 0.025f, 0}},                                                  // LightImpact
        {{0.45f, 0.6f, 0.035f, 0}},                                                   // MediumImpact
        {{0.9f, 0.7f, 0.05f, 0}},                                                     // HeavyImpact
        {{0.3f, 1.0f, 0.02f, 0}},                                                     // RigidImpact
        {{0.6f, 0.1f, 0.06f, 0}},                                                     // SoftImpact
    };
    const auto i = std::min(static_cast<size_t>(pattern), std::size(table) - 1);
    return table[i];
}

void Haptics::Play(HapticPattern pattern) {
    const double now = Now();
    pending_ = PatternPulses(pattern);
    nextPulse_ = 0;
    nextAt_ = now;
    const bool rumbled = HasController();
    records_.push_back(HapticRecord{pattern, now, rumbled});
    if (!rumbled) {
        pending_.clear();
        return;
    }
    Advance();
}

void Haptics::Advance() {
    if (nextPulse_ >= pending_.size()) return;
    const double now = Now();
    while (nextPulse_ < pending_.size() && now >= nextAt_) {
        const RumblePulse& p = pending_[nextPulse_++];
        StartPulse(p);
        if (nextPulse_ < pending_.size()) nextAt_ += p.seconds + pending_[nextPulse_].delaySeconds;
    }
}

}  // namespace platform
