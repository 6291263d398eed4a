#pragma once
// LevelActors: the characters' calls into the level's optional actors, the cannon
// and the boss, in one place. Each call tests the actor's slot and does nothing
// in a level without it.

#include "game/core/constant.h"

namespace platform {
class SceneObject;
}

namespace game {

struct LevelActors {
    static bool HasCannon();
    static bool CannonDestroyed();
    static platform::SceneObject* CannonObject();
    static void ToggleCannon(bool freeze);
    static void DestroyCannon(ForceDirection direction, float power);
    static float CannonForce();
    static bool HasBoss();
    static platform::SceneObject* BossObject();
    static void MoveBoss();
    // The boss's bar off: the lose view shows the fall, not the fight.
    static void HideBossBar();
};

}  // namespace game
