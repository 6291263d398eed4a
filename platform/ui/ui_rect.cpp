/*
 * Lets scene data fill in a rectangle's anchors, pivot, size and offset by field name, and turns
 * those five values into a rectangle inside the parent.
 */
#include "platform/ui/ui_rect.h"

namespace platform {

void UiRect::Describe(FieldTable<UiRect>& t) {
    t.Field("anchorMin", &UiRect::anchorMin)
        .Field("anchorMax", &UiRect::anchorMax)
        .Field("pivot", &UiRect::pivot)
        .Field("sizeDelta", &UiRect::sizeDelta)
        .Field("anchoredPosition", &UiRect::anchoredPosition);
}
BLASTLINE_COMPONENT(UiRect);

UnitRect UiRect::Place(const UnitRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 sizeDelta,
                       Vec2 anchoredPosition) {
    const Vec2 origin{parent.x, parent.y};
    const Vec2 span{parent.width, parent.height};
    const Vec2 a0 = origin + anchorMin * span;
    const Vec2 a1 = origin + anchorMax * span;
    // Anchors 0 and 1 across a 1080 wide parent with sizeDelta -40 give width 1040; a centred
    // pivot lands at 540, so the corner is at 20.
    const Vec2 size = (a1 - a0) + sizeDelta;
    // anchoredPosition is measured from the point of the anchor box that matches the pivot.
    const Vec2 pivotAt = a0 + (a1 - a0) * pivot + anchoredPosition;
    const Vec2 corner = pivotAt - pivot * size;
    return {corner.x, corner.y, size.x, size.y};
}

}  // namespace platform
