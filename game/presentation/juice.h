#pragma once
// Juice: how a hit lands on the screen, the hands and the clock. It hears what
// happened as the game's events (game/core/game_events.h: an Impact — a burst, a
// boss hit, the boss's blow —, a Thrown by hand or cannon, an EnemyDied, the
// LevelLost of the player's death, a LevelWon) and it answers with
//
//  - screen shake: each kick adds trauma (0..1) scaled by its kind and by how far
//    from the camera it lands; kicks that land together close the gap to 1 rather
//    than add up, so a volley shakes harder than one bomb but never past the cap.
//    The main virtual camera's noise stage shakes by SHAKE_MAX_DEGREES × trauma²
//    (on top of whatever noise the scene gave it); trauma drains at SHAKE_DECAY a
//    real second, so the shake runs through slow motion and hit pauses alike;
//  - hit pauses: scaled time stands still for a few hundredths of a real second on a
//    boss hit and when MULTI_KILL runners fall within KILL_WINDOW (GameTime::HoldFor:
//    the time scale is left to its writers and the simulation only waits; a held
//    finger's charge waits too). Only at full speed while the level is in play: slow
//    motion already dwells on its moment, and a decided level's real-time waits keep
//    their place in the game;
//  - haptics graded by weight, through the level's VibrationManager (its switch rules
//    them all): light for a throw, medium for a multi-kill or a boss hit, heavy for
//    the player's death, success for a win.
//
// It counts what it did for --report json (`juice`), for the whole run. A game
// system (game/game_systems.cpp), reached as GetWorld().Service<Juice>(); a
// world without it (module tests) simply has no juice.

#include <cstdint>
#include <vector>

#include "platform/app/system.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {
class Engine;
class VirtualCamera;
class World;
}  // namespace platform

namespace game {

class Juice : public platform::System {
public:
    enum class Kick { Burst, CannonShot, BossHit, BossBlow };

    // Trauma a kick adds at the camera (before the distance falls it off).
    static constexpr float KICK_BURST = 0.5f;
    static constexpr float KICK_CANNON_SHOT = 0.5f;
    static constexpr float KICK_BOSS_HIT = 0.8f;
    static constexpr float KICK_BOSS_BLOW = 1.0f;
    // Full strength within SHAKE_NEAR metres of the camera, none past SHAKE_FAR.
    static constexpr float SHAKE_NEAR = 12.0f;
    static constexpr float SHAKE_FAR = 60.0f;
    // The cap: degrees of aim at full trauma, small enough that the arc and the
    // marker stay where the finger put them.
    static constexpr float SHAKE_MAX_DEGREES = 1.6f;
    // Cycles per second of the noise (its waves run up to 2.7 times as fast): slow enough
    // that a 30 fps screen still shows a shake, not a flicker.
    static constexpr float SHAKE_FREQUENCY = 6.0f;
    static constexpr float SHAKE_DECAY = 1.6f;  // trauma per real second

    // Hit pauses, real seconds (whole frames of the 60 fps game: 3 and 4).
    static constexpr double PAUSE_MULTI_KILL = 3.0 / 60.0;
    static constexpr double PAUSE_BOSS_HIT = 4.0 / 60.0;
    static constexpr int MULTI_KILL = 3;            // runners falling together make a multi-kill
    static constexpr double KILL_WINDOW = 0.12;     // scaled seconds that count as together

    explicit Juice(platform::Engine& engine);
    ~Juice() override;

    // The juice of the world `w`, or null.
    static Juice* Of(platform::World& w);

    void Shake(Kick kind, const platform::Vec3& where);
    void Kill();
    void BossHit(const platform::Vec3& where);
    void Throw();
    void Death();
    void Win();
    // The charge tone started (counted for the report).
    void ChargeTone() { ++chargeTones_; }

    // Hit pauses on (the default) or off, to compare a game with and without them.
    void SetHitPauses(bool on) { hitPausesOn_ = on; }

    float Trauma() const { return trauma_; }
    // Degrees the camera shakes by this frame (0 when still).
    float ShakeDegrees() const;

    void EndFrame() override;
    void BeforeSceneUnload() override;
    void AddToReport(nlohmann::json& report) override;

private:
    void Vibrate(int hapticId);
    void HitPause(double seconds);
    void ApplyShake();

    platform::Engine& engine_;
    float trauma_ = 0;
    bool hitPausesOn_ = true;
    platform::Ref<platform::VirtualCamera> shaken_;  // the camera the shake is on
    // That camera's own noise, given back when the shake has drained.
    bool baseEnabled_ = false;
    float baseAmplitude_ = 0;
    float baseFrequency_ = 1;
    double windowStart_ = -1;  // scaled time of the first kill of the window; -1: none open
    int windowKills_ = 0;

    int64_t shakes_ = 0;
    float shakePeak_ = 0;
    int64_t hitPauses_ = 0;
    double hitPauseSeconds_ = 0;
    int64_t multiKills_ = 0;
    static constexpr size_t FRAMES_KEPT = 256;  // the first multi-kills' frames, for pictures of them
    std::vector<int64_t> multiKillFrames_;
    int64_t throws_ = 0;
    int64_t chargeTones_ = 0;
};

}  // namespace game
