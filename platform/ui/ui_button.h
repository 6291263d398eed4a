#pragma once
// UiButton: clicked by a press and a release over it (the release over the same
// button that took the press). The button's hit area is the graphics with
// `raycastTarget` on, on its object and below it (normally its own UiImage).
//
// Click listeners come from two places, called in this order:
//  - bound in the scene file by object path, component and method name:
//        "onClick": [{"object": "/Canvas/Controller", "component": "UiController",
//                     "method": "OnPlayBtnClick"}]
//    (a method registered with FieldTable::Method; one taking an integer gets
//    "argument": N). A missing object, component type, component or method is a
//    load error naming the file and the entry.
//  - added in code with AddListener; a listener given an owner is skipped once the
//    owner is gone.
//
// A non-interactable button still catches hits (nothing behind it is pressed) but
// does not click; it is drawn with `disabledTint`, and with `pressedTint` while held.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/ui/ui_element.h"

namespace platform {

class UiImage;

// One handler bound in a scene file.
struct UiListener {
    Ref<SceneObject> object;
    std::string component;  // registered component type name
    std::string method;     // registered method name
    int argument = 0;       // for methods that take an integer
    const TypeInfo* type = nullptr;      // resolved at load
    const MethodInfo* handler = nullptr;  // resolved at load
};

template <>
struct FieldCodec<UiListener> {
    static void Read(const Json& j, UiListener& v, const ReadContext& ctx);
    static void Write(const UiListener& v, Json& out);
};

class UiButton : public UiElement {
public:
    UiButton() : UiElement(Kind::Button) {}
    bool interactable = true;
    std::vector<UiListener> onClick;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    static void Describe(FieldTable<UiButton>& t);

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool on) { interactable = on; }

    using ListenerId = int;
    ListenerId AddListener(std::function<void()> fn);
    // Skipped (and dropped) once `owner` is destroyed.
    ListenerId AddListener(Component& owner, std::function<void()> fn);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { listeners_.clear(); }

    // Runs every listener now, as a click does (scene bindings first). Works on a
    // non-interactable button too: interactability gates the pointer, not code.
    void Click();
    int ClickCount() const { return clicks_; }

    // Held down by the pointer right now (set by the Ui system).
    bool IsPressed() const { return pressed_; }
    // The colour multiplier the renderer applies to the button's own image.
    Color CurrentTint() const;

private:
    friend class Ui;
    struct Listener {
        ListenerId id;
        bool owned;
        Ref<Component> owner;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    int clicks_ = 0;
    bool pressed_ = false;
};

}  // namespace platform
