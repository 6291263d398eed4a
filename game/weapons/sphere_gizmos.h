#pragma once
// SphereGizmos: a level designer's marker, a solid red sphere of radius `range`
// drawn only in the physics debug view (F3). It shows a red sphere mesh (a child
// it makes for itself) while the debug view is on; it has no effect on the game.

#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace platform {
class MeshRenderer;
}

namespace game {

class SphereGizmos : public platform::Component {
public:
    float range = 1;  // world units

    static void Describe(platform::FieldTable<SphereGizmos>& t);
    void OnCreate() override;
    void OnFrame() override;
    bool Shown() const;

private:
    platform::Ref<platform::SceneObject> _sphere;
};

}  // namespace game
