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

void WallContainer::OnCreate() {
    // Active renderers only: a variant hidden in the scene keeps its materials.
    std::vector<platform::Renderer*> renderers;
    Object().GetComponentsInChildren(renderers, false);
    for (platform::Renderer* r : renderers) {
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
