#pragma once
// Character: what every walking figure of a level shares — the player and each
// member of the crowd. It keeps the status and the animation parameters each
// status drives, the path of waypoints (world positions read from the children of
// the "waypoints" object), the speeds, the ragdoll puppet, the material and the
// dead colour, and what happens at the end of the path: standing still, taking
// over the cannon, or — for an escaping enemy — climbing into the truck or
// wrecking the cannon.
//
// Units: world units (metres) and seconds; rotationSpeed is a fraction of the
// remaining turn closed per second (see LookWaypoint). The figure owns its path;
// everything else is named through Refs set in the scene.

#include <memory>
#include <vector>

#include "game/core/constant.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {
class Animator;
class Material;
class Puppet;
class Renderer;
class SceneObject;
}  // namespace platform

namespace game {

class Character : public platform::Component {
public:
    // --- Scene values and state, in the order the figure's behaviour reads them
    platform::Ref<platform::Puppet> pupet;  // disabled before the first frame, enabled at death
    CharacterStatus characterStatus = CharacterStatus::Idle;
    platform::Ref<platform::SceneObject> myTransform;  // the figure's own object
    platform::Ref<platform::Animator> animator;        // on the model, a child object
    bool Play = false;                                 // acts only while set
    float moveSpeed = 3;                               // units per second
    float defaultSpeed = 3;                            // recorded from moveSpeed before the first frame
    float rotationSpeed = 5;                           // turn factor per second
    platform::Quat rotationQuaternion{1, 0, 0, 0};     // target of the last turn
    platform::Vec3 tempDirection{0};                   // flat direction of the last turn
    std::vector<platform::Vec3> waypoints;             // the path, world positions
    platform::Vec3 targetPoint{0};                     // the waypoint (or extraction point) walked to
    int waypointIndex = 0;
    float defaultYPos = 0;                       // ground height, recorded before the first frame
    float hp = 1;                                // hit points (enemies)
    platform::Ref<platform::Renderer> renderer;  // the model's figure renderer
    platform::Color deadColor{0.25f, 0.25f, 0.28f, 1};
    std::shared_ptr<platform::Material> myMaterial;  // the renderer's own instance
    bool dead = false;                               // the player's death guard
    bool endZone = false;                            // heading for the truck or the cannon
    platform::Ref<platform::SceneObject> extractionPoint;
    float endZoneSpeed = 2;  // toward the truck or the cannon: an enemy's, from its kind at start

    static constexpr float HOP_HEIGHT = 1.4f;   // units a Jump2 hop rises
    static constexpr float HOP_SECONDS = 0.3f;  // one leg of the hop, scaled time
    static constexpr float CANNON_WRECK_POWER = 700;  // an escaping enemy's wreck of the cannon
    static constexpr float DOOMED_PLAYER_SECONDS = 3.0f;  // real seconds from that wreck to the player's fall

    static void Describe(platform::FieldTable<Character>& t);

    // One step along the path, and the figure's input (nothing for enemies).
    virtual void Movement() = 0;
    virtual void HandleInput() = 0;

    void SetWaypoints(platform::SceneObject& parent, int startIndex);
    void StartPlaying();
    void ChangeCharacterstatus(CharacterStatus s);
    void ReachPoint();
    void ReachEnd();
    // Root motion ← toggle, then after `delay` seconds of scaled time ← !toggle.
    platform::Routine DelayToggleRootMotion(bool toggle, float delay);
    void LookWaypoint();
    bool AnimatorIsPlaying() const;

protected:
    // Eased turn of myTransform toward a flat direction to `target` (LookWaypoint and
    // the enemies' turn toward the extraction point).
    void TurnToward(const platform::Vec3& target);
    void SetRootMotion(bool on);
    // The model: the animator's object (null when the animator is missing).
    platform::SceneObject* Model() const;

    // A figure that reaches a waypoint stands for one 60 fps frame of real time before
    // it runs on, whatever the frame rate: the game was tuned with the frame that sees
    // the arrival spent on it. Movement runs for RunTimeLeft() real seconds, calls
    // StopAtWaypoint after each ReachPoint and moves RunSeconds(left) of scaled time.
    float RunTimeLeft();
    float StopAtWaypoint(float realLeft);
    float RunSeconds(float realLeft) const;

private:
    float StandOut(float realLeft);  // real seconds left once the pending stop is stood out of them
    float _waypointStop = 0;  // real seconds still to stand at the waypoint just reached
};

}  // namespace game
