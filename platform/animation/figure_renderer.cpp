#include "platform/animation/figure_renderer.h"

#include "platform/animation/animation_system.h"
#include "platform/scene/world.h"

namespace platform {

void FigureRenderer::Describe(FieldTable<FigureRenderer>& t) {
    DescribeRenderer(t);
    t.Field("parts", &FigureRenderer::parts);
}
BLASTLINE_COMPONENT(FigureRenderer);

void FigureRenderer::OnCreate() { SyncParts(); }

void FigureRenderer::OnEnable() {
    if (auto* system = GetWorld().Service<Animation>()) system->Add(*this);
}

void FigureRenderer::OnDisable() {
    if (auto* system = GetWorld().Service<Animation>()) system->Remove(*this);
}

void FigureRenderer::SyncParts() {
    // Every frame: while the parts have the figure's own instance there is nothing to
    // do, seen in place (a copy of the pointer would count it up and down, locked).
    if (given_ && !materials.empty() && materials.front().instance == given_) return;
    // Material() makes this renderer's own instance the first time (and again after
    // SetMaterial put an asset in); the parts share exactly that instance.
    std::shared_ptr<platform::Material> m = Material();
    if (m == given_) return;
    given_ = m;
    for (auto& p : parts) {
        if (MeshRenderer* r = p.Get()) r->SetSharedMaterial(m);
    }
}

}  // namespace platform
