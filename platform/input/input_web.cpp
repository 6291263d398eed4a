// The browser's events: touches (the first finger is the pointer), the mouse's
// left button and the keyboard, from the page's canvas and window through
// emscripten's html5 callbacks. The callbacks only queue what happened; the
// frame start turns it into input, exactly as the desktop's events are.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/app/engine.h"
#include "platform/input/input.h"

namespace platform {

namespace {

constexpr const char* CANVAS = "#canvas";

struct WebEvent {
    enum class Kind { TouchStart, TouchMove, TouchEnd, MouseDown, MouseMove, MouseUp, KeyDown, KeyUp, Blur } kind;
    double x = 0, y = 0;  // CSS pixels from the canvas's top-left corner
    double stamp = 0;     // the browser event's timeStamp (ms on the page's clock, performance.now())
    long finger = 0;
    Key key = Key::Unknown;
};

std::vector<WebEvent>& Pending() {
    static std::vector<WebEvent> events;
    return events;
}

Key KeyFromWeb(std::string_view k) {
    if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (k[0] - 'a'));
    if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (k[0] - 'A'));
    if (k.size() == 1 && k[0] >= '0' && k[0] <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (k[0] - '0'));
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F') {
        int n = 0;
        for (char c : k.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
        if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + (n - 1));
    }
    if (k == "Escape") return Key::Escape;
    if (k == " ") return Key::Space;
    if (k == "Enter") return Key::Return;
    if (k == "Backspace") return Key::Backspace;
    if (k == "Tab") return Key::Tab;
    if (k == "ArrowLeft") return Key::Left;
    if (k == "ArrowRight") return Key::Right;
    if (k == "ArrowUp") return Key::Up;
    if (k == "ArrowDown") return Key::Down;
    return Key::Unknown;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    WebEvent::Kind kind = WebEvent::Kind::TouchMove;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) kind = WebEvent::Kind::TouchStart;
    if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) kind = WebEvent::Kind::TouchEnd;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        Pending().push_back({kind, double(t.targetX), double(t.targetY), e->timestamp, t.identifier});
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events on the canvas
}

// The canvas's top-left corner in the page's client coordinates.
// clang-format off
EM_JS(void, blastline_canvas_origin, (double* x, double* y), {
    const c = document.querySelector('#canvas');
    const r = c ? c.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[x >> 3] = r.left;
    HEAPF64[y >> 3] = r.top;
});
// clang-format on

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    WebEvent::Kind kind = WebEvent::Kind::MouseMove;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) kind = WebEvent::Kind::MouseDown;
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) kind = WebEvent::Kind::MouseUp;
    if (kind != WebEvent::Kind::MouseMove && e->button != 0) return EM_FALSE;
    // From the client position: the release is heard on the whole window, whose
    // own coordinates are not the canvas's.
    double left = 0, top = 0;
    blastline_canvas_origin(&left, &top);
    Pending().push_back({kind, double(e->clientX) - left, double(e->clientY) - top, e->timestamp});
    return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && e->repeat) return EM_FALSE;
    const Key key = KeyFromWeb(e->key);
    if (key == Key::Unknown) return EM_FALSE;  // the browser keeps its own keys
    WebEvent w{type == EMSCRIPTEN_EVENT_KEYDOWN ? WebEvent::Kind::KeyDown : WebEvent::Kind::KeyUp};
    w.key = key;
    Pending().push_back(w);
    return EM_TRUE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    Pending().push_back({WebEvent::Kind::Blur});
    return EM_FALSE;
}

void Listen() {
    emscripten_set_touchstart_callback(CANVAS, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(CANVAS, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(CANVAS, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(CANVAS, nullptr, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, OnMouse);
    // A button let go outside the canvas still ends the press.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnBlur);
}

}  // namespace

void Input::PollWindow() {
    // Headless runs (node) have no page to listen to.
    if (engine_.Config().headless) return;
    static const bool listening = (Listen(), true);
    (void)listening;
    // CSS pixels of the canvas to the screen pixels the renderer reports.
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(CANVAS, &cssW, &cssH);
    const Vec2 scale = cssW > 0 && cssH > 0 ? ScreenSize() / Vec2(float(cssW), float(cssH)) : Vec2(1, 1);
    auto at = [&](const WebEvent& e) { return Vec2(float(e.x), float(e.y)) * scale; };
    // When it happened on the input clock: a touch that ended early in a long frame
    // of a slow phone has held for less than the frame.
    const double now = ClockSeconds(), pageNow = emscripten_get_now();
    auto when = [&](const WebEvent& e) { return now - std::max(0.0, pageNow - e.stamp) / 1000.0; };
    std::vector<WebEvent> events;
    events.swap(Pending());
    for (const WebEvent& e : events) {
        switch (e.kind) {
            case WebEvent::Kind::TouchStart:
                if (fingerDown_) break;
                fingerDown_ = true;
                finger_ = e.finger;
                InjectPress(at(e), when(e));
                break;
            case WebEvent::Kind::TouchMove:
                if (fingerDown_ && e.finger == finger_) InjectMove(at(e));
                break;
            case WebEvent::Kind::TouchEnd:
                if (!fingerDown_ || e.finger != finger_) break;
                fingerDown_ = false;
                InjectRelease(at(e), when(e));
                break;
            case WebEvent::Kind::MouseDown: InjectPress(at(e), when(e)); break;
            case WebEvent::Kind::MouseMove: InjectMove(at(e)); break;
            case WebEvent::Kind::MouseUp: InjectRelease(at(e), when(e)); break;
            case WebEvent::Kind::KeyDown: Queue({Event::Kind::KeyDown, {}, false, e.key}); break;
            case WebEvent::Kind::KeyUp: Queue({Event::Kind::KeyUp, {}, false, e.key}); break;
            case WebEvent::Kind::Blur:
                // A pointer held while the page loses focus would stay down for ever.
                fingerDown_ = false;
                if (held_) InjectRelease();
                break;
        }
    }
}

}  // namespace platform
