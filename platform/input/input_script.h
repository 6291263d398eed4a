#pragma once
// Scripted pointer input for tests and demos (--input FILE):
//
//     {"events": [{"t": 0.8, "tap": [0.5, 0.78]},
//                 {"t": 2.0, "down": [0.5, 0.5]},
//                 {"t": 2.3, "move": [0.4, 0.5]},
//                 {"t": 2.6, "up": true},
//                 {"t": 3.0, "key": "Space"}]}
//
// `t` is in unscaled seconds from the start of play (pause and slow motion do not
// stretch a script). Positions are fractions of the screen, origin top-left, so
// one script plays the same at any window size. `tap` is a press and a release one
// frame apart; `up` is true (release where the pointer is) or a position.

#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/scene/assets.h"
#include "platform/scene/math.h"

namespace platform {

struct InputScriptEvent {
    enum class Kind { Tap, Down, Move, Up, Key };
    double t = 0;             // unscaled seconds from the start of the script
    Kind kind = Kind::Tap;
    Vec2 at{0, 0};            // fractions of the screen, origin top-left
    bool hasPosition = false;  // false only for {"up": true} and keys
    Key key = Key::Unknown;
};

struct InputScript {
    std::string file;                      // as named on the command line, for messages
    std::vector<InputScriptEvent> events;  // sorted by t, stable for equal times
};

// Reads a script from parsed JSON. A broken script throws SceneError naming `file`
// and the JSON pointer of the fault ("input.json: /events/2/tap: expected [x, y]").
InputScript ParseInputScript(const Json& json, const std::string& file);
// Reads a script file from disk (any path: scripts are the tester's, not assets).
// Throws SceneError for a missing file, invalid JSON (with line and column) or a broken script.
InputScript LoadInputScript(const std::string& path);

}  // namespace platform
