#pragma once
// AutoplayBot: plays the game like a person, through the same pointer input
// (Input::InjectPress/Move/Release), when the engine runs with --autoplay.
//
//  - On the menu it taps Play once the button takes presses (the fade is done).
//  - On the run it presses when the nearest thing ahead to throw at (a runner of
//    the crowd, or a whole block on the player's lane) comes within the fullest
//    throw's reach, and while it holds it steps the bomb's real flight
//    (ThrowPlanner, with the pooled bomb's body, the throw points' poses and the
//    player's charge rule) for this frame's force and the next one's; it lets go
//    when this frame's landing point lies nearer the target's place at landing.
//  - At the cannon it does the same with the cannon's charge, the ball's body and
//    the barrel's firePoint, aiming at the boss.
//  - Then it waits through the fades, level after level.
//
// Endings are read from the game's LevelOutcomes (which also puts them in
// --report json as `levels`); the bot keeps its own list of the levels it played
// with the seconds from its Play tap. A game system (game/game_systems.cpp); it
// publishes itself as a world service for tests.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/tools/player_model.h"
#include "platform/app/system.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {
class Engine;
class SceneObject;
}  // namespace platform

namespace game {

class Cannon;

class AutoplayBot : public platform::System {
public:
    // Plays only when `enabled` (--autoplay); SetEnabled switches it later. `skill`
    // gives the bot a person's limits (PlayerModel), drawn from the engine's seed.
    AutoplayBot(platform::Engine& engine, bool enabled, Skill skill = Skill::Perfect);
    ~AutoplayBot() override;

    struct LevelRecord {
        int buildIndex = -1;
        std::string
            outcome;  // "won", "lost", "escaped" (LevelOutcomes); "unfinished" when the scene went first
        double seconds = 0;  // unscaled seconds from the Play tap to the outcome
        // Frames (the world's frame count) of the Play tap and of the first throw's
        // press and release in the level; -1 when it did not happen. The contact
        // sheet picks its pictures by them.
        int64_t playFrame = -1;
        int64_t pressFrame = -1;
        int64_t releaseFrame = -1;
        int64_t burstFrame = -1;  // the first burst after the Play tap
    };

    // Playing at all (the engine's autoplay switch; tests may turn it on).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    // With touches off the bot taps Play and then never touches the screen.
    void SetTouches(bool on) { touches_ = on; }
    // Asks the engine to quit once a full round of the build has been won (the CLI's runs).
    void SetQuitAfterRound(bool on) { quitAfterRound_ = on; }
    // Plays from now on with this skill, its errors drawn from `seed`.
    void SetSkill(Skill skill, uint64_t seed) { model_ = PlayerModel(skill, seed); }
    Skill PlaysAs() const { return model_.Kind(); }

    const std::vector<LevelRecord>& Levels() const { return levels_; }
    // The outcome of the level being played now, if it has one.
    const std::optional<LevelRecord>& Current() const { return current_; }

    void EndFrame() override;
    void BeforeSceneUnload() override;
    void AfterSceneLoad() override;
    // "autoplay": the levels played, with their outcome and frames.
    void AddToReport(nlohmann::json& report) override;

private:
    enum class Phase { Menu, Playing, Done };
    struct Aim;

    void TapPlay();
    void Play();
    void WatchOutcome();
    void Throw();
    void FireCannon();
    // Press, hold or let go toward a target, with the launcher's rule and flight.
    void WorkCharge(const Aim& aim);
    // The same as a person with the model's limits: a late press, a hold planned once
    // and let go off the ideal moment.
    void WorkChargeAsPerson(const Aim& aim);
    // The random player: presses now and then and holds for a random while.
    void WorkChargeBlind();
    void Press();
    void Release();
    std::optional<platform::Vec2> FreeScreenPoint() const;
    platform::SceneObject* Target(platform::Vec3 from);
    platform::SceneObject* CannonThreat(const Cannon& cannon) const;
    platform::Vec3 Lead(platform::SceneObject& target, float seconds) const;
    double Now() const;
    float Track(const platform::SceneObject& target);
    void SeeTarget(const platform::SceneObject& target);  // notes where and when the target was seen
    void Finish(const std::string& outcome);
    LevelRecord Record(const std::string& outcome) const;

    platform::Engine& engine_;
    bool enabled_ = false;
    bool touches_ = true;
    bool quitAfterRound_ = false;
    Phase phase_ = Phase::Menu;
    bool holding_ = false;
    double heldSeconds_ = 0;  // real time the pointer has been held for this throw
    double sceneStart_ = 0;      // unscaled seconds at the scene's load
    double playStart_ = 0;       // unscaled seconds at the Play tap
    int wonInRound_ = 0;         // levels won in a row from build index 0
    size_t outcomesAtLoad_ = 0;  // LevelOutcomes entries when the scene came in
    platform::Ref<platform::SceneObject> target_;
    std::vector<std::pair<platform::Vec3, platform::Vec3>> launches_;  // this frame's throw points
    platform::Vec3 targetLast_{0};  // where the target stood when the bot last looked
    struct {
        double scaled = 0, real = 0;
    } targetSeen_;  // ... and when (the clocks' seconds)
    platform::Vec3 targetVelocity_{0};
    int64_t playFrame_ = -1;
    int64_t pressFrame_ = -1;
    int64_t releaseFrame_ = -1;
    int64_t burstFrame_ = -1;
    int64_t burstsAtPlay_ = 0;
    PlayerModel model_;
    double pressAt_ = -1;    // a person's press to come (unscaled seconds), -1 for none
    double releaseAt_ = -1;  // a person's let-go to come
    std::optional<LevelRecord> current_;
    std::vector<LevelRecord> levels_;
};

}  // namespace game
