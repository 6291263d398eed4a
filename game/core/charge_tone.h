#pragma once
// ChargeTone: the rising tone of a throw being charged, for the player and the
// cannon. While the charge is held the tone loops on a source of its own (a child
// object it makes on first use, so the footsteps and the throw keep theirs), its
// pitch following the force from the uncharged throw (PITCH_LOW) to the full charge
// (PITCH_HIGH); it stops at the release, or when the charger stops reading input.
// The pitch reads the force, never a count of frames, so a hold of the same
// length sounds the same at any frame rate.

#include "platform/scene/handle.h"

namespace platform {
class AudioSource;
class Component;
}  // namespace platform

namespace game {

class ChargeTone {
public:
    static constexpr float PITCH_LOW = 0.8f;
    static constexpr float PITCH_HIGH = 2.0f;

    // Makes the tone's source under `owner` now (its start), so a charge allocates nothing.
    void Prepare(platform::Component& owner) { Source(owner); }
    // Once a frame of the charger `owner`: while `charging`, the tone sounds at the
    // pitch of `force` between `from` (uncharged) and `to` (full); otherwise it stops.
    void Follow(platform::Component& owner, bool charging, float force, float from, float to);
    void Stop();

    // The pitch of `force` on the way from `from` to `to` (held at the ends).
    static float PitchFor(float force, float from, float to);

private:
    platform::AudioSource* Source(platform::Component& owner);
    platform::Ref<platform::AudioSource> source_;
    bool playing_ = false;
    bool silent_ = false;  // the level's sound table has no tone
};

}  // namespace game
