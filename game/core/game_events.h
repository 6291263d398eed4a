#pragma once
// The game's events: what gameplay tells the layers above it. The game's folders
// stand in an order (core, characters, weapons, boss, presentation, shop, tools)
// and code includes only its own folder and those below it; what must go up — an
// enemy fell, the level was won, a burst landed — is told as an event, and the
// code above listens. The figures never call the camera, the interface or the
// juice: they tell, and whoever listens answers.
//
// Each event names who hears it, in the order they hear it: its `By` lists one
// place per listener, and Tell calls them in that order, whatever the order the
// program was linked in. A listener takes its place once, from its own file:
//
//     BLASTLINE_HEARS(EnemyDied, Juice, [](const EnemyDied& e) { ... });
//
// A place with no listener is passed over; a place taken twice stops the program
// at start-up, naming the event and the place. Listeners are plain functions that
// find their component through its Instance slot, as a direct call did, so a level
// without a camera or an interface simply has nobody at that place.
//
// Telling is a loop over a handful of function pointers: no allocation, no lookup.
// Events are told on the main thread, inside the engine's callbacks, and a listener
// may tell further events (each runs to its end before the teller goes on).

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "game/core/constant.h"
#include "platform/scene/math.h"

namespace platform {
class SceneObject;
class World;
}  // namespace platform

namespace game {

// ---------------------------------------------------------------- the level's course

// 0.25 s of scaled time after Play (Gamemanager::StartGame): the player, then every
// enemy under "-----Enemys-----", starts to run.
struct LevelStarted {
    static constexpr const char* NAME = "LevelStarted";
    enum class By { Player, Crowd, Count };
    platform::World& world;
};

// The level is won (Gamemanager::WinGame: the player's stop after the last enemy or
// a chest, or the boss's death): the cannon freezes, the win sound plays, the player
// dances among confetti, the interface pays the completion reward, the win lands
// (haptics) and the camera turns to the win view.
struct LevelWon {
    static constexpr const char* NAME = "LevelWon";
    enum class By { Cannon, Sound, Player, Interface, Juice, Camera, Count };
    platform::World& world;
};

// The level is lost. The player fell (a dead zone, a wall, the doomed cannon) or
// was struck down by the boss: the death lands, the pause button goes, the lose
// view frames the fallen body, the boss's bar goes, the fade waits and starts the
// level again (or the next, after a bonus level) with the lose banner. The crowd
// escaped in the truck: the fade waits and starts it again, with the banner. The
// level ran out of time: the fade starts it again at once.
struct LevelLost {
    static constexpr const char* NAME = "LevelLost";
    enum class By { Juice, Interface, Camera, Boss, Fade, Count };
    enum class Cause { PlayerFell, PlayerStruck, CrowdEscaped, TimeRanOut };
    platform::World& world;
    Cause cause;
    platform::SceneObject* fallen = nullptr;  // the player's body as it fell (PlayerFell, PlayerStruck)

