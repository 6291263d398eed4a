#pragma once
// Haptics: short vibration patterns by kind. Where a game controller is
// connected (windowed runs only; headless runs never touch SDL's controller
// subsystem) each pattern plays as controller rumble, one or more pulses on its
// low- and high-frequency motors (haptics_desktop.cpp). In a phone's browser the
// pulses play through navigator.vibrate, each as long as the pulse
// (haptics_web.cpp); a headless build plays none (haptics_headless.cpp). Every
// request is recorded, rumble or not, so tests and --report (`haptics`) can show
// what the game asked for. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/fields.h"

namespace platform {

enum class HapticPattern {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
};

template <>
struct EnumNames<HapticPattern> {
    static constexpr std::array<const char*, 9> names{"Selection",   "Success",      "Warning",
                                                      "Failure",     "LightImpact",  "MediumImpact",
                                                      "HeavyImpact", "RigidImpact",  "SoftImpact"};
};

const char* HapticPatternName(HapticPattern pattern);

// One pulse of a pattern: motor strengths 0..1, length and the pause before it.
struct RumblePulse {
    float low;          // low-frequency (heavy) motor
    float high;         // high-frequency (sharp) motor
    float seconds;      // how long the motors run
    float delaySeconds; // after the previous pulse has ended (0 for the first)
};

// The pulses of a pattern kind (never empty).
const std::vector<RumblePulse>& PatternPulses(HapticPattern pattern);

struct HapticRecord {
    HapticPattern pattern;
    double time;   // seconds of unscaled game time when it was asked for
    bool rumbled;  // a controller took it
};

class Haptics {
public:
    // `useControllers`: reach for the platform's rumble (false for headless runs).
    // `clock`: unscaled game time in seconds (the records' times; none reads 0).
    explicit Haptics(bool useControllers, std::function<double()> clock = {});
    ~Haptics();
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    // Plays a pattern now (replacing a pattern still running) and records it.
    void Play(HapticPattern pattern);
    // Runs the pulses that are due (once a frame).
    void Advance();

    const std::vector<HapticRecord>& Records() const { return records_; }
    bool HasController() const;

private:
    struct Controller;
    void StartPulse(const RumblePulse& pulse);
    double Now() const { return clock_ ? clock_() : 0.0; }
    std::unique_ptr<Controller> controller_;
    std::function<double()> clock_;
    static constexpr size_t RECORD_ROOM = 1024;  // a long session's pulses before the record grows
    std::vector<HapticRecord> records_;
    // The pattern still playing: its pulses and when the next is due.
    std::vector<RumblePulse> pending_;
    size_t nextPulse_ = 0;
    double nextAt_ = 0;
};

}  // namespace platform
