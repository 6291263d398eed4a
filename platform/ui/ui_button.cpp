/*
 * Loads and saves a button's scene-bound click handlers, and runs them together with listeners
 * added in code. Reading resolves the component type and method at once but leaves the object path
 * to a deferred step. Ui::Dispatch calls Click after a valid release, and the layout multiplies
 * the button's image colour by CurrentTint.
 */
#include "platform/ui/ui_button.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/scene/scene_object.h"
#include "platform/services/log.h"

namespace platform {

namespace {

// Compares exact TypeInfo pointers, so a component of a derived type does not match; the first
// match wins, null if there is none.
Component* FindOfType(const SceneObject& o, const TypeInfo* type) {
    for (const auto& c : o.Components()) {
        if (c->Type() == type) return c.get();
    }
    return nullptr;
}

}  // namespace

void FieldCodec<UiListener>::Read(const Json& j, UiListener& v, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Fail(std::string("expected {\"object\": path, \"component\": type, \"method\": name}, found ") +
                 JsonTypeName(j));
    }
    std::string path;
    bool hasArgument = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        const ReadContext at = ctx.At(key);
        if (key == "object") {
            FieldCodec<std::string>::Read(value, path, at);
        } else if (key == "component") {
            FieldCodec<std::string>::Read(value, v.component, at);
        } else if (key == "method") {
            FieldCodec<std::string>::Read(value, v.method, at);
        } else if (key == "argument") {
            FieldCodec<int>::Read(value, v.argument, at);
            // Tracked apart from the value because an explicit 0 is still an argument, and is
            // refused for a method that takes none.
            hasArgument = true;
        } else {
            at.Fail("unknown key \"" + key + "\" (a handler has object, component, method and argument)");
        }
    }
    if (path.empty()) ctx.Fail("a click handler needs its \"object\"");
    if (v.component.empty()) ctx.Fail("a click handler needs its \"component\"");
    if (v.method.empty()) ctx.Fail("a click handler needs its \"method\"");
    v.type = ComponentRegistry::Find(v.component);
    if (!v.type) ctx.At("component").Fail("no component type \"" + v.component + "\"");
    v.handler = v.type->FindMethod(v.method);
    if (!v.handler) ctx.At("method").Fail(v.component + " has no method \"" + v.method + "\"");
    if (hasArgument && !v.handler->takesInt) {
        ctx.At("argument").Fail(v.component + "." + v.method + " takes no argument");
    }
    // The deferred callback writes through this address, so the listener must not move in memory
    // before the callback has run.
    UiListener* target = &v;
    ctx.At("object").Defer(path, [target](SceneObject* o) -> std::string {
        if (!o) return "no object at this path";
        if (!FindOfType(*o, target->type)) return "the object at this path has no " + target->component;
        target->object = o;
        return {};
    }, [type = v.type](const Component& c) { return c.Type() == type; });
}

void FieldCodec<UiListener>::Write(const UiListener& v, Json& out) {
    out = {{"object", ObjectPathForWrite(v.object.Get())}, {"component", v.component}, {"method", v.method}};
    // Written only where Read accepts it, so a saved handler loads again.
    if (v.handler && v.handler->takesInt) out["argument"] = v.argument;
}

void UiButton::Describe(FieldTable<UiButton>& t) {
    t.Field("interactable", &UiButton::interactable)
        .Field("onClick", &UiButton::onClick)
        .Field("pressedTint", &UiButton::pressedTint)
        .Field("disabledTint", &UiButton::disabledTint)
        .Method("Click", &UiButton::Click);
}
BLASTLINE_COMPONENT(UiButton);

// Ids count up from 1 and are not handed out again after removal, so an old id cannot remove a
// newer listener.
UiButton::ListenerId UiButton::AddListener(std::function<void()> fn) {
    listeners_.push_back(Listener{nextId_, false, nullptr, std::move(fn)});
    return nextId_++;
}

UiButton::ListenerId UiButton::AddListener(Component& owner, std::function<void()> fn) {
    // The owned flag tells a listener whose owner has been destroyed from one that never had an
    // owner; both hold a null reference.
    listeners_.push_back(Listener{nextId_, true, Ref<Component>(&owner), std::move(fn)});
    return nextId_++;
}

void UiButton::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void UiButton::Click() {
    ++clicks_;
    for (const UiListener& l : onClick) {
        SceneObject* o = l.object.Get();
        // Looked up afresh on each click, since the object or its component may have gone since
        // loading.
        Component* target = o && l.type ? FindOfType(*o, l.type) : nullptr;
        if (!target || !l.handler) {
            Log::Warn("button " + Object().Path() + ": the handler " + l.component + "." + l.method +
                      " is gone; skipped");
            continue;
        }
        l.handler->call(*target, l.argument);
    }
    // A listener may add or remove listeners: run the ones present at the click.
    std::erase_if(listeners_, [](const Listener& l) { return l.owned && !l.owner; });
    // Because this is a copy, a listener removed by an earlier one still runs in this click, and
    // one added waits for the next.
    const std::vector<Listener> now = listeners_;
    for (const Listener& l : now) {
        // Checked again here because an earlier listener in this same click may have destroyed the
        // owner.
        if (l.owned && !l.owner) continue;
        if (l.fn) l.fn();
    }
}

// Disabled wins over pressed. With the default disabledTint, an image of alpha 0.8 is drawn at
// 0.4.
Color UiButton::CurrentTint() const {
    if (!interactable) return disabledTint;
    if (pressed_) return pressedTint;
    return Color::White();
}

}  // namespace platform
