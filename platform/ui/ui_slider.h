#pragma once
// UiSlider: a value from 0 to 1 shown by a fill element whose width follows it:
// the fill's anchors run from 0 to the value across its parent (normally the
// slider itself), so a fill with zero sizeDelta is exactly the filled part.

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui_element.h"
#include "platform/ui/ui_rect.h"

namespace platform {

class UiSlider : public UiElement {
public:
    UiSlider() : UiElement(Kind::Slider) {}
    float value = 0;
    Ref<UiRect> fill;

    static void Describe(FieldTable<UiSlider>& t);
    void OnCreate() override { SetValue(value); }

    float Value() const { return value; }
    // Clamped to 0..1; moves the fill at once.
    void SetValue(float v);

private:
    friend class Ui;
    void ApplyToFill();
};

}  // namespace platform
