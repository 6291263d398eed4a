#include "game/presentation/camera_controller.h"

#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tweens.h"

namespace game {

using platform::Vec3;
using platform::VirtualCamera;
namespace tween = platform::tween;

void CameraController::Describe(platform::FieldTable<CameraController>& t) {
    t.Field("gameplayView", &CameraController::gameplayView)
        .Field("fireView", &CameraController::fireView)
        .Field("playerDeadView", &CameraController::playerDeadView)
        .Field("bossView", &CameraController::bossView)
        .Field("bossTrackedView", &CameraController::bossTrackedView)
        .Field("winView", &CameraController::winView)
        .Field("winTrackedView", &CameraController::winTrackedView)
        .Field("enemyHitCanonView", &CameraController::enemyHitCanonView)
        .Field("enemyHitCanonTrackedView", &CameraController::enemyHitCanonTrackedView);
}
BLASTLINE_COMPONENT(CameraController);

void CameraController::OnCreate() { instance_.Set(*this); }

void CameraController::OnStart() {
    virtualCamera = GetComponent<VirtualCamera>();
    if (!virtualCamera) platform::Log::Error("CameraController: " + Object().name + " has no VirtualCamera");
}

void CameraController::ChangeViewAngle(ViewAngle newViewAngle, float changeSpeed) {
    if (!virtualCamera) virtualCamera = GetComponent<VirtualCamera>();  // asked for before our first frame
    switch (newViewAngle) {
        case ViewAngle::MainMenu:
            break;
        case ViewAngle::Gameplay:
            TweenFollow(gameplayView, changeSpeed);
            break;
        case ViewAngle::Fire:
            TweenFollow(fireView, changeSpeed);
            break;
        case ViewAngle::Boss:
            TweenFollow(bossView, changeSpeed);
            TweenTracked(bossTrackedView, changeSpeed);
            break;
        case ViewAngle::Win:
            TweenFollow(winView, changeSpeed);
            TweenTracked(winTrackedView, changeSpeed);
            break;
        case ViewAngle::Lose:
            TweenFollow(playerDeadView, changeSpeed);
            TweenTracked(Vec3(0, 0, 0), changeSpeed);
            break;
        case ViewAngle::EnemyHitCanon:
            GlideTargetToCannon();
            TweenFollow(enemyHitCanonView, changeSpeed);
            TweenTracked(enemyHitCanonTrackedView, changeSpeed);
            break;
    }
}

void CameraController::ChangeTarget(platform::SceneObject* newTarget) {
    if (VirtualCamera* cam = virtualCamera.Get()) {
        cam->SetFollow(newTarget);
        cam->SetLookAt(newTarget);
    }
}

void CameraController::TweenFollow(const Vec3& to, float seconds) {
    if (!virtualCamera) return;
    platform::Ref<VirtualCamera> cam = virtualCamera;
    tween::Value(
        *this, [cam] { return cam ? cam->FollowOffset() : Vec3(0, 0, 0); },
        [cam](const Vec3& v) {
            if (VirtualCamera* c = cam.Get()) c->SetFollowOffset(v);
        },
        to, seconds)
        .SetEase(platform::Ease::Linear)
        .SetUpdate(true);
}

void CameraController::TweenTracked(const Vec3& to, float seconds) {
    if (!virtualCamera) return;
    platform::Ref<VirtualCamera> cam = virtualCamera;
    tween::Value(
        *this, [cam] { return cam ? cam->TrackedObjectOffset() : Vec3(0, 0, 0); },
        [cam](const Vec3& v) {
            if (VirtualCamera* c = cam.Get()) c->SetTrackedObjectOffset(v);
        },
        to, seconds)
        .SetEase(platform::Ease::Linear)
        .SetUpdate(true);
}

void CameraController::GlideTargetToCannon() {
    VirtualCamera* cam = virtualCamera.Get();
    if (!cam) return;
    // The new target starts where the camera's follow target is (or the camera's own object, without one).
    const platform::SceneObject* from = cam->Follow();
    const Vec3 start = from ? from->Position() : Object().Position();
    platform::SceneObject* target = GetWorld().CreateObject("CameraTarget");
    target->SetPosition(start);
    ChangeTarget(target);
    // It lasts until the scene ends. Without a cannon it stays where it began.
    if (const platform::SceneObject* cannon = GetWorld().FindObjectWithTag(Constant::CANNON)) {
        tween::Move(*target, cannon->Position(), TARGET_GLIDE_SECONDS).SetUpdate(true);
    }
}

}  // namespace game
