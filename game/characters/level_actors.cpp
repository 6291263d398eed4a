/*
 * Reaches the cannon and the boss through their instance slots, looked up anew on each call so
 * that no pointer is kept between calls. With an empty slot the queries answer false, null or 0.
 */
#include "game/characters/level_actors.h"

#include "game/boss/boss.h"
#include "game/weapons/cannon.h"
#include "platform/ui/ui_slider.h"

namespace game {

bool LevelActors::HasCannon() {
    return Cannon::Instance() != nullptr;
}
// False covers both a cannon still standing and no cannon at all; HasCannon tells the two apart.
bool LevelActors::CannonDestroyed() {
    Cannon* c = Cannon::Instance();
    return c && c->destroyed;
}
platform::SceneObject* LevelActors::CannonObject() {
    Cannon* c = Cannon::Instance();
    return c ? &c->Object() : nullptr;
}
void LevelActors::ToggleCannon(bool freeze) {
    if (Cannon* c = Cannon::Instance()) c->ToggleCannon(freeze);
}
void LevelActors::DestroyCannon(ForceDirection direction, float power) {
    if (Cannon* c = Cannon::Instance()) c->DestroyCannon(direction, power);
}
float LevelActors::CannonForce() {
    Cannon* c = Cannon::Instance();
    return c ? c->fireForce : 0.0f;
}

bool LevelActors::HasBoss() {
    return Boss::Instance() != nullptr;
}
platform::SceneObject* LevelActors::BossObject() {
    Boss* b = Boss::Instance();
    return b ? &b->Object() : nullptr;
}
void LevelActors::MoveBoss() {
    if (Boss* b = Boss::Instance()) b->Move();
}
void LevelActors::HideBossBar() {
    // Either the boss or its bar may be missing; both cases end as a null bar.
    Boss* b = Boss::Instance();
    if (platform::UiSlider* bar = b ? b->healthBar.Get() : nullptr) bar->Object().SetActive(false);
}

}  // namespace game
