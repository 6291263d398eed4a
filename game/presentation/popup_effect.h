#pragma once
// PopupEffect: the floating "x<amount>" where coins are earned (a coin, a chest,
// a killed enemy). It swells, tilts a little to one side, drifts and fades out
// about 0.35 s of scaled time after Popup, then switches itself off, which hands
// it back to pool POPUP. Close to the camera its line is made smaller, so it never
// stands taller on the screen than MAX_SCREEN_HEIGHT. The template carries this component and a WorldText on the
// same object. All its motion runs on scaled time.

#include "platform/render/world_text.h"
#include "platform/scene/fields.h"
#include "platform/tween/tweens.h"

namespace game {

class PopupEffect : public platform::Component {
public:
    // --- Scene values
    platform::Vec3 spawnOffsetPos{0, 1, 0};  // added to the requested position
    platform::Vec3 endOffsetPos{0, 2, 0};    // drift, world units per second

    static constexpr float FADE_DELAY = 0.25f;  // seconds before the fade begins
    static constexpr float FADE_SPEED = 10.0f;  // alpha lost per second during the fade
    static constexpr int BIG_AMOUNT = 100;      // from here on the shrink takes 0.5 s instead of 0.2 s
    // The tallest a popup's line may stand on the screen, as a share of its height: a coin picked up
    // right in front of the camera shows its "x1" this size, not filling the view.
    static constexpr float MAX_SCREEN_HEIGHT = 0.05f;
    static constexpr float SWELL_SCALE = 1.1f;  // the swell's peak scale

    static void Describe(platform::FieldTable<PopupEffect>& t);

    void OnCreate() override;
    void OnFrame() override;

    // Places the popup at popPosition + spawnOffsetPos and shows "x" + amount.
    void Popup(const platform::Vec3& popPosition, int amount);

    // The tilt of the latest Popup, whole degrees: 10..39 or -40..-11.
    int Tilt() const { return _tilt; }
    const platform::Sequence& ScaleSequence() const { return scaleSequence; }

private:
    void KeepScreenSize();

    platform::Ref<platform::WorldText> _textMesh;
    float _textSize = 1;  // the label's line height as the template gives it
    platform::Color _textMeshColor;
    platform::Color _defaultColor;
    float _fadeDelay = FADE_DELAY;
    float _fadeSpeed = FADE_SPEED;
    platform::Sequence scaleSequence;
    platform::Tween _snap;  // the snap to full size that starts scaleSequence
    int _tilt = 0;
};

}  // namespace game
