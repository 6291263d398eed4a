#pragma once
// EndZone: the extraction truck's controller. Escaping enemies run to
// extractionPoint; each arrival plays the truck's "scale", and when every enemy
// not killed is in the truck it plays "extraction" and the level restarts behind a
// fade 1.2 s later; the escape is reported to analytics as the level's fail, as a
// death is. The truck is also checked when an enemy is killed, so a level
// whose last runners are shot after some escaped still ends.
// ExtractionZone and DeadZone are damageable markers whose Damage does nothing.

#include "game/core/constant.h"
#include "game/core/instance_slot.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace platform {
class Animator;
}

namespace game {

class EndZone : public platform::Component {
public:
    platform::Ref<platform::SceneObject> extractionPoint;
    platform::Ref<platform::SceneObject> truck;
    platform::Ref<platform::Animator> truckAnimator;  // taken from truck at creation
    int enemyInTruck = 0;

    static constexpr float RESTART_DELAY = 1.2f;  // scaled seconds from the full truck to the fade

    static EndZone* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<EndZone>& t);

    void OnCreate() override;

    void CharacterArrived();
    // The crowd's registry lost a killed enemy: the truck may be full now.
    void EnemyRemoved();
    platform::SceneObject* GetExtractionPoint() const { return extractionPoint.Get(); }
    bool Extracted() const { return _extracted; }

private:
    void AnimateTruckScale();
    bool CheckTruckFull() const;
    void Extract();

    bool _extracted = false;
    static inline SceneInstance<EndZone> instance_;
};

class ExtractionZone : public platform::Component, public IDamageable {
public:
    void Damage(platform::SceneObject& /*t*/) override {}
};

class DeadZone : public platform::Component, public IDamageable {
public:
    void Damage(platform::SceneObject& /*t*/) override {}
};

}  // namespace game
