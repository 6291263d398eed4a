#pragma once
// The drawn parts of the interface: UiImage (a coloured, optionally rounded
// rectangle, or a lit ball; panels are objects with images) and UiText (a label). Both fill
// their object's rectangle (UiRect) and implement ColorTarget, so colour and
// alpha tweens drive them. A graphic whose `raycastTarget` is on catches pointer
// hits: presses on it go to the button it belongs to (on its object or above),
// or nowhere, and never through to what lies beneath.

#include <array>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"
#include "platform/tween/color_target.h"
#include "platform/ui/ui_element.h"

namespace platform {

class UiImage : public UiElement, public ColorTarget {
public:
    UiImage() : UiElement(Kind::Image) {}
    Color color = Color::White();
    bool raycastTarget = true;
    float cornerRadius = 0;  // reference units; half the shorter side makes a pill
    // Drawn as a ball lit the way the world lights a material of this colour, glow
    // (`emission`, rgb added to the lit colour) and `shininess` (0 matte .. 1 glossy):
    // a swatch that shows a look as it is worn, not just its base colour.
    bool ball = false;
    Color emission{0, 0, 0, 1};
    float shininess = 0;

    static void Describe(FieldTable<UiImage>& t);

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    void SetRaycastTarget(bool on) { raycastTarget = on; }
};

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

template <>
struct EnumNames<TextAlign> {
    static constexpr std::array names{"Left", "Center", "Right"};
};
template <>
struct EnumNames<TextVerticalAlign> {
    static constexpr std::array names{"Top", "Middle", "Bottom"};
};

class UiText : public UiElement, public ColorTarget {
public:
    UiText() : UiElement(Kind::Text) {}
    std::string text;
    float fontSize = 64;  // reference units (the height of a line of text)
    Color color = Color::White();
    TextAlign alignment = TextAlign::Center;
    TextVerticalAlign verticalAlignment = TextVerticalAlign::Middle;
    bool bold = false;
    bool wrap = true;  // break lines at the rectangle's width
    // Labels let presses through unless asked: a title over the play field must not
    // swallow the throw.
    bool raycastTarget = false;

    static void Describe(FieldTable<UiText>& t);

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }
    const std::string& Text() const { return text; }
    void SetText(std::string t) { text = std::move(t); }
};

}  // namespace platform