    bool PlayerDied() const { return cause == Cause::PlayerFell || cause == Cause::PlayerStruck; }
};

// An escaping enemy reached the cannon (Character::ReachEnd). When the cannon was
// still whole and manned, the player is doomed (it falls 3 real seconds later): the
// view turns to the wreck and the boss's bar goes. Either way the cannon is
// wrecked, last.
struct CannonOverrun {
    static constexpr const char* NAME = "CannonOverrun";
    enum class By { Camera, Boss, Cannon, Count };
    platform::World& world;
    bool doomed;  // the cannon stood until this enemy came, with the player at it
};

// A figure's status changed (Character::ChangeCharacterstatus), after its own
// animation answered. At Charge — the player took over the cannon at the end of
// the path — the cannon thaws, the boss sets off and the camera turns to the boss.
struct CharacterStatusChanged {
    static constexpr const char* NAME = "CharacterStatusChanged";
    enum class By { Cannon, Boss, Camera, Count };
    platform::SceneObject& figure;
    CharacterStatus status;
};

// ---------------------------------------------------------------- coins and hits

// Coins were earned at `at` (a killed enemy, a coin, a chest): they pop up there
// (joined with the popups of the same frame close by, unless `join` is off) and
// join the level's total.
struct CoinsEarned {
    static constexpr const char* NAME = "CoinsEarned";
    enum class By { Popups, Interface, Count };
    platform::World& world;
    platform::Vec3 at;
    int amount;
    bool join = true;
};

// An enemy fell, after it left the crowd: the kill lands (three within a moment
// make a multi-kill).
struct EnemyDied {
    static constexpr const char* NAME = "EnemyDied";
    enum class By { Juice, Count };
    platform::World& world;
    platform::SceneObject& enemy;
};

// Something struck at `at`: an explosive burst, a hit on the boss, the boss's
// sword blow. The screen shakes by its weight (a boss hit also pauses and buzzes).
struct Impact {
    static constexpr const char* NAME = "Impact";
    enum class By { Juice, Count };
    enum class Kind { Burst, BossHit, BossBlow };
    platform::World& world;
    Kind kind;
    platform::Vec3 at;
};

// A throw left the hand or the cannon (its ball at `at`): counted and felt; a
// cannon shot also kicks the screen.
struct Thrown {
    static constexpr const char* NAME = "Thrown";
    enum class By { Juice, Count };
    platform::World& world;
    platform::Vec3 at;
    bool byCannon;
};

// A charge's rising tone started (counted for the report).
struct ChargeToneStarted {
    static constexpr const char* NAME = "ChargeToneStarted";
    enum class By { Juice, Count };
    platform::World& world;
};

// ---------------------------------------------------------------- the interface

// The interface is asked for a status: Win when the win's wait is over, Hide at
// the boss's blow.
struct ScreenAsked {
    static constexpr const char* NAME = "ScreenAsked";
    enum class By { Interface, Count };
    GameStatus status;
};

// A tutorial trigger asks for its prompt for `seconds` (the game slows meanwhile).
struct PromptAsked {
    static constexpr const char* NAME = "PromptAsked";
    enum class By { Interface, Count };
    const std::string& text;
    float seconds;
};

// Each frame a held finger aims the player's throw: a tutorial prompt that is up closes.
struct AimHeld {
    static constexpr const char* NAME = "AimHeld";
    enum class By { Interface, Count };
};

// The application quits (Gamemanager, before it saves the level): the coin total is saved.
struct Quitting {
    static constexpr const char* NAME = "Quitting";
    enum class By { Interface, Count };
};

// --report json is being written (GameReport, after its own lines): the shop and
// the interface add theirs.
struct Reporting {
    static constexpr const char* NAME = "Reporting";
    enum class By { Shop, Interface, Count };
    platform::World& world;
    nlohmann::json& report;
};

// ---------------------------------------------------------------- telling

template <class E>
class Heard {
public:
    using Listener = void (*)(const E&);
    static constexpr size_t PLACES = static_cast<size_t>(E::By::Count);

    // Gives `place` to `listener`; false (and the first kept) when it is taken already.
    static bool Listen(typename E::By place, Listener listener) {
        Listener& at = listeners_[static_cast<size_t>(place)];
        if (at && at != listener) return false;
        at = listener;
        return true;
    }
    static bool Taken(typename E::By place) { return listeners_[static_cast<size_t>(place)] != nullptr; }

    static void Tell(const E& event) {
        for (Listener listener : listeners_) {
            if (listener) listener(event);
        }
    }

private:
    static inline std::array<Listener, PLACES> listeners_{};
};

// Tells every listener of `event`, in the order of its places.
template <class E>
void Tell(const E& event) {
    Heard<E>::Tell(event);
}

// Stops the program: two listeners for one place (a fault of the program, found at start-up).
[[noreturn]] void PlaceTakenTwice(const char* event, const char* place);

}  // namespace game

#define BLASTLINE_HEARS_JOIN2(a, b) a##b
#define BLASTLINE_HEARS_JOIN(a, b) BLASTLINE_HEARS_JOIN2(a, b)
// Takes `Place` of `Event` for `listener` (a function of const Event&), at start-up.
#define BLASTLINE_HEARS(Event, Place, listener)                                                       \
    [[maybe_unused]] static const bool BLASTLINE_HEARS_JOIN(blastline_hears_, __COUNTER__) =           \
        ::game::Heard<Event>::Listen(Event::By::Place, listener) || (::game::PlaceTakenTwice(Event::NAME, #Place), false)
