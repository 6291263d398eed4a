/*
 * Rewrites just the world x of each direct child, picking the side by whether its index is even,
 * so the children keep their own heights and depths.
 */
#include "game/weapons/fixed_distance_maker.h"

#include "platform/scene/scene_object.h"

namespace game {

void FixedDistanceMaker::Describe(platform::FieldTable<FixedDistanceMaker>&) {}
BLASTLINE_COMPONENT(FixedDistanceMaker);

void FixedDistanceMaker::OnStart() {
    const auto& children = Object().Children();
    for (size_t i = 0; i < children.size(); ++i) {
        platform::Vec3 p = children[i]->Position();
        p.x = (i % 2 == 0) ? -SIDE_OFFSET : SIDE_OFFSET;  // 1st, 3rd, ... left; 2nd, 4th, ... right
        children[i]->SetPosition(p);
    }
}

}  // namespace game
