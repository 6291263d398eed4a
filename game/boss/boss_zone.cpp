/*
 * A hit on the zone sends the boss running and puts the player to Idle; either step is skipped
 * when its instance is absent.
 */
#include "game/boss/boss_zone.h"

#include "game/boss/boss.h"
#include "game/characters/player_controller.h"

namespace game {

void BossZone::Describe(platform::FieldTable<BossZone>&) {}
BLASTLINE_COMPONENT(BossZone);

void BossZone::Damage(platform::SceneObject& /*t*/) {
    if (auto* boss = Boss::Instance()) boss->Move();
    if (auto* player = PlayerController::Instance()) player->ChangeCharacterstatus(CharacterStatus::Idle);
}

}  // namespace game
