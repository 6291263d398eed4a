#pragma once
// Something whose colour a tween can drive: a renderer's material, an interface
// image or label, a world-space text. Implementers own the colour; a tween only
// reads and writes it through this.

#include "platform/scene/math.h"

namespace platform {

class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(const Color& color) = 0;
};

}  // namespace platform
