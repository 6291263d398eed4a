#pragma once
// FigureRenderer: a figure's one-material renderer, on the model of a rig. The rig's
// rounded parts are MeshRenderers on objects under the bones (listed in `parts`); they
// all draw with this renderer's first material instance, so a flash or the dead colour
// written to `Material()` changes the whole figure at once. `SetMaterial` puts another
// material on every part (from the next animation pass on).

#include <memory>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace platform {

class FigureRenderer final : public Renderer {
public:
    // --- Scene fields
    std::vector<Ref<MeshRenderer>> parts;  // object paths from the model: "pelvis/spine/spine.mesh"

    static void Describe(FieldTable<FigureRenderer>& t);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Hands the figure's material instance to every part if it changed (the Animation
    // system calls this after the animators; scenes and tests may call it at once).
    void SyncParts();
    // The parts are drawn by their own MeshRenderers; the figure adds nothing itself.
    void Submit(RenderQueue& /*queue*/) const override {}
    // The instance the parts draw with now (null before the first sync).
    const platform::Material* PartsMaterial() const { return given_.get(); }

private:
    std::shared_ptr<platform::Material> given_;
};

}  // namespace platform
