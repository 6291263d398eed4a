#pragma once
// UiButtonClick: the feel of every button press: a quick shrink, a haptic tick
// and a lock against double presses. It adds its Click to the button's click
// listeners (after those bound in the scene). With halfScaleAnim the button
// shrinks and stays shrunk and locked (a button that leads away for good);
// otherwise it shrinks and springs back over 0.2 s, and is pressable again after.

#include "platform/scene/fields.h"
#include "platform/ui/ui_button.h"

namespace game {

class UiButtonClick : public platform::Component {
public:
    // --- Scene values
    bool halfScaleAnim = false;

    static void Describe(platform::FieldTable<UiButtonClick>& t);

    void OnCreate() override;
    void Click();

private:
    platform::Ref<platform::UiButton> _btn;
    platform::Ref<platform::SceneObject> _myTransform;
    float _defScale = 1;  // the button's y scale when the press began
};

}  // namespace game
