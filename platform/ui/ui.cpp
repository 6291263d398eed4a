#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }


}  // namespace

// Whether a component's type is an interface element is a property of the type: it
// is worked out once per type here, keyed by its type_info, and each layout only
// looks it up (a dynamic_cast for every component of every element was a third of
// the layout's time). When the table is full a type is cast every time, as before.
UiElement* Ui::ElementTypes::Of(Component& c) {
    const std::type_info* type = &typeid(c);
    const size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) & (SLOTS - 1);
    for (size_t i = start, probes = 0; probes < SLOTS / 2; i = (i + 1) & (SLOTS - 1), ++probes) {
        Slot& slot = slots_[i];
        if (slot.type == type) return slot.element ? static_cast<UiElement*>(&c) : nullptr;
        if (slot.type) continue;
        auto* element = dynamic_cast<UiElement*>(&c);
        if (used_ < SLOTS / 2) {
            slot = {type, element != nullptr};
            ++used_;
        }
        return element;
    }
    return dynamic_cast<UiElement*>(&c);
}

Ui::Parts Ui::Gather(const SceneObject& o) {
    Parts p;
    for (const auto& c : o.Components()) {
        UiElement* e = types_.Of(*c);
        if (!e) continue;
        if (e->UiKind() == UiElement::Kind::Rect) {
            if (!p.rect) p.rect = static_cast<UiRect*>(e);
            continue;
        }
        if (!e->IsActiveAndEnabled()) continue;
        switch (e->UiKind()) {
            case UiElement::Kind::Image: if (!p.image) p.image = static_cast<UiImage*>(e); break;
            case UiElement::Kind::Text: if (!p.text) p.text = static_cast<UiText*>(e); break;
            case UiElement::Kind::Button: if (!p.button) p.button = static_cast<UiButton*>(e); break;
            case UiElement::Kind::Slider: if (!p.slider) p.slider = static_cast<UiSlider*>(e); break;
            case UiElement::Kind::Rect: break;
        }
    }
    return p;
}

Ui::Ui(Engine& engine) : engine_(engine) {
    screen_ = {float(std::max(1, engine.Config().width)), float(std::max(1, engine.Config().height))};
    engine.GetWorld().SetService<Ui>(this);
}

void Ui::AddCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void Ui::RemoveCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

// ------------------------------------------------------------------ layout

void Ui::Layout() {
    if (const Input* in = engine_.GetWorld().Service<Input>()) screen_ = in->ScreenSize();
    draw_.clear();
    hits_.clear();
    // Equal sort orders keep the order the canvases were enabled in. An insertion
    // sort: stable, in place (std::stable_sort would allocate every frame), and a
    // scene has a handful of canvases.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        size_t j = i;
        for (; j > 0 && canvases_[j - 1]->sortOrder > c->sortOrder; --j) canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
    for (Canvas* c : canvases_) {
        // A canvas inside another is laid out as part of the outer one.
        const SceneObject* parent = c->Object().Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;
        LayoutCanvas(*c);
    }
}

void Ui::LayoutCanvas(Canvas& canvas) {
    canvas.scale_ = canvas.ScaleFor(screen_);
    canvas.size_ = screen_ / canvas.scale_;
    const UnitRect whole{0, 0, canvas.size_.x, canvas.size_.y};
    SceneObject& root = canvas.Object();
    const Parts parts = Gather(root);
    if (UiRect* r = parts.rect) {
        r->local_ = whole;
        r->screen_ = {0, 0, screen_.x, screen_.y};
        r->laidOut_ = true;
    }
    UiButton* button = parts.button;
    // The canvas object's own graphics fill the screen; its scale is the canvas's own business.
    const Affine identity;
    LayoutObject(root, whole, identity, canvas, button);
}

