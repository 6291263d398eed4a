#pragma once
// WallBlocker: an obstacle for the runner. Every contact that begins with the
// player's object (by trigger or collision) makes the player hit a wall, which
// kills it unless the crowd is already gone.

#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace game {

class WallBlocker : public platform::Component {
public:
    static void Describe(platform::FieldTable<WallBlocker>& t);
    void OnTriggerBegin(platform::ContactVolume& other) override;
    void OnCollisionBegin(const platform::Collision& collision) override;
};

}  // namespace game
