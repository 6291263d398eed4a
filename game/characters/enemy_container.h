#pragma once
// EnemyContainer: the registry of the level's crowd, on the "-----Enemys-----"
// object whose children are the enemies. It dresses every enemy in the crowd's
// material, tells the player which enemy is nearest, makes the crowd dance when
// the player dies, and when the last enemy falls in a level without a boss starts
// the slow-motion finish: 0.25 s later time runs at 0.4 and the player wins.
// Enemies that reached the truck stay registered; killed ones leave.

#include <memory>
#include <vector>

#include "game/core/instance_slot.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace platform {
class Material;
}

namespace game {

class EnemyController;

class EnemyContainer : public platform::Component {
public:
    std::vector<platform::Ref<EnemyController>> enemyControllers;
    std::shared_ptr<const platform::Material> enemyMaterial;
    float closestDistance = 0;
    int closestEnemyIndex = 0;
    float tempDistance = 0;
    platform::Ref<platform::SceneObject> playerTransform;
    bool scaleTime = false;

    static constexpr float FINISH_DELAY = 0.25f;  // scaled seconds from the last fall
    static constexpr float FINISH_TIME_SCALE = 0.4f;

    static EnemyContainer* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<EnemyContainer>& t);

    void OnCreate() override;
    void OnStart() override;

    void RemoveEnemy(EnemyController& enemy);
    void SetClosestEnemy();
    platform::SceneObject* GetClosestEnemy() const;
    void Dance();
    int GetEnemyCount() const { return static_cast<int>(enemyControllers.size()); }

private:
    platform::Routine delayExplotion();
    static inline SceneInstance<EnemyContainer> instance_;
};

}  // namespace game
