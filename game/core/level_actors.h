#pragma once
// LevelActors: the level's optional actors, its cannon and its boss, as the figures
// see them. The figures stand below the weapons and the boss in the game's order,
// yet they ask whether the level has a cannon or a boss, where the cannon stands
// and whether it is wrecked: the two actors' Instance slots are kept here, at the
// bottom, and Cannon::Instance() and Boss::Instance() read these same slots. A
// slot is a SceneInstance: the newest actor wins, a destroyed one reads empty, so
// a level without a cannon finds none. What the figures make the actors do goes up
// as events (game_events.h), never as a call.

#include "game/core/instance_slot.h"
#include "platform/scene/component.h"

namespace game {

// What a cannon is to the figures: a seat at the end of the path, wrecked for good
// by the boss's blow or an escaping enemy. Cannon (game/weapons/cannon.h) is one.
class CannonSeat : public platform::Component {
public:
    virtual bool Wrecked() const = 0;
};

struct LevelActors {
    static CannonSeat* Cannon() { return cannon_.Get(); }
    static platform::Component* Boss() { return boss_.Get(); }
    // From the actor's own OnCreate, as it publishes itself.
    static void SeatCannon(CannonSeat& cannon) { cannon_.Set(cannon); }
    static void SeatBoss(platform::Component& boss) { boss_.Set(boss); }

    static bool HasCannon() { return Cannon() != nullptr; }
    static bool CannonDestroyed() {
        const CannonSeat* c = Cannon();
        return c && c->Wrecked();
    }
    static platform::SceneObject* CannonObject() {
        CannonSeat* c = Cannon();
        return c ? &c->Object() : nullptr;
    }
    static bool HasBoss() { return Boss() != nullptr; }

private:
    static inline SceneInstance<CannonSeat> cannon_;
    static inline SceneInstance<platform::Component> boss_;
};

}  // namespace game
