#pragma once
// WallContainer: dresses a group of wall variants once, at creation: every active
// renderer below it has its materials named with "Red2" replaced by newMaterial,
// and one of its children but the last, drawn at random, is shown while the
// others but the last are hidden. The last child keeps what the scene gave it.

#include <memory>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace platform {
class Material;
}

namespace game {

class WallContainer : public platform::Component {
public:
    std::shared_ptr<const platform::Material> newMaterial;

    static constexpr const char* REPLACED_NAME = "Red2";

    static void Describe(platform::FieldTable<WallContainer>& t);
    void OnCreate() override;

private:
    bool ActiveBelowContainer(const platform::SceneObject& o) const;
};

}  // namespace game
