#include "game/presentation/popup_effect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/camera/camera_rig.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace game {

namespace tween = platform::tween;

void PopupEffect::Describe(platform::FieldTable<PopupEffect>& t) {
    t.Field("spawnOffsetPos", &PopupEffect::spawnOffsetPos).Field("endOffsetPos", &PopupEffect::endOffsetPos);
}
BLASTLINE_COMPONENT(PopupEffect);

void PopupEffect::OnCreate() {
    _textMesh = GetComponent<platform::WorldText>();
    if (!_textMesh) platform::Log::Error("PopupEffect: " + Object().name + " has no WorldText");
    _defaultColor = _textMesh ? _textMesh->GetColor() : platform::Color::White();
    _textSize = _textMesh ? _textMesh->size : 1.0f;
    _textMeshColor = _defaultColor;
    _fadeDelay = FADE_DELAY;
    _fadeSpeed = FADE_SPEED;
}

void PopupEffect::Popup(const platform::Vec3& popPosition, int amount) {
    platform::SceneObject& self = Object();
    // A popup back from the pool may still have its last use's sequence running (it fades out before
    // the sequence ends): stop it and the last snap, or they would shrink and tilt the new one.
    scaleSequence.Kill();
    _snap.Kill();
    // Swell, then shrink away; the sequence waits until the popup has snapped to full size.
    scaleSequence = tween::NewSequence(GetWorld());
    scaleSequence.Append(tween::Scale(self, SWELL_SCALE, 0.2f));
    scaleSequence.Append(tween::Scale(self, 0.0f, amount >= BIG_AMOUNT ? 0.5f : 0.2f));
    scaleSequence.Pause();

    // A whole-degree tilt to one side or the other, with even odds.
    platform::Random* rng = GetWorld().Service<platform::Random>();
    const int r = rng ? rng->Range(0, 100) : 0;
    if (r % 2 == 1) {
        _tilt = rng ? rng->Range(-40, -10) : -40;
    } else {
        _tilt = rng ? rng->Range(10, 40) : 10;
    }
    scaleSequence.Insert(0, tween::LocalRotate(self, platform::Vec3(0, 0, static_cast<float>(_tilt)),
                                               scaleSequence.Duration()));

    platform::Sequence seq = scaleSequence;
    _snap = tween::Scale(self, 1.0f, 0.001f).OnComplete([seq]() mutable { seq.Restart(); });

    if (platform::WorldText* label = _textMesh.Get()) {
        label->SetColor(_defaultColor);
        _textMeshColor = label->GetColor();
        label->SetText("x" + std::to_string(amount));
    }
    _fadeDelay = FADE_DELAY;
    _fadeSpeed = FADE_SPEED;
    self.SetPosition(popPosition + spawnOffsetPos);
    KeepScreenSize();
}

void PopupEffect::KeepScreenSize() {
    platform::WorldText* label = _textMesh.Get();
    const auto* rig = GetWorld().Service<platform::CameraRig>();
    const platform::Camera* cam = rig ? rig->Main() : nullptr;
    if (!label || !cam) return;
    // The world height that fills MAX_SCREEN_HEIGHT of the screen at the popup's depth, at the swell's peak.
    const float depth = std::max(cam->WorldToScreen(Object().Position()).z, cam->nearClipPlane);
    const float fill = 2.0f * depth * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    label->size = std::min(_textSize, MAX_SCREEN_HEIGHT * fill / SWELL_SCALE);
}

void PopupEffect::OnFrame() {
    const float dt = Time().DeltaTime();
    Object().SetPosition(Object().Position() + endOffsetPos * dt);
    KeepScreenSize();
    if (_fadeDelay > 0) {
        _fadeDelay -= dt;
        return;
    }
    _textMeshColor.a -= _fadeSpeed * dt;
    if (platform::WorldText* label = _textMesh.Get()) label->SetColor(_textMeshColor);
    if (_textMeshColor.a <= 0) {
        tween::Scale(Object(), 0.0f, 0.001f);
        Object().SetActive(false);  // back to the pool
    }
}

}  // namespace game
