#pragma once
// WorldText: a label in the 3D scene (a gate's "x5", a popup's "x10"), drawn from
// the shared font atlas (DejaVu Sans Bold) with a dark outline so it reads on
// any background. It turns to face the camera unless `faceCamera` is off, in which
// case it shows its front toward -Z of its object (a camera looking +Z reads it).
// A colour target: tweens drive its colour and alpha.

#include <string>

#include "platform/render/render_queue.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/tween/color_target.h"

namespace platform {

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array names{"center", "left", "right"};
};

class WorldText : public Component, public ColorTarget {
public:
    std::string text;
    float size = 1;  // line height, world units (times the object's largest scale)
    Color color = Color::White();
    bool faceCamera = true;
    float outline = 0.15f;  // fraction of the line height
    Color outlineColor{0.08f, 0.08f, 0.12f, 0.85f};
    TextAnchor anchor = TextAnchor::Center;

    static void Describe(FieldTable<WorldText>& t);

    void SetText(std::string t) { text = std::move(t); }
    const std::string& Text() const { return text; }
    Color GetColor() const override { return color; }
    // The outline fades with the text (its alpha follows the text's).
    void SetColor(const Color& c) override { color = c; }

    void Submit(RenderQueue& queue) const;
};

}  // namespace platform
