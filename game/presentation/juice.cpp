/*
 * Turns game events into camera shake, brief holds of game time and haptics. The event handlers
 * look up the Juice published on the event's world and call it. Shaking kicks feed one trauma
 * value, which ApplyShake writes to the current virtual camera as noise and EndFrame drains. Kills
 * are counted within a time window, so that several close together earn a pause and a stronger
 * haptic. A scene unload clears the shake and the window, while the totals run on into the report.
 */
#include "game/presentation/juice.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/vibration_manager.h"
#include "game/presentation/camera_controller.h"
#include "platform/app/engine.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_rig.h"
#include "platform/camera/virtual_camera.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/services/haptics.h"

namespace game {

Juice::Juice(platform::Engine& engine) : engine_(engine) {
    engine.GetWorld().SetService<Juice>(this);
    // Kill stops recording at this same size, so adding a frame never reallocates.
    multiKillFrames_.reserve(FRAMES_KEPT);
}

// The engine's world is gone before its systems are: nothing to unpublish.
Juice::~Juice() = default;

Juice* Juice::Of(platform::World& w) { return w.Service<Juice>(); }

// ---------------------------------------------------------------- what the juice hears

BLASTLINE_HEARS(LevelWon, Juice, [](const LevelWon& e) {
    if (Juice* juice = Juice::Of(e.world)) juice->Win();
});
BLASTLINE_HEARS(LevelLost, Juice, [](const LevelLost& e) {
    // A level lost with the player still alive gives no haptic.
    if (Juice* juice = Juice::Of(e.world); juice && e.PlayerDied()) juice->Death();
});
BLASTLINE_HEARS(EnemyDied, Juice, [](const EnemyDied& e) {
    if (Juice* juice = Juice::Of(e.world)) juice->Kill();
});
BLASTLINE_HEARS(Impact, Juice, [](const Impact& e) {
    Juice* juice = Juice::Of(e.world);
    if (!juice) return;
    switch (e.kind) {
        case Impact::Kind::Burst: juice->Shake(Juice::Kick::Burst, e.at); break;
        case Impact::Kind::BossHit: juice->BossHit(e.at); break;
        case Impact::Kind::BossBlow: juice->Shake(Juice::Kick::BossBlow, e.at); break;
    }
});
BLASTLINE_HEARS(Thrown, Juice, [](const Thrown& e) {
    Juice* juice = Juice::Of(e.world);
    if (!juice) return;
    // Only the cannon shakes the camera; both kinds of throw are counted and felt.
    if (e.byCannon) juice->Shake(Juice::Kick::CannonShot, e.at);
    juice->Throw();
});
BLASTLINE_HEARS(ChargeToneStarted, Juice, [](const ChargeToneStarted& e) {
    if (Juice* juice = Juice::Of(e.world)) juice->ChargeTone();
});

// Squaring makes a shake die away softly: trauma 0.5 gives a quarter of SHAKE_MAX_DEGREES, trauma
// 1 all of it.
float Juice::ShakeDegrees() const { return SHAKE_MAX_DEGREES * trauma_ * trauma_; }

// ---------------------------------------------------------------- shake

void Juice::Shake(Kick kind, const platform::Vec3& where) {
    // Starts as the boss blow's kick, which is why that case below only breaks.
    float kick = KICK_BOSS_BLOW;
    switch (kind) {
        case Kick::Burst: kick = KICK_BURST; break;
        case Kick::CannonShot: kick = KICK_CANNON_SHOT; break;
        case Kick::BossHit: kick = KICK_BOSS_HIT; break;
        case Kick::BossBlow: break;
    }
    platform::World& w = engine_.GetWorld();
    if (const auto* rig = w.Service<platform::CameraRig>()) {
        if (const platform::Camera* camera = rig->Main()) {
            const float d = glm::distance(camera->Object().Position(), where);
            // Full strength up to SHAKE_NEAR from the camera, fading linearly to nothing at
            // SHAKE_FAR; midway between them the kick is halved. Without a main camera it is left
            // unscaled.
            kick *= std::clamp((SHAKE_FAR - d) / (SHAKE_FAR - SHAKE_NEAR), 0.0f, 1.0f);
        }
    }
    // A kick too far away to be felt is not counted as a shake either.
    if (kick <= 0) return;
    // Kicks landing together close the gap to a full shake; they never pass it.
    trauma_ = 1.0f - (1.0f - trauma_) * (1.0f - std::min(kick, 1.0f));
    // With trauma at 0.5, a further kick of 0.5 makes it 1 - 0.5 * 0.5 = 0.75.
    ++shakes_;
    shakePeak_ = std::max(shakePeak_, ShakeDegrees());
    ApplyShake();
}

void Juice::ApplyShake() {
    CameraController* controller = CameraController::Instance();
    platform::VirtualCamera* cam = controller ? controller->Camera() : nullptr;
    if (cam != shaken_.Get()) {
        // A new camera (a new level): its own noise is what it goes back to.
        shaken_ = cam;
        if (cam) {
            // Read only when the camera changes: taken again in mid-shake, these would hold the
            // shaken values and the camera could not get its own back.
            baseEnabled_ = cam->noise.enabled;
            baseAmplitude_ = cam->noise.amplitude;
            baseFrequency_ = cam->noise.frequency;
        }
    }
    if (!cam) return;
    if (trauma_ > 0) {
        cam->noise.enabled = true;
        // Built on the stored base, not on the current amplitude, so calling this every frame does
        // not pile the shake up.
        cam->noise.amplitude = baseAmplitude_ + ShakeDegrees();
        cam->noise.frequency = SHAKE_FREQUENCY;
    } else {
        cam->noise.enabled = baseEnabled_;
        cam->noise.amplitude = baseAmplitude_;
        cam->noise.frequency = baseFrequency_;
    }
}

// ---------------------------------------------------------------- kills, hits and pauses

void Juice::Kill() {
    const double now = engine_.GetWorld().Time().TimeSeconds();
    // The window is measured from its first kill, and later kills do not extend it. A negative
    // start means that none is open.
    if (windowStart_ < 0 || now - windowStart_ > KILL_WINDOW) {
        windowStart_ = now;
        windowKills_ = 0;
    }
    // Once per window: the third runner to fall makes it a multi-kill, the rest add nothing.
    if (++windowKills_ != MULTI_KILL) return;
    ++multiKills_;
    // The list of frames stops growing at FRAMES_KEPT, while multiKills_ keeps counting.
    if (multiKillFrames_.size() < FRAMES_KEPT) multiKillFrames_.push_back(engine_.GetWorld().Time().FrameCount());
    HitPause(PAUSE_MULTI_KILL);
    Vibrate(VibrationManager::HAPTIC_MULTI_KILL);
}

void Juice::BossHit(const platform::Vec3& where) {
    Shake(Kick::BossHit, where);
    HitPause(PAUSE_BOSS_HIT);
    Vibrate(VibrationManager::HAPTIC_MULTI_KILL);
}

void Juice::HitPause(double seconds) {
    platform::GameTime& t = engine_.GetWorld().Time();
    // Only a hit at full speed in a level being played: slow motion already dwells on
    // its moment, and once the level is decided its real-time waits (the end of the
    // slow motion, a doomed player's last seconds) must keep their place in the game.
    const PlayerController* player = PlayerController::Instance();
    if (!hitPausesOn_ || t.TimeScale() != 1.0f || !player || !player->Play) return;
    // The total grows by the change in the clock's own held time, not by the seconds asked for.
    const double before = t.HeldSeconds();
    t.HoldFor(seconds);
    ++hitPauses_;
    hitPauseSeconds_ += t.HeldSeconds() - before;
}

// ---------------------------------------------------------------- haptics

void Juice::Throw() {
    // Counts throws even when haptics are switched off.
    ++throws_;
    Vibrate(VibrationManager::HAPTIC_THROW);
}

void Juice::Death() { Vibrate(VibrationManager::HAPTIC_DEATH); }

void Juice::Win() { Vibrate(VibrationManager::HAPTIC_WIN); }

void Juice::Vibrate(int hapticId) {
    // Does nothing in a scene without a VibrationManager, which also has the last word on the
    // player's switch.
    if (VibrationManager* vibration = VibrationManager::Instance()) vibration->DoVibrate(hapticId);
}

// ---------------------------------------------------------------- the frame

void Juice::EndFrame() {
    // At rest the camera's noise is left alone. The frame that brings trauma to zero still gets
    // past this test, and its ApplyShake restores the camera's own values.
    if (trauma_ <= 0) return;
    // Unscaled time lets the shake drain at its usual pace in slow motion.
    trauma_ = std::max(0.0f, trauma_ - SHAKE_DECAY * engine_.GetWorld().Time().UnscaledDeltaTime());
    ApplyShake();
}

void Juice::BeforeSceneUnload() {
    // Trauma must be zero before ApplyShake, so that it restores the camera's noise, and the
    // camera is forgotten only after that.
    trauma_ = 0;
    ApplyShake();
    shaken_ = nullptr;
    // The next scene's first kill then opens a fresh window.
    windowStart_ = -1;
    windowKills_ = 0;
}

void Juice::AddToReport(nlohmann::json& report) {
    std::map<std::string, int64_t> byPattern;
    if (const auto* haptics = engine_.GetWorld().Service<platform::Haptics>()) {
        // Counted by pattern name, so different haptic ids that play the same pattern share one
        // total. Without a haptics service the map stays empty.
        for (const auto& h : haptics->Records()) ++byPattern[platform::HapticPatternName(h.pattern)];
    }
    report["juice"] = {{"shakes", shakes_},
                       {"shakePeakDegrees", shakePeak_},
                       {"hitPauses", hitPauses_},
                       {"hitPauseSeconds", hitPauseSeconds_},
                       {"multiKills", multiKills_},
                       {"multiKillFrames", multiKillFrames_},
                       {"throws", throws_},
                       {"chargeTones", chargeTones_},
                       {"haptics", byPattern}};
}

}  // namespace game
