#pragma once
// The single-instance slots through which managers and unique level actors are
// reached. A slot is a generational Ref, so it reads empty as soon as its object
// is destroyed, also by a scene unload: a level without a cannon finds its
// cannon slot empty even when the previous level had one.
//
//   KeptInstance: the first instance wins and lives for the whole run; a later
//     copy switches its own object off and destroys it (with its children).
//   SceneInstance: each level scene brings its own; the newest one wins.
//
// Both are filled at creation (OnCreate); others may use them from their own
// first frame on.

#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace game {

template <class T>
class KeptInstance {
public:
    T* Get() const { return ref_.Get(); }

    // True when `self` now holds the slot (its object then survives scene loads).
    // False when a live instance already holds it: `self`'s object is deactivated at
    // once, so none of its components runs again, and destroyed at the end of the frame.
    bool Claim(T& self) {
        platform::SceneObject& obj = self.Object();
        if (T* first = ref_.Get(); first && first != &self) {
            obj.SetActive(false);
            obj.GetWorld().Destroy(&obj);
            return false;
        }
        ref_ = &self;
        obj.GetWorld().KeepAcrossScenes(&obj);
        return true;
    }

private:
    platform::Ref<T> ref_;
};

template <class T>
class SceneInstance {
public:
    T* Get() const { return ref_.Get(); }
    void Set(T& self) { ref_ = &self; }

private:
    platform::Ref<T> ref_;
};

}  // namespace game
