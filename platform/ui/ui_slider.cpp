/*
 * Keeps the slider's value within 0 to 1 and passes it on to the fill's horizontal anchors.
 */
#include "platform/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

namespace platform {

void UiSlider::Describe(FieldTable<UiSlider>& t) {
    t.Field("value", &UiSlider::value).Field("fill", &UiSlider::fill);
}
BLASTLINE_COMPONENT(UiSlider);

void UiSlider::SetValue(float v) {
    // Infinity becomes 0, not 1; clamp alone would let NaN through.
    value = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    ApplyToFill();
}

void UiSlider::ApplyToFill() {
    if (UiRect* f = fill.Get()) {
        f->anchorMin.x = 0;
        f->anchorMax.x = value;
    }
}

}  // namespace platform
