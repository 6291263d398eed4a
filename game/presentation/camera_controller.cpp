#include "game/presentation/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "game/boss/boss.h"
#include "game/core/game_events.h"
#include "game/core/level_actors.h"
#include "platform/camera/camera_rig.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tweens.h"

namespace game {

using platform::Vec3;
using platform::VirtualCamera;
namespace tween = platform::tween;

namespace {

// Keeps the lose view on a fallen body and what hit it, however far the blow throws the body: the
// look-at object stays halfway between the two, and the follow object (this component's, which the
// view's offset is added to) backs away from it along the view line as far as the pair needs to fit
// across the screen. Either of the pair gone, it keeps to the other.
class FallTarget : public platform::Component {
public:
    static constexpr float MARGIN = 2.5f;       // world units kept clear on each side of the pair
    static constexpr float CAUSE_HEIGHT = 1.0f;  // what hit the body is framed by its middle, not its feet

    platform::Ref<platform::SceneObject> fallen;
    platform::Ref<platform::SceneObject> cause;
    platform::Ref<platform::SceneObject> lookAt;
    platform::Ref<VirtualCamera> camera;

    void OnFrame() override { Place(); }
    void Place() {
        const platform::SceneObject* a = fallen.Get();
        const platform::SceneObject* b = cause.Get();
        platform::SceneObject* look = lookAt.Get();
        const VirtualCamera* cam = camera.Get();
        if (!(a || b) || !look || !cam) return;
        const Vec3 pa = (a ? a : b)->Position();
        const Vec3 pb = b ? b->Position() + Vec3(0, CAUSE_HEIGHT, 0) : pa;
        const Vec3 middle = (pa + pb) * 0.5f;
        look->SetPosition(middle);
        // The screen's narrower half-angle; the offset's own length is how far the view stands.
        const platform::Camera* screen = nullptr;
        if (const auto* rig = GetWorld().Service<platform::CameraRig>()) screen = rig->Main();
        const float fov = screen ? screen->fieldOfView : 60.0f;
        const float aspect = screen ? std::min(screen->Aspect(), 1.0f) : 1.0f;
        const float halfTan = std::tan(glm::radians(fov) * 0.5f) * aspect;
        const Vec3 offset = cam->FollowOffset();
        const float stand = glm::length(offset);
        const float need = (glm::distance(pa, pb) * 0.5f + MARGIN) / std::max(halfTan, 0.05f);
        const float back = stand > 0.01f ? std::max(0.0f, need - stand) : 0.0f;
        Object().SetPosition(stand > 0.01f ? middle + offset * (back / stand) : middle);
    }
};

}  // namespace

void CameraController::Describe(platform::FieldTable<CameraController>& t) {
    t.Field("gameplayView", &CameraController::gameplayView)
        .Field("fireView", &CameraController::fireView)
        .Field("playerDeadView", &CameraController::playerDeadView)
        .Field("playerDeadTrackedView", &CameraController::playerDeadTrackedView)
        .Field("bossView", &CameraController::bossView)
        .Field("bossTrackedView", &CameraController::bossTrackedView)
        .Field("winView", &CameraController::winView)
        .Field("winTrackedView", &CameraController::winTrackedView)
        .Field("enemyHitCanonView", &CameraController::enemyHitCanonView)
        .Field("enemyHitCanonTrackedView", &CameraController::enemyHitCanonTrackedView);
}
BLASTLINE_COMPONENT(CameraController);

// ---------------------------------------------------------------- what the camera hears

namespace {
CameraController* TheCamera() { return CameraController::Instance(); }
}  // namespace

BLASTLINE_HEARS(LevelWon, Camera, [](const LevelWon&) {
    if (CameraController* cam = TheCamera()) cam->ChangeViewAngle(ViewAngle::Win, 1.0f);
});
// The lose view frames the fallen body and what hit it: the boss, or the cannon the crowd wrecked.
BLASTLINE_HEARS(LevelLost, Camera, [](const LevelLost& e) {
    if (!e.PlayerDied()) return;
    platform::SceneObject* cause = nullptr;
    if (e.cause == LevelLost::Cause::PlayerStruck) {
        Boss* boss = Boss::Instance();
        cause = boss ? &boss->Object() : nullptr;
    } else if (LevelActors::CannonDestroyed()) {
        cause = LevelActors::CannonObject();
    }
    if (CameraController* cam = TheCamera()) cam->FrameFall(e.fallen, cause, 0.5f);
});
// The crowd reached the manned cannon: the view shows the wreck, not the fight.
BLASTLINE_HEARS(CannonOverrun, Camera, [](const CannonOverrun& e) {
    if (CameraController* cam = TheCamera(); cam && e.doomed) cam->ChangeViewAngle(ViewAngle::EnemyHitCanon, 0.2f);
});
// The player took over the cannon: the boss's view.
BLASTLINE_HEARS(CharacterStatusChanged, Camera, [](const CharacterStatusChanged& e) {
    if (CameraController* cam = TheCamera(); cam && e.status == CharacterStatus::Charge) {
        cam->ChangeViewAngle(ViewAngle::Boss, 0.2f);
    }
});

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
            TweenTracked(playerDeadTrackedView, changeSpeed);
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

void CameraController::FrameFall(platform::SceneObject* fallen, platform::SceneObject* cause, float changeSpeed) {
    if (!virtualCamera) virtualCamera = GetComponent<VirtualCamera>();
    if (fallen || cause) {
        platform::SceneObject* follow = GetWorld().CreateObject("CameraTarget");
        platform::SceneObject* look = GetWorld().CreateObject("CameraLookAt");
        auto* frame = follow->AddComponent<FallTarget>();
        frame->fallen = fallen;
        frame->cause = cause;
        frame->lookAt = look;
        frame->camera = virtualCamera;
        frame->Place();
        if (VirtualCamera* cam = virtualCamera.Get()) {
            cam->SetFollow(follow);
            cam->SetLookAt(look);
        }
    }
    ChangeViewAngle(ViewAngle::Lose, changeSpeed);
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
