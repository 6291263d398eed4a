#pragma once
// EnemyController: one member of the crowd. Once started it runs straight ahead the
// way it was placed, hops once over each block, turns for the truck (or the cannon)
// inside its trigger and runs there at its kind's speed for it, loses one
// point per accepted hit (and ignores hits for 1 s after each), flashes white, and
// after its last hit falls as a ragdoll, pays its coins and leaves the crowd.

#include <memory>

#include "game/characters/character.h"
#include "game/characters/enemy_data.h"
#include "platform/physics/body.h"

namespace game {

class EnemyController : public Character, public IDamageable {
public:
    int pointAmount = 0;
    bool hit = false;
    std::shared_ptr<const EnemyData> enemyData;
    platform::Ref<platform::SceneObject> helmet;  // may be empty

    static constexpr float HIT_RECOVERY_SECONDS = 1.0f;
    static constexpr float END_ZONE_ARRIVAL = 8.5f;
    static constexpr float CANNON_ARRIVAL = 4.0f;
    static constexpr float WAYPOINT_ARRIVAL = 0.2f;
    static constexpr float FLASH_SECONDS = 0.1f;
    static constexpr float CORPSE_SECONDS = 5.0f;
    static constexpr float HELMET_MASS = 25.0f;

    static void Describe(platform::FieldTable<EnemyController>& t);

    void OnStart() override;
    void OnFrame() override;
    void OnTriggerBegin(platform::ContactVolume& other) override;
    void OnCollisionBegin(const platform::Collision& collision) override;

    void Damage(platform::SceneObject& t) override;
    void Die();
    void Dance();
    void Movement() override;
    bool Runs() const;  // the status in which the figure runs on each frame
    void LookExtractionZone();
    void HandleInput() override {}
    void ActivePupet();
    void SetMateiral(std::shared_ptr<const platform::Material> material);

private:
    platform::Routine TakeDamageDelay();
    // The helmet's body, made when the enemy starts and put on the helmet when it falls.
    std::unique_ptr<platform::Body> helmetBody_;
    static std::unique_ptr<platform::Body> MakeHelmetBody();
    void HeadOut(platform::SceneObject* target);
};

}  // namespace game
