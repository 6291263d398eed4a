#include "game/weapons/rotate_this.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace game {

void RotateThis::Describe(platform::FieldTable<RotateThis>& t) {
    t.Field("rotateSpeed", &RotateThis::rotateSpeed).Field("up", &RotateThis::up);
}
BLASTLINE_COMPONENT(RotateThis);

void RotateThis::OnFrame() {
    // About the object's own axis: a local rotation applied after the current one.
    const platform::Vec3 axis = up ? platform::VEC_UP : platform::VEC_RIGHT;
    const float radians = glm::radians(rotateSpeed * Time().DeltaTime());
    Object().SetLocalRotation(Object().LocalRotation() * glm::angleAxis(radians, axis));
}

}  // namespace game
