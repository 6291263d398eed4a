#pragma once
// PlayerModel: the limits of a person's hand and eye, for the autoplay bot.
//
// The perfect bot sees every frame and lets go on the best frame. A person sees the
// screen a fifth to a third of a second late, holds a few tenths too long or too
// short, misjudges where a runner will be by the time the bomb lands, and now and
// then throws clearly early or late. A model draws those errors from its own seeded
// generator (never the game's), so a run stays a pure function of its seed.
//
// Skills:
//   perfect    no errors: the bot as it always played
//   practised  a player who has played the campaign through: quick, small errors
//   new        a first-time player: slow, wide errors, many slips
//   random     holds of 0.15-0.75 s at random moments, blind to the crowd: the floor
//              any reading of the screen has to beat
//
// Units: seconds of real time (what a person lives), metres.

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace game {

enum class Skill { Perfect, Practised, New, Random };

struct SkillLimits {
    float reactionMin = 0, reactionMax = 0;  // from seeing a chance to pressing, s
    float holdBias = 0;                      // mean hold error (late > 0), s
    float holdSpread = 0;                    // its standard deviation, s
    float leadShare = 1;                     // how much of a runner's pace ahead is allowed for
    float aimSpread = 0;                     // aim point off the target along the throw, m (s.d.)
    float slipChance = 0;                    // a throw clearly early or late
    float slipMin = 0, slipMax = 0;          // by this much, s
};

class PlayerModel {
public:
    explicit PlayerModel(Skill skill = Skill::Perfect, uint64_t seed = 1);

    // "perfect", "practised", "new", "random"; nothing for any other name.
    static std::optional<Skill> Parse(std::string_view name);
    static std::string_view Name(Skill skill);
    static SkillLimits LimitsOf(Skill skill);

    Skill Kind() const { return skill_; }
    bool Perfect() const { return skill_ == Skill::Perfect; }
    bool Blind() const { return skill_ == Skill::Random; }
    const SkillLimits& Limits() const { return limits_; }

    // Seconds from a chance seen to the press.
    float Reaction();
    // Seconds the hold is off the ideal one (slips included).
    float HoldError();
    // Metres the aim point lies beyond (> 0) or short of the target.
    float AimError();
    // The random player's wait before a press and its hold.
    float BlindWait();
    float BlindHold();

private:
    float Uniform(float a, float b);
    float Normal(float mean, float spread);

    Skill skill_;
    SkillLimits limits_;
    std::mt19937_64 rng_;
};

}  // namespace game
