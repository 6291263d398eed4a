#pragma once
// Ui: the interface system. At the start of every frame it lays out
// every active Canvas and turns the pointer into button clicks; in the Present
// phase it lays out again and publishes the draw list the renderer draws. Layout
// and hit tests need no window. A world service: `GetWorld().Service<Ui>()`.
//
// Draw order is hierarchy order within a canvas (a parent before its children,
// later siblings on top; on one object the image before the text) and canvases by
// sortOrder. Hit tests go front to back. Objects that are inactive in the
// hierarchy, disabled graphics and elements scaled to nothing neither draw nor
// catch hits.

#include <array>
#include <typeinfo>
#include <vector>

#include "platform/app/system.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_slider.h"

namespace platform {

class Engine;
class Input;

// One thing to draw, back to front. Pointers are valid until the end of the frame.
struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    PixelRect rect;           // screen pixels, origin top-left, scale applied
    Color color;              // the graphic's colour, times a button's tint
    float cornerRadius = 0;   // pixels (images)
    float fontSize = 0;       // pixels (texts)
    const UiImage* image = nullptr;  // the image, for Kind::Image
    const UiText* text = nullptr;    // the label (text, alignment, bold, wrap), for Kind::Text
    const Canvas* canvas = nullptr;
};

class Ui final : public System {
public:
    explicit Ui(Engine& engine);

    // Lays out every canvas now, for the current screen size.
    void Layout();
    // The last layout's draw list, back to front.
    const std::vector<UiDrawItem>& DrawList() const { return draw_; }

    // True when the pointer is over an element that catches hits (an image with
    // raycastTarget on, a button's image, a label with raycastTarget on).
    bool IsPointerOverInterface() const;
    bool IsOverInterface(Vec2 pixels) const { return HitTest(pixels) != nullptr; }
    // The front-most graphic that catches hits at a point (a UiImage or UiText), or null.
    const Component* HitTest(Vec2 pixels) const;
    // The button that a press at this point would go to, or null.
    UiButton* ButtonAt(Vec2 pixels) const;

    // Screen size used by the last layout, in pixels.
    Vec2 ScreenSize() const { return screen_; }

    // Canvases enable and disable themselves here.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    void ReadInput() override;
    void Present() override;
    void BeforeSceneUnload() override;
    void AddToReport(nlohmann::json& report) override;

private:
    struct Hit {
        PixelRect rect;
        const Component* graphic;
        UiButton* button;
    };
    // An object's interface components, found in one pass (the first of each kind;
    // graphics, buttons and sliders only when live; a rect always).
    struct Parts {
        UiRect* rect = nullptr;
        UiImage* image = nullptr;
        UiText* text = nullptr;
        UiButton* button = nullptr;
        UiSlider* slider = nullptr;
    };
    // Which component types are interface elements, found once per type.
    class ElementTypes {
    public:
        // `c` as an interface element, or null.
        UiElement* Of(Component& c);

    private:
        static constexpr size_t SLOTS = 256;  // a power of two, at most half of it used
        struct Slot {
            const std::type_info* type = nullptr;
            bool element = false;
        };
        std::array<Slot, SLOTS> slots_{};
        size_t used_ = 0;
    };
    struct Affine {  // canvas units = scale * local + offset
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
    };
    void LayoutCanvas(Canvas& canvas);
    void LayoutObject(SceneObject& o, const UnitRect& parent, const Affine& toCanvas, Canvas& canvas,
                      UiButton* button);
    Parts Gather(const SceneObject& o);
    PixelRect ToPixels(const UnitRect& local, const Affine& toCanvas, const Canvas& canvas) const;
    const Hit* FrontHit(Vec2 pixels) const;
    void Dispatch(Input& input);

    Engine& engine_;
    Vec2 screen_{540, 960};
    std::vector<Canvas*> canvases_;
    std::vector<UiDrawItem> draw_;
    std::vector<Hit> hits_;  // back to front, like the draw list
    ElementTypes types_;
    Ref<UiButton> pressed_;
    int64_t clicks_ = 0;
};

}  // namespace platform
