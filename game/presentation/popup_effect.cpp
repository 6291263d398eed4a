#include "game/presentation/popup_effect.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/game_events.h"
#include "game/core/object_pool_manager.h"
#include "game/core/pool_ids.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_rig.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace game {

namespace tween = platform::tween;

void PopupEffect::Describe(platform::FieldTable<PopupEffect>& t) {
    t.Field("spawnOffsetPos", &PopupEffect::spawnOffsetPos)
        .Field("endOffsetPos", &PopupEffect::endOffsetPos)
        .Field("coinMark", &PopupEffect::coinMark);
}
BLASTLINE_COMPONENT(PopupEffect);

BLASTLINE_HEARS(CoinsEarned, Popups, [](const CoinsEarned& e) { PopupEffect::Show(e.world, e.at, e.amount, e.join); });

void PopupEffect::OnCreate() {
    if (live_.capacity() < LIVE_ROOM) live_.reserve(LIVE_ROOM);  // while the pool is built
    _textMesh = GetComponent<platform::WorldText>();
    if (!_textMesh) platform::Log::Error("PopupEffect: " + Object().name + " has no WorldText");
    _defaultColor = _textMesh ? _textMesh->GetColor() : platform::Color::White();
    _textSize = _textMesh ? _textMesh->size : 1.0f;
    _textMeshColor = _defaultColor;
    _fadeDelay = FADE_DELAY;
    _fadeSpeed = FADE_SPEED;
    if (platform::SceneObject* mark = coinMark.Get()) {
        _markScale = mark->LocalScale();
        std::vector<platform::Renderer*> parts;
        mark->GetComponentsInChildren(parts, true);
        for (platform::Renderer* r : parts) {
            r->Material();  // its own copy now, while the pool is built: the fade allocates nothing
            _markParts.emplace_back(r);
        }
    }
}

PopupEffect* PopupEffect::Show(platform::World& world, const platform::Vec3& at, int amount, bool join) {
    const int64_t frame = world.Time().FrameCount();
    std::vector<PopupEffect*>& live = live_;
    if (join) world.FindAll(live);
    else live.clear();
    for (PopupEffect* up : live) {
        if (up->_shownAtFrame != frame || glm::distance(up->_shownAt, at) > MERGE_RADIUS) continue;
        up->DrawTilt();  // as a popup of its own would
        up->AddAmount(amount);
        return up;
    }
    ObjectPoolManager* pool = ObjectPoolManager::Instance();
    platform::SceneObject* number = pool ? pool->GetObject(PoolId::POPUP) : nullptr;
    if (!number) return nullptr;
    number->SetActive(true);
    PopupEffect* popup = number->GetComponent<PopupEffect>();
    if (popup) popup->Popup(at, amount);
    return popup;
}

int PopupEffect::DrawTilt() {
    // A whole-degree tilt to one side or the other, with even odds.
    platform::Random* rng = GetWorld().Service<platform::Random>();
    const int r = rng ? rng->Range(0, 100) : 0;
    if (r % 2 == 1) return rng ? rng->Range(-40, -10) : -40;
    return rng ? rng->Range(10, 40) : 10;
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

    _tilt = DrawTilt();
    scaleSequence.Insert(0, tween::LocalRotate(self, platform::Vec3(0, 0, static_cast<float>(_tilt)),
                                               scaleSequence.Duration()));

    platform::Sequence seq = scaleSequence;
    _snap = tween::Scale(self, 1.0f, 0.001f).OnComplete([seq]() mutable { seq.Restart(); });

    if (platform::WorldText* label = _textMesh.Get()) {
        label->SetColor(_defaultColor);
        _textMeshColor = label->GetColor();
    }
    _amount = 0;
    AddAmount(amount);
    _fadeDelay = FADE_DELAY;
    _fadeSpeed = FADE_SPEED;
    _shownAtFrame = GetWorld().Time().FrameCount();
    _shownAt = popPosition;
    self.SetPosition(popPosition + spawnOffsetPos);
    KeepScreenSize();
}

void PopupEffect::AddAmount(int amount) {
    _amount += amount;
    if (platform::WorldText* label = _textMesh.Get()) label->SetText("x" + std::to_string(_amount));
    PlaceCoinMark();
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
    PlaceCoinMark();
}

// The coin stands left of the number, facing the camera as the number does, sized with the
// line and faded with it.
void PopupEffect::PlaceCoinMark() {
    platform::SceneObject* mark = coinMark.Get();
    const platform::WorldText* label = _textMesh.Get();
    const auto* rig = GetWorld().Service<platform::CameraRig>();
    const platform::Camera* cam = rig ? rig->Main() : nullptr;
    if (!mark || !label) return;
    const float line = label->size / std::max(_textSize, 1e-6f);
    mark->SetLocalScale(_markScale * line);
    const platform::Vec3 right = cam ? cam->Object().Rotation() * platform::Vec3(1, 0, 0) : platform::Vec3(1, 0, 0);
    if (cam) mark->SetRotation(cam->Object().Rotation());
    const platform::Vec3 scale = Object().LossyScale();
    const float grow = std::max({scale.x, scale.y, scale.z});
    const float halfNumber = 0.5f * DIGIT_WIDTH * label->size * static_cast<float>(label->Text().size());
    const float markRadius = 0.5f * _markScale.x * line;
    mark->SetPosition(Object().Position() - right * ((halfNumber + markRadius * 1.2f) * grow));
    for (const auto& part : _markParts) {
        platform::Renderer* r = part.Get();
        if (r && r->SharedMaterial()->color.a != _textMeshColor.a) r->Material()->color.a = _textMeshColor.a;
    }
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
