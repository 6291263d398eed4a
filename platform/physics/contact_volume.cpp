/*
 * Enters box, sphere and capsule components into the physics system on enable and takes them out
 * on disable or destruction. Which body a volume belongs to is settled by the physics system and
 * may be pending for a while, so AttachedBody has it settled before answering.
 */
#include "platform/physics/contact_volume.h"

#include "platform/physics/body.h"
#include "platform/physics/physics_bullet.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace platform {

void BoxVolume::Describe(FieldTable<BoxVolume>& t) {
    t.Field("isTrigger", &BoxVolume::isTrigger).Field("centre", &BoxVolume::centre).Field("size", &BoxVolume::size, Above(0));
}
void SphereVolume::Describe(FieldTable<SphereVolume>& t) {
    t.Field("isTrigger", &SphereVolume::isTrigger)
        .Field("centre", &SphereVolume::centre)
        .Field("radius", &SphereVolume::radius, Above(0));
}
void CapsuleVolume::Describe(FieldTable<CapsuleVolume>& t) {
    t.Field("isTrigger", &CapsuleVolume::isTrigger)
        .Field("centre", &CapsuleVolume::centre)
        .Field("radius", &CapsuleVolume::radius, Above(0))
        .Field("height", &CapsuleVolume::height, AtLeast(0))
        .Field("direction", &CapsuleVolume::direction);
}
BLASTLINE_COMPONENT(BoxVolume);
BLASTLINE_COMPONENT(SphereVolume);
BLASTLINE_COMPONENT(CapsuleVolume);

ContactVolume::~ContactVolume() {
    // Covers destruction without a prior OnDisable; the physics state points back at this
    // component.
    if (physics_ && state_) physics_->Internal().RemoveVolume(*this);
}

const std::string& ContactVolume::Tag() const { return Object().tag; }
int ContactVolume::Layer() const { return Object().layer; }

Body* ContactVolume::AttachedBody() const {
    if (!state_) return nullptr;
    // A volume waiting to be attached is resolved now, so that the answer is current.
    if (state_->unresolved) physics_->Internal().Prepare(false);
    // RemoveBody leaves its volumes pending with a null body, even if one further up will take
    // them, hence the Prepare first. Null here means static.
    return state_ && state_->body ? state_->body->body : nullptr;
}

void ContactVolume::OnEnable() {
    // Without a Physics service nothing is registered, and AttachedBody returns null.
    if (Physics* p = GetWorld().Service<Physics>()) p->Internal().AddVolume(*this);
}

void ContactVolume::OnDisable() {
    if (physics_ && state_) physics_->Internal().RemoveVolume(*this);
}

}  // namespace platform
