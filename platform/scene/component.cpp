/*
 * Hands a component's clock, routines, delayed calls and enable changes to its world, reached
 * through object_, which must therefore be set first.
 */
#include "platform/scene/component.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/scene/fields.h"

namespace platform {

// Looks up the exact runtime type and keeps the answer; a miss stays null and is searched for
// again at the next call.
const TypeInfo* Component::Type() const {
    if (!type_) type_ = ComponentRegistry::FindByType(typeid(*this));
    return type_;
}

World& Component::GetWorld() const { return object_->GetWorld(); }

GameTime& Component::Time() const { return object_->GetWorld().Time(); }

void Component::SetEnabled(bool enabled) {
    // Setting the same value again must not notify the world.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    GetWorld().OnComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) { return GetWorld().StartRoutine(*this, std::move(routine)); }

void Component::StopRoutine(RoutineHandle& handle) { GetWorld().StopRoutine(handle); }

void Component::StopAllRoutines() { GetWorld().StopRoutinesOf(*this); }

void Component::CallAfterImpl(float seconds, void (Component::*method)()) {
    GetWorld().CallAfter(*this, seconds, method);
}

}  // namespace platform
