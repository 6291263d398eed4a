#pragma once
// Canvas: the root of an on-screen interface. Everything below its scene object is
// laid out in reference units (1080 x 1920, the portrait phone screen) and scaled
// uniformly to the window, so elements keep their shape on every screen:
//  - Fit: the whole reference area is visible (scale = the smaller of the two
//    ratios); the extra room on a taller or wider window goes to the anchors.
//  - Fill: the reference area covers the window (the larger ratio).
//  - MatchWidthOrHeight: `match` 0 follows the width, 1 the height, between them a
//    logarithmic blend.
// Canvases draw and take pointer hits in `sortOrder` (higher on top; equal orders
// in the order they were enabled, which for a loaded scene is hierarchy order).
// A canvas inside another canvas is an ordinary element of it.

#include <array>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

enum class CanvasScaleMode { Fit, Fill, MatchWidthOrHeight };

template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr std::array names{"Fit", "Fill", "MatchWidthOrHeight"};
};

class Canvas : public Component {
public:
    Vec2 referenceSize{1080, 1920};
    CanvasScaleMode scaleMode = CanvasScaleMode::Fit;
    float match = 0;  // MatchWidthOrHeight only: 0 width .. 1 height
    int sortOrder = 0;

    static void Describe(FieldTable<Canvas>& t);
    void OnEnable() override;
    void OnDisable() override;

    // Pixels per reference unit for a screen of this size.
    float ScaleFor(Vec2 screenPixels) const;
    // Pixels per reference unit at the last layout.
    float Scale() const { return scale_; }
    // The canvas's own size in reference units at the last layout (the screen / Scale()).
    Vec2 Size() const { return size_; }

private:
    friend class Ui;
    float scale_ = 1;
    Vec2 size_{1080, 1920};
};

}  // namespace platform
