#pragma once
// PopupEffect: the floating "x<amount>" where coins are earned (a coin, a chest,
// a killed enemy). It swells, tilts a little to one side, drifts and fades out
// about 0.35 s of scaled time after Popup, then switches itself off, which hands
// it back to pool POPUP. Close to the camera its line is made smaller, so it never
// stands taller on the screen than MAX_SCREEN_HEIGHT. The template carries this component and a WorldText on the
// same object, and may name a `coinMark`: a small coin beside the number, turned to the
// camera, that swells, shrinks and fades with it, so the number reads as coins earned
// and not as a gate's multiplier. All its motion runs on scaled time.
//
// Show() is how the game pops a number, for every CoinsEarned it hears (game_events.h):
// the coins of one blast (every runner and coin it reaches in one frame, within
// MERGE_RADIUS of the first) add up on one popup ("x30" for three runners) instead of
// a heap of numbers on top of each other.

#include <cstdint>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/world_text.h"
#include "platform/scene/fields.h"
#include "platform/tween/tweens.h"

namespace game {

class PopupEffect : public platform::Component {
public:
    // --- Scene values
    platform::Vec3 spawnOffsetPos{0, 1, 0};  // added to the requested position
    platform::Vec3 endOffsetPos{0, 2, 0};    // drift, world units per second
    platform::Ref<platform::SceneObject> coinMark;  // optional: the coin beside the number

    static constexpr float FADE_DELAY = 0.25f;  // seconds before the fade begins
    static constexpr float FADE_SPEED = 10.0f;  // alpha lost per second during the fade
    static constexpr int BIG_AMOUNT = 100;      // from here on the shrink takes 0.5 s instead of 0.2 s
    // The tallest a popup's line may stand on the screen, as a share of its height: a coin picked up
    // right in front of the camera shows its "x1" this size, not filling the view.
    static constexpr float MAX_SCREEN_HEIGHT = 0.05f;
    static constexpr float SWELL_SCALE = 1.1f;  // the swell's peak scale
    // Coins earned in one frame this close (world units) to a popup of that frame join its sum.
    static constexpr float MERGE_RADIUS = 4.0f;
    // The share of the line height one character of the number takes (bold digits): where the
    // number ends, to put the coin mark beside it.
    static constexpr float DIGIT_WIDTH = 0.62f;

    // Pops "x" + amount of coins earned at `at`: joins the sum of a popup begun this frame close
    // by (unless `join` is off: a chest's reward stands on its own chest), else takes one from
    // pool POPUP (none when the pool is exhausted). Returns the popup.
    static PopupEffect* Show(platform::World& world, const platform::Vec3& at, int amount, bool join = true);

    static void Describe(platform::FieldTable<PopupEffect>& t);

    void OnCreate() override;
    void OnFrame() override;

    // Places the popup at popPosition + spawnOffsetPos and shows "x" + amount.
    void Popup(const platform::Vec3& popPosition, int amount);
    // More coins on a popup already up: it shows the new sum.
    void AddAmount(int amount);
    int Amount() const { return _amount; }

    // The tilt of the latest Popup, whole degrees: 10..39 or -40..-11.
    int Tilt() const { return _tilt; }
    const platform::Sequence& ScaleSequence() const { return scaleSequence; }

private:
    void KeepScreenSize();
    void PlaceCoinMark();
    // The tilt's draws: each popup draws them, joined or not, so the game's one random
    // sequence runs the same however the coins are shown.
    int DrawTilt();

    platform::Ref<platform::WorldText> _textMesh;
    float _textSize = 1;  // the label's line height as the template gives it
    platform::Color _textMeshColor;
    platform::Color _defaultColor;
    float _fadeDelay = FADE_DELAY;
    float _fadeSpeed = FADE_SPEED;
    platform::Sequence scaleSequence;
    platform::Tween _snap;  // the snap to full size that starts scaleSequence
    // The popups up, as Show looks through them: kept room, so a blast's coins allocate nothing.
    static inline std::vector<PopupEffect*> live_;
    static constexpr size_t LIVE_ROOM = 64;
    int _tilt = 0;
    int _amount = 0;
    int64_t _shownAtFrame = -1;       // the frame of the latest Popup
    platform::Vec3 _shownAt{0, 0, 0};  // where it was asked for
    platform::Vec3 _markScale{1, 1, 1};
    std::vector<platform::Ref<platform::Renderer>> _markParts;  // faded with the number
};

}  // namespace game
