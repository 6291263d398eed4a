/*
 * Builds a red sphere as a child object once at creation, then each frame refits it to range and
 * shows or hides it to match the physics debug view.
 */
#include "game/weapons/sphere_gizmos.h"

#include "platform/render/material.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

void SphereGizmos::Describe(platform::FieldTable<SphereGizmos>& t) {
    t.Field("range", &SphereGizmos::range, platform::AtLeast(0));
}
BLASTLINE_COMPONENT(SphereGizmos);

void SphereGizmos::OnCreate() {
    platform::SceneObject* sphere = GetWorld().CreateObject("Gizmo", &Object());
    sphere->SetLocalPosition(platform::Vec3(0));
    auto* mesh = sphere->AddComponent<platform::MeshRenderer>();
    mesh->mesh = platform::MeshShape::Sphere;
    mesh->castShadows = false;
    mesh->SetMaterial(std::make_shared<const platform::Material>("Gizmo", platform::Color{1, 0, 0, 1}));
    // Stays hidden until the first OnFrame has sized it and asked Shown, which answers false when
    // there is no render service.
    mesh->visible = false;
    _sphere = sphere;
}

bool SphereGizmos::Shown() const {
    const auto* render = GetWorld().Service<platform::Render>();
    return render && render->ShowPhysicsDebug();
}

void SphereGizmos::OnFrame() {
    platform::SceneObject* sphere = _sphere.Get();
    if (!sphere) return;
    // The unit sphere mesh has radius 0.5; undo the object's own scale so range is world units.
    const platform::Vec3 parentScale = Object().LossyScale();
    // With range 3 and an object scale of 2, s is 6 and the local scale 3, so the radius comes to
    // 0.5 × 3 × 2 = 3.
    const float s = 2 * range;
    sphere->SetLocalScale(platform::Vec3(s / parentScale.x, s / parentScale.y, s / parentScale.z));
    if (auto* mesh = sphere->GetComponent<platform::MeshRenderer>()) mesh->visible = Shown();
}

}  // namespace game
