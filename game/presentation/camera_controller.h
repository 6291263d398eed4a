#pragma once
// CameraController: frames the action by moving the rig's virtual camera (on
// this controller's own object) between named views. A view is a follow offset
// (where the camera sits relative to its follow target, in the rig's body
// conventions) and, for some views, a tracked-object offset (the point near the
// look-at target it aims at), both in world units. A change tweens the offsets
// from where they are to the view's values over `changeSpeed` real seconds,
// linearly, whatever the time scale (the camera keeps its pace in slow motion and
// while paused). Earlier changes are not stopped.
//
//   view           follow offset       tracked offset
//   MainMenu       unchanged           unchanged     (the scene's starting rig)
//   Gameplay       gameplayView        unchanged
//   Fire           fireView            unchanged
//   Boss           bossView            bossTrackedView
//   Win            winView             winTrackedView
//   Lose           playerDeadView      playerDeadTrackedView; after FrameFall, it aims
//                                      halfway between the fallen body and what hit it, from far enough back
//   EnemyHitCanon  enemyHitCanonView   enemyHitCanonTrackedView, after handing the camera a new
//                                      empty target that glides to the cannon in 0.5 real seconds

#include "game/core/constant.h"
#include "game/core/instance_slot.h"
#include "platform/camera/virtual_camera.h"
#include "platform/scene/fields.h"

namespace game {

class CameraController : public platform::Component {
public:
    // --- Scene values: the view offsets, world units.
    platform::Vec3 gameplayView{0, 6, -9};
    platform::Vec3 fireView{0, 7, -8};
    platform::Vec3 playerDeadView{0, 4, -6};
    platform::Vec3 playerDeadTrackedView{0, 0, 0};
    platform::Vec3 bossView{0, 6, -12};
    platform::Vec3 bossTrackedView{0, 2, 6};
    platform::Vec3 winView{0, 3, 6};
    platform::Vec3 winTrackedView{0, 1, 0};
    platform::Vec3 enemyHitCanonView{0, 5, -8};
    platform::Vec3 enemyHitCanonTrackedView{0, 1, 0};

    static constexpr float TARGET_GLIDE_SECONDS = 0.5f;

    static CameraController* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<CameraController>& t);

    void OnCreate() override;
    void OnStart() override;

    void ChangeViewAngle(ViewAngle newViewAngle, float changeSpeed);
    // Makes newTarget both the follow and the look-at target.
    void ChangeTarget(platform::SceneObject* newTarget);
    // The lose view of a fall: hands the camera new empty targets that keep, every frame, both `fallen`
    // (the ragdoll's pelvis, which a blow throws about) and `cause` (what hit it: the boss, the wrecked
    // cannon; null frames the fallen body alone) in view, aiming halfway between them and backing
    // away as far as the pair needs, then changes to the Lose view.
    void FrameFall(platform::SceneObject* fallen, platform::SceneObject* cause, float changeSpeed);

    platform::VirtualCamera* Camera() const { return virtualCamera.Get(); }

private:
    void TweenFollow(const platform::Vec3& to, float seconds);
    void TweenTracked(const platform::Vec3& to, float seconds);
    void GlideTargetToCannon();

    static inline SceneInstance<CameraController> instance_;
    // The rig's virtual camera on this object; its body stage holds the follow
    // offset and its aim stage (a composer) the tracked-object offset.
    platform::Ref<platform::VirtualCamera> virtualCamera;
};

}  // namespace game
