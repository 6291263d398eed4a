#pragma once
// UiElement: the common base of the interface's components, so that the layout
// pass sorts an object's components with one type check each instead of one per
// kind (the interface is laid out twice a frame).

#include "platform/scene/component.h"

namespace platform {

class UiElement : public Component {
public:
    enum class Kind { Rect, Image, Text, Button, Slider };
    explicit UiElement(Kind kind) : uiKind_(kind) {}
    Kind UiKind() const { return uiKind_; }

private:
    Kind uiKind_;
};

}  // namespace platform
