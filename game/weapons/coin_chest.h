#pragma once
// CoinChest: a chest on the run. A hit on any chest opens every chest of the
// level (each once): the lid model gives way to the loose parts, which are blown
// up and apart, a burst (pool COIN_BURST) and a floating number (pool POPUP) show the chest's
// own random reward (one of Constant::ChestAmount), the coins are paid, and the
// player's run stops as a win (CompleteStop acts only the first time).

#include <vector>

#include "game/core/constant.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace platform {
class Body;
}

namespace game {

class CoinChest : public platform::Component, public IDamageable {
public:
    std::vector<platform::Ref<CoinChest>> coinChests;     // every active chest at creation, itself included
    platform::Ref<platform::SceneObject> mainModel;       // the closed chest
    platform::Ref<platform::SceneObject> destroyedModel;  // the opened chest with its loose parts
    bool active = false;                                  // set when the chest opens
    std::vector<platform::Ref<platform::Body>> rb;  // active bodies of destroyedModel's tree at creation

    static constexpr float OPEN_POWER = 250;  // explosion force on the loose parts, newtons
    static constexpr float OPEN_RADIUS = 2.0f;
    static constexpr float OPEN_UPWARDS = 3.0f;

    static void Describe(platform::FieldTable<CoinChest>& t);
    void OnCreate() override;
    void Damage(platform::SceneObject& t) override;
    void OpenChest();
};

}  // namespace game
