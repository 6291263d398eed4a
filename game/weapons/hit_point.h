#pragma once
// HitPoint: marks a scene object; no data, no behaviour.

#include "platform/scene/fields.h"

namespace game {

class HitPoint : public platform::Component {
public:
    static void Describe(platform::FieldTable<HitPoint>&) {}
};

}  // namespace game
