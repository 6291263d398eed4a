/*
 * Picks the winning virtual camera each frame, advances it and writes its pose to the scene's main
 * camera. Present runs Place, which reads both kinds of camera afresh from the world's lists,
 * while live_, the last winner, carries over to decide when to cut.
 */
#include "platform/camera/camera_rig.h"

#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/scene/scene_object.h"

namespace platform {

CameraRig::CameraRig(Engine& engine) : engine_(engine) { engine.GetWorld().SetService<CameraRig>(this); }

Camera* CameraRig::Main() const {
    // From the world's live list of cameras: a frame never walks the scene for them.
    engine_.GetWorld().FindAll(cameras_);
    for (Camera* c : cameras_) {
        if (c->Object().tag == "MainCamera") return c;
    }
    return cameras_.empty() ? nullptr : cameras_.front();
}

void CameraRig::Place() {
    World& w = engine_.GetWorld();
    Camera* camera = Main();
    if (!camera) return;
    if (const Input* in = w.Service<Input>()) camera->SetPixelSize(in->ScreenSize());

    VirtualCamera* best = nullptr;
    w.FindAll(virtualCameras_);
    for (VirtualCamera* v : virtualCameras_) {
        // Priorities 10 and 10 with stamps 3 and 7 pick stamp 7, whatever order the list is in.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->EnabledStamp() > best->EnabledStamp())) {
            best = v;
        }
    }
    if (!best) {
        // With the last winner forgotten, the next one cuts in even if it is the same camera.
        live_ = nullptr;
        return;
    }
    // A change of live camera is a cut.
    if (live_.Get() != best) best->Snap();
    live_ = best;

    const GameTime& t = w.Time();
    const float dt = best->ignoreTimeScale ? t.UnscaledDeltaTime() : t.DeltaTime();
    const double clock = best->ignoreTimeScale ? t.UnscaledTimeSeconds() : t.TimeSeconds();
    const CameraPose pose = best->Advance(dt);
    SceneObject& home = best->Object();
    if (&home != &camera->Object()) home.SetPositionAndRotation(pose.position, pose.rotation);
    // The noise is multiplied on the right, so it turns about the camera's own axes.
    camera->Object().SetPositionAndRotation(pose.position, pose.rotation * best->NoiseAt(clock));
}

void CameraRig::Present() { Place(); }

}  // namespace platform
