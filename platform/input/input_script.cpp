/*
 * Turns a JSON input script into a time-ordered list of pointer and key events that
 * Input::FeedScript can walk front to back. Loading checks that the path is a regular file, parses
 * it and hands the JSON on; each list entry then becomes one event, and the finished list is
 * sorted by time. The first problem found throws a SceneError with the file and the JSON pointer
 * of the offending value, so no partly read script is returned.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

const char* TypeOf(const Json& j) { return JsonTypeName(j); }

// A script plays at most a day of events, at most this many.
constexpr double MAX_SECONDS = 86400;
constexpr size_t MAX_EVENTS = 100000;

// Extends the pointer with the array index, so a bad y in the first event's tap is reported at
// /events/0/tap/1.
Vec2 ReadFraction(const Json& j, const std::string& file, const std::string& ptr) {
    if (!j.is_array() || j.size() != 2) throw SceneError(file, ptr, "expected [x, y] as fractions of the screen");
    const char* what = "a fraction of the screen";
    return Vec2{static_cast<float>(AssetNumber(j[0], file, ptr + "/0", 0, 1, what)),
                static_cast<float>(AssetNumber(j[1], file, ptr + "/1", 0, 1, what))};
}

// Keys may come in either order, so a missing time or action can only be judged after the loop has
// seen them all.
InputScriptEvent ParseEvent(const Json& e, const std::string& file, const std::string& ptr) {
    if (!e.is_object()) throw SceneError(file, ptr, std::string("expected an event object, found ") + TypeOf(e));
    InputScriptEvent ev;
    std::string action;
    bool hasTime = false;
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& key = it.key();
        const std::string kptr = ptr + "/" + key;
        const Json& v = it.value();
        if (key == "t") {
            ev.t = AssetNumber(v, file, kptr, 0, MAX_SECONDS, "a time in seconds");
            hasTime = true;
            continue;
        }
        if (key != "tap" && key != "down" && key != "move" && key != "up" && key != "key") {
            throw SceneError(file, kptr, "unknown key \"" + key + "\" (an event has t and one of tap, down, move, up, key)");
        }
        // A non-empty action doubles as the mark that one was already read: {"t": 1, "tap": [0.5,
        // 0.5], "key": "A"} is refused at its second action.
        if (!action.empty()) throw SceneError(file, kptr, "an event has one action, found " + action + " and " + key);
        action = key;
        if (key == "tap" || key == "down" || key == "move") {
            ev.kind = key == "tap" ? InputScriptEvent::Kind::Tap
                      : key == "down" ? InputScriptEvent::Kind::Down
                                      : InputScriptEvent::Kind::Move;
            ev.at = ReadFraction(v, file, kptr);
            ev.hasPosition = true;
        } else if (key == "up") {
            ev.kind = InputScriptEvent::Kind::Up;
            // True releases the pointer wherever it is; false is not a way to leave the release
            // out and ends in the error below.
            if (v.is_boolean() && v.get<bool>()) {
                ev.hasPosition = false;
            } else if (v.is_array()) {
                ev.at = ReadFraction(v, file, kptr);
                ev.hasPosition = true;
            } else {
                throw SceneError(file, kptr, "expected true or [x, y]");
            }
        } else {
            ev.kind = InputScriptEvent::Kind::Key;
            if (!v.is_string()) throw SceneError(file, kptr, std::string("expected a key name, found ") + TypeOf(v));
            const auto k = KeyFromName(v.get<std::string>());
            // Key::Unknown is refused even if its name is found in the table, because Input::Drain
            // skips such keys and the event would do nothing.
            if (!k || *k == Key::Unknown) throw SceneError(file, kptr, "unknown key \"" + v.get<std::string>() + "\"");
            ev.key = *k;
        }
    }
    if (!hasTime) throw SceneError(file, ptr, "an event needs its time \"t\"");
    if (action.empty()) throw SceneError(file, ptr, "an event needs one of tap, down, move, up, key");
    return ev;
}

}  // namespace

InputScript ParseInputScript(const Json& json, const std::string& file) {
    if (!json.is_object()) throw SceneError(file, "", std::string("expected {\"events\": [...]}, found ") + TypeOf(json));
    InputScript script;
    script.file = file;
    bool hasEvents = false;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() != "events") throw SceneError(file, "/" + it.key(), "unknown key \"" + it.key() + "\"");
        const Json& list = it.value();
        if (!list.is_array()) throw SceneError(file, "/events", std::string("expected a list, found ") + TypeOf(list));
        RequireAtMost(list.size(), MAX_EVENTS, file, "/events", "events");
        for (size_t i = 0; i < list.size(); ++i) {
            script.events.push_back(ParseEvent(list[i], file, "/events/" + std::to_string(i)));
        }
        // An empty list counts as present and gives a valid script with nothing to play.
        hasEvents = true;
    }
    if (!hasEvents) throw SceneError(file, "", "expected {\"events\": [...]}");
    // FeedScript stops at the first event that is not yet due, so an early event listed after a
    // later one would be held up. The stable sort keeps file order for equal times: a down and an
    // up both at 1.0 stay in that order.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.t < b.t; });
    return script;
}

InputScript LoadInputScript(const std::string& path) {
    // With the error code, a failing file check returns false instead of throwing a filesystem
    // error, which PlayScriptFile does not catch.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw SceneError(path, "", "no such input script");
    return ParseInputScript(Assets::ParseJsonFile(path, path), path);
}

}  // namespace platform
