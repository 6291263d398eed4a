#pragma once
// AttributionInstancer: keeps the attribution service's scene object (its first
// child, inactive in the scene) alive for the whole run and makes sure only one
// is ever started. A later copy destroys itself, children and all, so its
// service never starts.

#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"

namespace game {

class AttributionInstancer : public platform::Component {
public:
    static inline KeptInstance<AttributionInstancer> instance;

    void OnCreate() override;
};

}  // namespace game
