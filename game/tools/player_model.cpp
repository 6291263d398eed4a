#include "game/tools/player_model.h"

#include <algorithm>

namespace game {

namespace {

// Kept apart from the game's own draws: the same --seed gives the same crowd and gates
// whichever skill plays.
constexpr uint64_t MODEL_STREAM = 0x9e3779b97f4a7c15ull;

}  // namespace

PlayerModel::PlayerModel(Skill skill, uint64_t seed)
    : skill_(skill), limits_(LimitsOf(skill)), rng_(seed ^ MODEL_STREAM) {}

std::optional<Skill> PlayerModel::Parse(std::string_view name) {
    for (Skill s : {Skill::Perfect, Skill::Practised, Skill::New, Skill::Random})
        if (Name(s) == name) return s;
    return std::nullopt;
}

std::string_view PlayerModel::Name(Skill skill) {
    switch (skill) {
        case Skill::Perfect: return "perfect";
        case Skill::Practised: return "practised";
        case Skill::New: return "new";
        case Skill::Random: return "random";
    }
    return "perfect";
}

SkillLimits PlayerModel::LimitsOf(Skill skill) {
    // reaction min/max, hold bias/spread, lead share, aim spread, slip chance, slip min/max
    static constexpr SkillLimits PRACTISED{0.20f, 0.28f, 0.03f, 0.10f, 0.8f, 0.8f, 0.06f, 0.25f, 0.45f};
    static constexpr SkillLimits NEW{0.25f, 0.35f, 0.06f, 0.18f, 0.4f, 1.4f, 0.15f, 0.25f, 0.5f};
    switch (skill) {
        case Skill::Practised: return PRACTISED;
        case Skill::New: return NEW;
        case Skill::Perfect:
        case Skill::Random: break;
    }
    return {};
}

float PlayerModel::Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

float PlayerModel::Normal(float mean, float spread) {
    if (spread <= 0) return mean;
    // Cut at three spreads: nobody holds a second too long by a fluke of the tail.
    return std::clamp(std::normal_distribution<float>(mean, spread)(rng_), mean - 3 * spread, mean + 3 * spread);
}

float PlayerModel::Reaction() { return Uniform(limits_.reactionMin, limits_.reactionMax); }

float PlayerModel::HoldError() {
    float e = Normal(limits_.holdBias, limits_.holdSpread);
    if (limits_.slipChance > 0 && Uniform(0, 1) < limits_.slipChance) {
        const float slip = Uniform(limits_.slipMin, limits_.slipMax);
        e += Uniform(0, 1) < 0.5f ? -slip : slip;
    }
    return e;
}

float PlayerModel::AimError() { return Normal(0, limits_.aimSpread); }

float PlayerModel::BlindWait() { return Uniform(0.2f, 1.0f); }

float PlayerModel::BlindHold() { return Uniform(0.15f, 0.75f); }

}  // namespace game
