#include "game/weapons/wall_container.h"

#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"

namespace game {

void WallContainer::Describe(platform::FieldTable<WallContainer>& t) {
    t.Field("newMaterial", &WallContainer::newMaterial);
}
BLASTLINE_COMPONENT(WallContainer);

// The object and every parent up to the container are switched on.
bool WallContainer::ActiveBelowContainer(const platform::SceneObject& o) const {
    for (const platform::SceneObject* p = &o; p; p = p->Parent()) {
        if (!p->ActiveSelf()) return false;
        if (p == &Object()) return true;
    }
    return false;
}

void WallContainer::OnCreate() {
    // Active renderers only: a variant hidden in the scene keeps its materials. At
    // creation the children are not yet live, so activity is read from the flags.
    std::vector<platform::Renderer*> renderers;
    Object().GetComponentsInChildren(renderers, true);
    for (platform::Renderer* r : renderers) {
        if (!ActiveBelowContainer(r->Object())) continue;
        std::vector<std::shared_ptr<const platform::Material>> list;
        bool changed = false;
        for (const auto& m : r->Materials()) {
            if (newMaterial && m && m->name.find(REPLACED_NAME) != std::string::npos) {
                list.push_back(newMaterial);
                changed = true;
            } else {
                list.push_back(m);
            }
        }
        if (changed) r->SetMaterials(list);
    }
    const int n = Object().ChildCount();
    if (n == 0) return;
    platform::Random* rng = GetWorld().Service<platform::Random>();
    const int k = rng ? rng->Range(0, n - 1) : 0;
    Object().Child(k)->SetActive(true);
    for (int i = 0; i <= n - 2; ++i) {
        if (i != k) Object().Child(i)->SetActive(false);
    }
}

}  // namespace game
