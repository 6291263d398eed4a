#pragma once
// UiRect: where an interface element sits, in the rect-transform model.
//
// Units are reference units of the element's Canvas (1080 x 1920 for the portrait
// reference screen), with y up and the origin at the bottom-left of the parent's
// rectangle:
//  - anchorMin / anchorMax: corners of the anchor box as fractions of the parent's
//    rectangle ((0, 0) bottom-left, (1, 1) top-right). Equal anchors pin a point;
//    different ones stretch with the parent.
//  - sizeDelta: the size added to the anchor box (the plain size when the anchors are equal).
//  - pivot: the point of the element (fractions of its own rectangle) that
//    anchoredPosition places and that scaling shrinks towards.
//  - anchoredPosition: the pivot's offset from the matching point of the anchor box.
// The scene object's local position (x, y) adds to anchoredPosition and its local
// scale (x, y) scales the element and its children about the pivot, so the usual
// move and scale tweens work on interface elements. Rotation is not applied.
//
// An interface object without a UiRect fills its parent's rectangle.
// The Ui system lays every element out once per frame; ScreenRect() is the result
// in screen pixels with the origin at the top-left corner (y down).

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"
#include "platform/ui/ui_element.h"

namespace platform {

// A rectangle on the screen in pixels: origin top-left, y down.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// A rectangle in reference units: origin bottom-left, y up.
struct UnitRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class UiRect : public UiElement {
public:
    UiRect() : UiElement(Kind::Rect) {}
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};

    static void Describe(FieldTable<UiRect>& t);

    // For value tweens (getter and setter pairs).
    Vec2 AnchoredPosition() const { return anchoredPosition; }
    void SetAnchoredPosition(Vec2 p) { anchoredPosition = p; }
    Vec2 SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(Vec2 s) { sizeDelta = s; }
    // Sets both anchors to the same point.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    // --- The last layout (the Ui system writes these).
    // Screen pixels, origin top-left; scale of this element and its ancestors applied.
    const PixelRect& ScreenRect() const { return screen_; }
    // Own rectangle in the parent's reference units, before any scale.
    const UnitRect& LocalRect() const { return local_; }
    // Laid out by the last layout (under an active canvas, in an active hierarchy).
    bool IsLaidOut() const { return laidOut_; }

    // The rect-transform step: this element's rectangle inside `parent`, both in
    // the parent's reference units.
    static UnitRect Place(const UnitRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 sizeDelta,
                          Vec2 anchoredPosition);

private:
    friend class Ui;
    PixelRect screen_;
    UnitRect local_;
    bool laidOut_ = false;
};

}  // namespace platform