void Ui::LayoutObject(SceneObject& o, const UnitRect& parent, const Affine& toCanvas, Canvas& canvas,
                      UiButton* button) {
    if (!o.ActiveInHierarchy()) return;
    const bool isRoot = &o == &canvas.Object();
    const Parts parts = Gather(o);
    UiRect* rect = isRoot ? nullptr : parts.rect;
    if (parts.slider) parts.slider->SetValue(parts.slider->value);

    // This element's rectangle in the parent's units, and the map from its own
    // units (the same as the parent's, then scaled about its pivot) to the canvas.
    UnitRect local = parent;
    Vec2 pivotAt{parent.x + parent.width * 0.5f, parent.y + parent.height * 0.5f};
    Affine a = toCanvas;
    if (!isRoot) {
        const Vec2 shift{o.LocalPosition().x, o.LocalPosition().y};
        if (rect) {
            local = UiRect::Place(parent, rect->anchorMin, rect->anchorMax, rect->pivot, rect->sizeDelta,
                                  rect->anchoredPosition + shift);
            pivotAt = Vec2(local.x, local.y) + rect->pivot * Vec2(local.width, local.height);
        } else {
            local.x += shift.x;
            local.y += shift.y;
            pivotAt += shift;
        }
        const Vec2 s{o.LocalScale().x, o.LocalScale().y};
        a.scale = toCanvas.scale * s;
        a.offset = toCanvas.scale * (pivotAt * (Vec2(1, 1) - s)) + toCanvas.offset;
    }
    const PixelRect px = ToPixels(local, a, canvas);
    if (rect) {
        rect->local_ = local;
        rect->screen_ = px;
        rect->laidOut_ = true;
    }

    if (parts.button) button = parts.button;
    if (!px.IsEmpty()) {
        const float unitToPixel = canvas.scale_;
        if (UiImage* img = parts.image) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Image;
            item.rect = px;
            item.color = img->color;
            if (button && &button->Object() == &o) item.color = Multiply(item.color, button->CurrentTint());
            const float sMin = std::min(std::fabs(a.scale.x), std::fabs(a.scale.y));
            item.cornerRadius = std::min(img->cornerRadius * unitToPixel * sMin, 0.5f * std::min(px.width, px.height));
            item.image = img;
            item.canvas = &canvas;
            draw_.push_back(item);
            if (img->raycastTarget) hits_.push_back({px, img, button});
        }
        if (UiText* txt = parts.text) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Text;
            item.rect = px;
            item.color = txt->color;
            item.fontSize = txt->fontSize * unitToPixel * std::fabs(a.scale.y);
            item.text = txt;
            item.canvas = &canvas;
            draw_.push_back(item);
            if (txt->raycastTarget) hits_.push_back({px, txt, button});
        }
    }
    // Children lay out inside this element's unscaled rectangle; a child scaled
    // back up from a parent at zero scale still shows nothing, as it should.
    for (SceneObject* child : o.Children()) LayoutObject(*child, local, a, canvas, button);
}

PixelRect Ui::ToPixels(const UnitRect& local, const Affine& a, const Canvas& canvas) const {
    const float x0 = a.scale.x * local.x + a.offset.x;
    const float x1 = a.scale.x * (local.x + local.width) + a.offset.x;
    const float y0 = a.scale.y * local.y + a.offset.y;
    const float y1 = a.scale.y * (local.y + local.height) + a.offset.y;
    const float s = canvas.scale_;
    const float left = std::min(x0, x1) * s;
    const float right = std::max(x0, x1) * s;
    const float bottom = std::min(y0, y1) * s;
    const float top = std::max(y0, y1) * s;
    // Reference units grow upwards from the bottom; pixels grow downwards from the top.
    return {left, screen_.y - top, right - left, top - bottom};
}

// ------------------------------------------------------------------ hits

const Ui::Hit* Ui::FrontHit(Vec2 pixels) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        if (it->rect.Contains(pixels)) return &*it;
    }
    return nullptr;
}

const Component* Ui::HitTest(Vec2 pixels) const {
    const Hit* h = FrontHit(pixels);
    return h ? h->graphic : nullptr;
}

UiButton* Ui::ButtonAt(Vec2 pixels) const {
    const Hit* h = FrontHit(pixels);
    return h ? h->button : nullptr;
}

bool Ui::IsPointerOverInterface() const {
    const Input* in = engine_.GetWorld().Service<Input>();
    if (!in || !in->HasPointerPosition()) return false;
    return IsOverInterface(in->PointerPosition());
}

// ------------------------------------------------------------------ frame

void Ui::ReadInput() {
    Layout();
    if (Input* in = engine_.GetWorld().Service<Input>()) Dispatch(*in);
}

void Ui::Dispatch(Input& in) {
    const Vec2 at = in.PointerPosition();
    if (in.PointerPressed()) {
        UiButton* b = ButtonAt(at);
        // A press on a button that cannot be pressed is swallowed all the same.
        pressed_ = b && b->IsInteractable() ? b : nullptr;
    }
    UiButton* held = pressed_.Get();
    if (in.PointerReleased()) {
        pressed_ = nullptr;
        if (held) {
            held->pressed_ = false;
            if (held->IsActiveAndEnabled() && held->IsInteractable() && ButtonAt(at) == held) {
                ++clicks_;
                held->Click();
            }
        }
        return;
    }
    // Pressed look only while the finger is still over the button it went down on.
    if (held) held->pressed_ = in.PointerHeld() && ButtonAt(at) == held;
}

void Ui::Present() { Layout(); }

void Ui::BeforeSceneUnload() {
    draw_.clear();
    hits_.clear();
    pressed_ = nullptr;
}

void Ui::AddToReport(nlohmann::json& report) {
    // The smallest text on the screen now, in screen pixels (CSS pixels in the
    // browser): what a player has to read. Texts shown at no size (a prompt not
    // grown yet) or without letters do not count; null when none is shown.
    float smallest = 0;
    for (const UiDrawItem& d : draw_) {
        if (d.kind != UiDrawItem::Kind::Text || !d.text || d.text->text.empty() || d.color.a <= 0 || d.fontSize < 1)
            continue;
        if (smallest == 0 || d.fontSize < smallest) smallest = d.fontSize;
    }
    report["ui"] = {{"clicks", clicks_}, {"drawn", draw_.size()}};
    report["ui"]["smallestText"] = smallest > 0 ? nlohmann::json(std::round(smallest * 10) / 10) : nlohmann::json();
}

}  // namespace platform
