#pragma once
// The game's shared words: tags, animation parameter ids, a few tuning numbers,
// the five enumerations and the damage contract. Everything here is read-only
// after start-up; the animation ids are computed once, together, the first time
// any member is used.

#include <array>
#include <string>

#include "platform/scene/fields.h"

namespace platform {
class SceneObject;
}

namespace game {

struct Constant {
    // Tags (assets/project.json lists them; the scenes put them on objects).
    static inline const std::string TAG_GROUND = "Ground";
    static inline const std::string ENEMY = "Enemy";
    static inline const std::string PLAYER = "Player";
    static inline const std::string DEADZONE = "DeadZone";
    static inline const std::string ENDZONE = "EndZone";
    static inline const std::string BLOCK = "Block";
    static inline const std::string UPGRADEWALL = "UpgradeWall";
    static inline const std::string GRENADE = "Grenade";
    static inline const std::string CANNON = "Cannon";

    // Animation parameter ids, derived from the parameter names by the animator.
    static const int ANIMATOR_HASH_IDLE;
    static const int ANIMATOR_HASH_RUNTOIDLE;
    static const int ANIMATOR_HASH_CHARGE;
    static const int ANIMATOR_HASH_MOVE;
    static const int ANIMATOR_HASH_RUN;
    static const int ANIMATOR_HASH_IMPACT;
    static const int ANIMATOR_HASH_ATTACK;
    static const int ANIMATOR_HASH_FIRE;
    static const int ANIMATOR_HASH_JUMP1;
    static const int ANIMATOR_HASH_JUMP2;
    static const int ANIMATOR_HASH_SCALE;
    static const int ANIMATOR_HASH_EXTRACTION;
    static const int ANIMATOR_HASH_DANCE;
    static const int ANIMATOR_HASH_MOVESPEED;

    // Seconds of the physics step at time scale 1: whoever slows the game sets the step to
    // the time scale times this, and whoever restores the speed sets this again.
    static constexpr float FIXED_STEP = 0.02f;
    // Extra gravity an explosive adds to itself every physics step, as a multiple of gravity.
    static constexpr float FALL_GRAVITY_MULTIPLIER = 2.5f;
    // A multiplier gate draws one of these (5 three times in seven, 10 twice, 15 and 20 once).
    static constexpr std::array<int, 7> UpgradeAmounts{5, 5, 10, 10, 5, 15, 20};
    // An opened chest's coin reward, drawn uniformly.
    static constexpr std::array<int, 9> ChestAmount{100, 150, 200, 250, 300, 350, 400, 450, 500};
};

enum class CharacterStatus : int { Idle = 0, Moving = 1, Jump1 = 2, Jump2 = 3, Firing = 4, Charge = 5, Dead = 6, Dance = 7 };
enum class GameStatus : int { Menu = 0, Playing = 1, Lose = 2, Win = 3, Shop = 4, Hide = 5 };
enum class ViewAngle : int { MainMenu = 0, Gameplay = 1, Fire = 2, Boss = 3, Win = 4, Lose = 5, EnemyHitCanon = 6 };
enum class ForceDirection : int { Right = 0, Left = 1, Up = 2, Down = 3, None = 4 };
enum class BossState : int { Idle = 0, Run = 1, Attack = 2, Impact = 3, Dead = 4 };

// Anything a blast or a touch can affect. `t` is the object delivering the hit:
// the explosive for a blast, the character itself for a touch.
class IDamageable {
public:
    virtual ~IDamageable() = default;
    virtual void Damage(platform::SceneObject& t) = 0;
};

// What an enemy hops over once (a block): true the first time `enemy` hops it.
class IHopOver {
public:
    virtual ~IHopOver() = default;
    virtual bool Hop(platform::SceneObject& enemy) = 0;
};

}  // namespace game

// Scenes may name the enumerations' members ("Gameplay") as well as give their values.
namespace platform {
template <>
struct EnumNames<game::CharacterStatus> {
    static constexpr std::array<const char*, 8> names{"Idle",   "Moving", "Jump1", "Jump2",
                                                      "Firing", "Charge", "Dead",  "Dance"};
};
template <>
struct EnumNames<game::GameStatus> {
    static constexpr std::array<const char*, 6> names{"Menu", "Playing", "Lose", "Win", "Shop", "Hide"};
};
template <>
struct EnumNames<game::ViewAngle> {
    static constexpr std::array<const char*, 7> names{"MainMenu", "Gameplay", "Fire",         "Boss",
                                                      "Win",      "Lose",     "EnemyHitCanon"};
};
template <>
struct EnumNames<game::ForceDirection> {
    static constexpr std::array<const char*, 5> names{"Right", "Left", "Up", "Down", "None"};
};
template <>
struct EnumNames<game::BossState> {
    static constexpr std::array<const char*, 5> names{"Idle", "Run", "Attack", "Impact", "Dead"};
};
}  // namespace platform
