/*
 * Counts arrivals against the crowd's registry and ends the level as lost when the two match. An
 * arrival raises the count, a kill shrinks the registry, and both then make the same comparison. A
 * match leads to Extract, which acts only once.
 */
#include "game/characters/end_zone.h"

#include "game/characters/enemy_container.h"
#include "game/core/game_events.h"
#include "game/core/gamemanager.h"
#include "game/core/level_outcomes.h"
#include "platform/animation/animator.h"
#include "platform/scene/scene_object.h"

namespace game {

void EndZone::Describe(platform::FieldTable<EndZone>& t) {
    t.Field("extractionPoint", &EndZone::extractionPoint).Field("truck", &EndZone::truck);
}
BLASTLINE_COMPONENT(EndZone);
BLASTLINE_COMPONENT(ExtractionZone);
BLASTLINE_COMPONENT(DeadZone);

void EndZone::OnCreate() {
    if (platform::SceneObject* t = truck.Get()) {
        platform::Animator* a = t->GetComponent<platform::Animator>();
        if (!a) a = t->GetComponentInChildren<platform::Animator>(true);
        truckAnimator = a;
    }
    instance_.Set(*this);
}

void EndZone::CharacterArrived() {
    AnimateTruckScale();
    ++enemyInTruck;
    if (CheckTruckFull()) Extract();
}

void EndZone::EnemyRemoved() {
    // Needs someone aboard: without that test, killing the last enemy would compare 0 with 0 and
    // count as an escape.
    if (enemyInTruck > 0 && CheckTruckFull()) Extract();
}

void EndZone::AnimateTruckScale() {
    if (platform::Animator* a = truckAnimator.Get()) a->SetTrigger(Constant::ANIMATOR_HASH_SCALE);
}

bool EndZone::CheckTruckFull() const {
    const EnemyContainer* crowd = EnemyContainer::Instance();
    // Killed enemies have left the registry: of 5, with 2 shot, the third arrival makes 3 == 3.
    // Without a container the truck is never full.
    return crowd && enemyInTruck == crowd->GetEnemyCount();
}

// The crowd has escaped: the truck drives off and the level starts again.
void EndZone::Extract() {
    if (_extracted) return;
    _extracted = true;
    RecordLevelOutcome(GetWorld(), LevelOutcomes::Outcome::Escaped);
    if (Gamemanager* gm = Gamemanager::Instance()) gm->AnalyticsLevelFail();
    if (platform::Animator* a = truckAnimator.Get()) a->SetTrigger(Constant::ANIMATOR_HASH_EXTRACTION);
    Tell(LevelLost{GetWorld(), LevelLost::Cause::CrowdEscaped});  // the fade, RESTART_DELAY later, and the banner
}

}  // namespace game
