#include "game/tools/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "game/boss/boss.h"
#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/constant.h"
#include "game/core/game_report.h"
#include "game/core/level_outcomes.h"
#include "game/core/object_pool_manager.h"
#include "game/presentation/ui_controller.h"
#include "game/tools/throw_planner.h"
#include "game/weapons/block_item.h"
#include "game/weapons/cannon.h"
#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/time/time.h"
#include "platform/ui/ui.h"

namespace game {

using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr double PLAY_TAP_DELAY = 0.6;  // unscaled seconds into a scene: the fade-in has revealed the menu
constexpr double MAX_HOLD_SECONDS = 4.0;          // a hold that finds no better moment lets go anyway
// The barrel's tilt (Cannon::TILT_SECONDS) is done before the shot: two frames past it at 60 fps.
constexpr double CANNON_MIN_HOLD = 14.0 / 60.0;
static_assert(CANNON_MIN_HOLD > Cannon::TILT_SECONDS, "the bot would fire the cannon before its barrel is up");
// The bot's estimate of its target's pace keeps half of the last one each 1/60 s.
constexpr float PACE_KEEP_PER_SIXTIETH = 0.5f;
constexpr float FLAT_EPSILON = 1e-4f;
constexpr float LANE_HALF_WIDTH = 1.5f;  // a block this far beside the player's line is in its way
constexpr float CANNON_GUARD = 16.0f;    // a runner in front of the cannon and this near is shot before the boss

float Flat(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

// One launcher as the bot sees it this frame: where the projectiles leave, the
// charge rule, the projectile's flight, and whom it aims at.
struct AutoplayBot::Aim {
    // Fills the bot's kept room afresh: planning a throw allocates nothing.
    explicit Aim(std::vector<std::pair<Vec3, Vec3>>& room) : launches(room) { launches.clear(); }
    std::vector<std::pair<Vec3, Vec3>>& launches;  // world position, forward
    float force = 0;
    float step = 0;
    float max = 0;
    float fireDelay = 0.1f;  // release seen → projectile away, scaled seconds
    FlightModel flight;
    SceneObject* target = nullptr;
    double minHold = 0;  // seconds of holding before a release
    bool holdAtMax = false;  // keep the charge while the target is still out of reach

    struct Outcome {
        Vec3 point{0};
        float seconds = 0;
        float reach = 0;  // flat distance from the launch to the landing
    };
    // Where a throw with `force` comes down to `groundY`, averaged over the launches.
    Outcome Land(float force, float groundY) const {
        Outcome o;
        for (const auto& [from, forward] : launches) {
            const Landing l = SimulateFlight(flight, from, forward * force, groundY);
            o.point += l.point;
            o.seconds += l.seconds;
            o.reach += Flat(l.point, from);
        }
        const float n = static_cast<float>(launches.size());
        o.point /= n;
        o.seconds /= n;
        o.reach /= n;
        return o;
    }
};

AutoplayBot::AutoplayBot(platform::Engine& engine, bool enabled, Skill skill)
    : engine_(engine), enabled_(enabled), model_(skill, engine.Config().seed) {
    launches_.reserve(16);
    engine.GetWorld().SetService<AutoplayBot>(this);
    // A bot started from the command line ends its run after a full round of the build.
    quitAfterRound_ = enabled_ && engine.Config().frames < 0;
}

AutoplayBot::~AutoplayBot() = default;

// ---------------------------------------------------------------- the frame

void AutoplayBot::EndFrame() {
    if (!enabled_) return;
    switch (phase_) {
        case Phase::Menu:
            TapPlay();
            break;
        case Phase::Playing:
            if (burstFrame_ < 0) {
                const auto* report = engine_.Get<GameReport>();
                if (report && report->Bursts() > burstsAtPlay_) burstFrame_ = engine_.GetWorld().Time().FrameCount();
            }
            WatchOutcome();
            // The next frame is a hit pause's: the game stands still, and so does the finger,
            // so the bot plays the same game as without the pause, only later.
            if (engine_.GetWorld().Time().HeldSeconds() > 0) break;
            if (phase_ == Phase::Playing && touches_) Play();
            break;
        case Phase::Done:
            break;
    }
}

void AutoplayBot::TapPlay() {
    platform::World& world = engine_.GetWorld();
    const double now = world.Time().UnscaledTimeSeconds();
    UiController* ui = UiController::Instance();
    auto* input = engine_.Get<platform::Input>();
    auto* uiSystem = engine_.Get<platform::Ui>();
    if (now - sceneStart_ < PLAY_TAP_DELAY || !ui || ui->gameStatus != GameStatus::Menu || !input ||
        !uiSystem)
        return;
    for (platform::UiButton* button : world.FindAll<platform::UiButton>()) {
        const bool isPlay =
            std::any_of(button->onClick.begin(), button->onClick.end(),
                        [](const platform::UiListener& l) { return l.method == "OnPlayBtnClick"; });
        auto* rect = button->Object().GetComponent<platform::UiRect>();
        if (!isPlay || !rect || !rect->IsLaidOut() || !button->IsInteractable()) continue;
        const Vec2 centre = rect->ScreenRect().Center();
        // Nothing in front of it: the fade's input blocker has gone.
        if (uiSystem->ButtonAt(centre) != button) continue;
        input->InjectTap(centre);
        phase_ = Phase::Playing;
        playStart_ = now;
        playFrame_ = world.Time().FrameCount();
        if (const auto* report = engine_.Get<GameReport>()) burstsAtPlay_ = report->Bursts();
        return;
    }
}

// The level's ending as the game's own record of outcomes has it.
void AutoplayBot::WatchOutcome() {
    auto* outcomes = engine_.GetWorld().Service<LevelOutcomes>();
    if (!outcomes || outcomes->Entries().size() <= outcomesAtLoad_) return;
    Finish(LevelOutcomes::Name(outcomes->Entries().back().outcome));
}

AutoplayBot::LevelRecord AutoplayBot::Record(const std::string& outcome) const {
    LevelRecord r;
    r.buildIndex = engine_.Scenes().ActiveBuildIndex();
    r.outcome = outcome;
    r.seconds = engine_.GetWorld().Time().UnscaledTimeSeconds() - playStart_;
    r.playFrame = playFrame_;
    r.pressFrame = pressFrame_;
    r.releaseFrame = releaseFrame_;
    r.burstFrame = burstFrame_;
    return r;
}

void AutoplayBot::Finish(const std::string& outcome) {
    current_ = Record(outcome);
    phase_ = Phase::Done;
    Release();
}

void AutoplayBot::Play() {
    PlayerController* player = PlayerController::Instance();
    if (!player) return;
    // The cannon takes the pointer once the player has reached it, whatever the
    // player does afterwards (a burst in the boss's zone sets it to Idle).
    Cannon* cannon = Cannon::Instance();
    if (cannon && (!cannon->_freezeFire || player->characterStatus == CharacterStatus::Charge))
        FireCannon();
    else
        Throw();
}

// ---------------------------------------------------------------- the two launchers

namespace {

FlightModel FlightOf(platform::Engine& engine, int pool) {
    FlightModel m;
    if (auto* physics = engine.Get<platform::Physics>()) m.gravity = physics->Gravity();
    m.fallMultiplier = Constant::FALL_GRAVITY_MULTIPLIER;
    m.fixedStep = engine.GetWorld().Time().FixedDeltaTime();
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    if (SceneObject* copy = pools && pools->PoolSize(pool) > 0 ? pools->Copy(pool, 0) : nullptr) m.TakeBody(*copy);
    return m;
}

}  // namespace

void AutoplayBot::Throw() {
    PlayerController* player = PlayerController::Instance();
    SceneObject* points = player->firePoint.Get();
    const bool ready =
        player->Play && !player->FreezeFire && !player->dead && points && points->ChildCount() > 0;
    if (!ready) {
        Release();
        return;
    }
    if (!holding_ && !player->_canFire) return;
    if (!holding_ && player->characterStatus != CharacterStatus::Moving &&
        player->characterStatus != CharacterStatus::Idle)
        return;
    Aim aim(launches_);
    for (SceneObject* p : points->Children()) aim.launches.emplace_back(p->Position(), p->Forward());
    aim.force = player->fireForce;
    aim.step = player->multiForce;
    aim.max = player->maxForce;
    aim.fireDelay = PlayerController::FIRE_DELAY;
    aim.flight = FlightOf(engine_, 0);
    aim.target = Target(player->Object().Position());
    if (!aim.target && !model_.Blind()) {
        Release();
        return;
    }
    WorkCharge(aim);
}

void AutoplayBot::FireCannon() {
    Cannon* cannon = Cannon::Instance();
    Boss* boss = Boss::Instance();
    SceneObject* point = cannon->firePoint.Get();
    if (cannon->_freezeFire || cannon->destroyed || !point || !boss || boss->health <= 0) {
        Release();
        return;
    }
    if (!holding_ && !cannon->_canFire) return;
    Aim aim(launches_);
    aim.launches.emplace_back(point->Position(), point->Forward());
    aim.force = cannon->fireForce;
    aim.step = cannon->multiForce;
    aim.max = cannon->maxForce;
    aim.fireDelay = Cannon::FIRE_DELAY;
    aim.flight = FlightOf(engine_, PoolId::CANNON_BALL);
    aim.target = CannonThreat(*cannon);
    if (!aim.target) aim.target = &boss->Object();
    aim.minHold = CANNON_MIN_HOLD;
    aim.holdAtMax = true;
    if (target_.Get() != aim.target) {
        target_ = aim.target->Self();
        SeeTarget(*aim.target);
        targetVelocity_ = Vec3(0);
    }
    WorkCharge(aim);
}

// ---------------------------------------------------------------- the charge

void AutoplayBot::WorkCharge(const Aim& aim) {
    if (model_.Blind()) {
        WorkChargeBlind();
        return;
    }
    if (!model_.Perfect()) {
        WorkChargeAsPerson(aim);
        return;
    }
    SceneObject& target = *aim.target;
    const float realFrame = engine_.GetWorld().Time().UnscaledDeltaTime();
    const float frame = Track(target);
    const float groundY = target.Position().y;
    auto land = [&](float force) { return aim.Land(force, groundY); };
    const Vec3 from = aim.launches.front().first;
    // How far off a throw with `force` lands, if let go after `framesMore` further frames.
    auto miss = [&](float force, int framesMore) {
        const Aim::Outcome o = land(force);
        const Vec3 at = Lead(target, framesMore * frame + aim.fireDelay + o.seconds);
        return Flat(o.point, at);
    };

    if (!holding_) {
        // Press once the fullest throw reaches where the target will be.
        const float growth = ChargeGrowth(aim.step, realFrame);
        const int chargeFrames = growth > 0 ? static_cast<int>(std::ceil((aim.max - aim.force) / growth)) : 0;
        const Aim::Outcome full = land(aim.max);
        const Vec3 at = Lead(target, (chargeFrames + 1) * frame + aim.fireDelay + full.seconds);
        if (!aim.holdAtMax && Flat(at, from) > full.reach + FLAT_EPSILON) return;
        Press();
        return;
    }

    heldSeconds_ += realFrame;
    // Held for at least `seconds`, to the nearest frame.
    auto heldFor = [&](double seconds) { return heldSeconds_ + 0.5 * realFrame >= seconds; };
    const float next = NextCharge(aim.force, aim.step, aim.max, realFrame);
    const bool atMax = aim.force >= aim.max;
    const float missNow = miss(aim.force, 1);
    const bool better = missNow <= miss(next, 2);
    if (!heldFor(aim.minHold)) return;
    if (atMax && aim.holdAtMax) {
        // Out of reach even at full charge: keep it until the target comes closer.
        const Aim::Outcome full = land(aim.max);
        const Vec3 at = Lead(target, frame + aim.fireDelay + full.seconds);
        if (Flat(at, from) > full.reach + FLAT_EPSILON && !heldFor(MAX_HOLD_SECONDS * 4)) return;
    }
    if (better || atMax || heldFor(MAX_HOLD_SECONDS)) Release();
}

void AutoplayBot::Press() {
    const auto point = FreeScreenPoint();
    if (!point) return;
    engine_.Get<platform::Input>()->InjectPress(*point);
    if (pressFrame_ < 0) pressFrame_ = engine_.GetWorld().Time().FrameCount();
    holding_ = true;
    heldSeconds_ = 0;
    pressAt_ = -1;
}

// A person: sees the chance a reaction late, plans the hold once at the press from
// where the target seems to be going (only part of its pace allowed for, the aim
// point a little off), and lets go when that hold, off by the model's error, is over.
void AutoplayBot::WorkChargeAsPerson(const Aim& aim) {
    SceneObject& target = *aim.target;
    const float realFrame = engine_.GetWorld().Time().UnscaledDeltaTime();
    const float frame = Track(target);
    const double now = Now();
    if (holding_) {
        heldSeconds_ += realFrame;
        // Let go on the frame nearest the planned moment.
        if (now + 0.5 * realFrame >= releaseAt_ || heldSeconds_ >= MAX_HOLD_SECONDS * 4) Release();
        return;
    }
    const float groundY = target.Position().y;
    const float share = model_.Limits().leadShare;
    const Vec3 from = aim.launches.front().first;
    auto seen = [&](float seconds) { return target.Position() + targetVelocity_ * (seconds * share); };
    if (pressAt_ < 0) {
        const float growth = ChargeGrowth(aim.step, realFrame);
        const int chargeFrames = growth > 0 ? static_cast<int>(std::ceil((aim.max - aim.force) / growth)) : 0;
        const Aim::Outcome full = aim.Land(aim.max, groundY);
        const Vec3 at = seen((chargeFrames + 1) * frame + aim.fireDelay + full.seconds);
        if (!aim.holdAtMax && Flat(at, from) > full.reach + FLAT_EPSILON) return;
        pressAt_ = now + model_.Reaction();
        return;
    }
    if (now < pressAt_) return;
    // The hold the perfect bot would choose for the aim point, found ahead frame by
    // frame of charge: the first frame after which holding on lands no nearer.
    const Vec3 toTarget = target.Position() - from;
    const float flat = glm::length(Vec2(toTarget.x, toTarget.z));
    const Vec3 along = flat > FLAT_EPSILON ? Vec3(toTarget.x, 0, toTarget.z) / flat : Vec3(0);
    const Vec3 off = along * model_.AimError();
    const float step = realFrame > 0 ? realFrame : CHARGE_STEP_SECONDS;
    const int longest = static_cast<int>((aim.holdAtMax ? MAX_HOLD_SECONDS * 4 : MAX_HOLD_SECONDS) / step);
    const int shortest = static_cast<int>(std::lround(aim.minHold / step));
    auto missAfter = [&](float force, int h) {
        const Aim::Outcome o = aim.Land(force, groundY);
        const Vec3 at = seen((h + 1) * frame + aim.fireDelay + o.seconds) + off;
        return std::pair{Flat(o.point, at), Flat(at, from) > o.reach + FLAT_EPSILON};
    };
    float force = NextCharge(aim.force, aim.step, aim.max, step);
    int best = 1;
    for (; best < longest; ++best) {
        const float next = NextCharge(force, aim.step, aim.max, step);
        if (best >= shortest) {
            const auto [missNow, beyond] = missAfter(force, best);
            const bool waitAtMax = force >= aim.max && aim.holdAtMax && beyond;
            if (!waitAtMax && (force >= aim.max || missNow <= missAfter(next, best + 1).first)) break;
        }
        force = next;
    }
    Press();
    if (!holding_) return;
    releaseAt_ = now + std::max<double>(aim.minHold, best * step + model_.HoldError());
}

void AutoplayBot::WorkChargeBlind() {
    const double now = Now();
    if (holding_) {
        heldSeconds_ += engine_.GetWorld().Time().UnscaledDeltaTime();
        if (now >= releaseAt_) Release();
        return;
    }
    if (pressAt_ < 0) pressAt_ = now + model_.BlindWait();
    if (now < pressAt_) return;
    Press();
    if (holding_) releaseAt_ = now + model_.BlindHold();
}

// The target's pace, from its moves between frames (scaled time); gives a frame of
// game time as the target lives it (shorter in slow motion; a real frame while the
// game stands still).
float AutoplayBot::Track(const SceneObject& target) {
    const platform::GameTime& time = engine_.GetWorld().Time();
    const float dt = time.DeltaTime();
    const float realFrame = time.UnscaledDeltaTime();
    // The pace from the target's move since the bot last looked: the frame before, or
    // a throw's reload ago.
    const double since = time.TimeSeconds() - targetSeen_.scaled;
    if (since > 0) {
        const Vec3 v = (target.Position() - targetLast_) / static_cast<float>(since);
        const float keep = platform::KeepOverFrame(
            PACE_KEEP_PER_SIXTIETH, static_cast<float>(time.UnscaledTimeSeconds() - targetSeen_.real));
        targetVelocity_ = targetVelocity_ * keep + Vec3(v.x, 0, v.z) * (1.0f - keep);
    }
    SeeTarget(target);
    return dt > 0 ? dt : realFrame;
}

void AutoplayBot::SeeTarget(const SceneObject& target) {
    const platform::GameTime& time = engine_.GetWorld().Time();
    targetLast_ = target.Position();
    targetSeen_ = {time.TimeSeconds(), time.UnscaledTimeSeconds()};
}

double AutoplayBot::Now() const { return engine_.GetWorld().Time().UnscaledTimeSeconds(); }

void AutoplayBot::Release() {
    if (!holding_) {
        pressAt_ = -1;  // the chance is gone (no target, nothing to throw): seen afresh later
        return;
    }
    if (auto* input = engine_.Get<platform::Input>()) input->InjectRelease();
    if (releaseFrame_ < 0 && phase_ == Phase::Playing) releaseFrame_ = engine_.GetWorld().Time().FrameCount();
    holding_ = false;
    heldSeconds_ = 0;
}

std::optional<Vec2> AutoplayBot::FreeScreenPoint() const {
    auto* input = engine_.Get<platform::Input>();
    auto* ui = engine_.Get<platform::Ui>();
    if (!input) return std::nullopt;
    for (const Vec2 f :
         {Vec2(0.5f, 0.62f), Vec2(0.5f, 0.5f), Vec2(0.3f, 0.7f), Vec2(0.7f, 0.7f), Vec2(0.5f, 0.8f)}) {
        const Vec2 p = input->FractionToPixels(f);
        if (!ui || !ui->IsOverInterface(p)) return p;
    }
    return std::nullopt;
}

// The nearest thing ahead to throw at: a runner of the crowd still in the race, or
// a whole block on the player's lane.
SceneObject* AutoplayBot::Target(Vec3 from) {
    EnemyContainer* crowd = EnemyContainer::Instance();
    PlayerController* player = PlayerController::Instance();
    if (!player) return nullptr;
    const Vec3 ahead = player->Object().Forward();
    SceneObject* best = nullptr;
    float bestDistance = 0;
    static const std::vector<platform::Ref<EnemyController>> NO_CROWD;
    for (const auto& ref : crowd ? crowd->enemyControllers : NO_CROWD) {
        EnemyController* e = ref.Get();
        if (!e || e->hp <= 0 || !e->Object().ActiveInHierarchy()) continue;
        const Vec3 to = e->Object().Position() - from;
        if (glm::dot(Vec3(to.x, 0, to.z), Vec3(ahead.x, 0, ahead.z)) < 0) continue;
        const float d = Flat(e->Object().Position(), from);
        if (!best || d < bestDistance) {
            best = &e->Object();
            bestDistance = d;
        }
    }
    // A whole block on the player's lane is in the way: a blast breaks it, a touch kills.
    for (BlockItem* block : engine_.GetWorld().FindAll<BlockItem>()) {
        const Vec3 to = block->Object().Position() - from;
        const float side = glm::length(glm::cross(Vec3(ahead.x, 0, ahead.z), Vec3(to.x, 0, to.z)));
        if (block->_active || glm::dot(Vec3(to.x, 0, to.z), Vec3(ahead.x, 0, ahead.z)) < 0 ||
            side > LANE_HALF_WIDTH)
            continue;
        const float d = Flat(block->Object().Position(), from);
        if (!best || d < bestDistance) {
            best = &block->Object();
            bestDistance = d;
        }
    }
    if (best && target_.Get() != best) {
        target_ = best->Self();
        SeeTarget(*best);
        targetVelocity_ = Vec3(0);
    }
    return best;
}

// The nearest runner of the crowd in front of the cannon that will wreck it when it
// gets there: a ball for it first, the boss can wait.
SceneObject* AutoplayBot::CannonThreat(const Cannon& cannon) const {
    EnemyContainer* crowd = EnemyContainer::Instance();
    if (!crowd) return nullptr;
    const Vec3 at = cannon.Object().Position();
    const Vec3 ahead = cannon.Object().Forward();
    SceneObject* best = nullptr;
    float bestDistance = CANNON_GUARD;
    for (const auto& ref : crowd->enemyControllers) {
        EnemyController* e = ref.Get();
        if (!e || e->hp <= 0 || !e->Object().ActiveInHierarchy()) continue;
        const Vec3 to = e->Object().Position() - at;
        const float d = Flat(e->Object().Position(), at);
        if (glm::dot(Vec3(to.x, 0, to.z), Vec3(ahead.x, 0, ahead.z)) <= 0 || d >= bestDistance) continue;
        best = &e->Object();
        bestDistance = d;
    }
    return best;
}

Vec3 AutoplayBot::Lead(SceneObject& target, float seconds) const {
    return target.Position() + targetVelocity_ * seconds;
}

// ---------------------------------------------------------------- levels

void AutoplayBot::BeforeSceneUnload() {
    Release();
    if (!current_ && phase_ == Phase::Playing) current_ = Record("unfinished");
    if (current_) {
        levels_.push_back(*current_);
        // A round: every level of the build won in order, from index 0 on.
        if (current_->outcome == "won" && current_->buildIndex == wonInRound_)
            ++wonInRound_;
        else if (current_->outcome == "won" && current_->buildIndex == 0)
            wonInRound_ = 1;
    }
    current_.reset();
}

void AutoplayBot::AfterSceneLoad() {
    phase_ = Phase::Menu;
    holding_ = false;
    heldSeconds_ = 0;
    pressAt_ = releaseAt_ = -1;
    target_ = {};
    targetVelocity_ = Vec3(0);
    playFrame_ = pressFrame_ = releaseFrame_ = burstFrame_ = -1;
    sceneStart_ = engine_.GetWorld().Time().UnscaledTimeSeconds();
    if (auto* outcomes = engine_.GetWorld().Service<LevelOutcomes>())
        outcomesAtLoad_ = outcomes->Entries().size();
    if (quitAfterRound_ && wonInRound_ >= engine_.Scenes().SceneCountInBuild()) engine_.RequestQuit();
}

void AutoplayBot::AddToReport(nlohmann::json& report) {
    if (!enabled_) return;
    nlohmann::json levels = nlohmann::json::array();
    auto add = [&levels](const LevelRecord& r) {
        levels.push_back({{"buildIndex", r.buildIndex},
                          {"outcome", r.outcome},
                          {"playFrame", r.playFrame},
                          {"pressFrame", r.pressFrame},
                          {"releaseFrame", r.releaseFrame},
                          {"burstFrame", r.burstFrame}});
    };
    for (const LevelRecord& r : levels_) add(r);
    if (current_) add(*current_);
    report["autoplay"] = levels;
    report["autoplaySkill"] = std::string(PlayerModel::Name(model_.Kind()));
}

}  // namespace game
