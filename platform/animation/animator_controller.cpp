/*
 * Reads a controller from JSON into the parameter, state and transition lists that animators play
 * from, and stops at the first thing that does not fit. The order is fixed: states look up their
 * speed parameter, and transitions their states and condition parameters, among what was read
 * before. These names become indices here, so the lists must keep their order afterwards. Errors
 * are thrown as SceneError with the file, the place in it and a message.
 */
#include "platform/animation/animator_controller.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// Being noreturn, it lets ReadKind end without a return value and the trigger case of the defaults
// switch end without a break. The pointer is a path into the JSON, such as /states/0/clip; an
// empty one means the whole document.
[[noreturn]] void Fail(const std::string& file, const std::string& pointer, const std::string& message) {
    throw SceneError(file, pointer, message);
}

// A missing key, a value that is not a string and an empty string all give the same error. The
// contains test has to come first, because operator[] on a const Json must not be given a missing
// key.
std::string Text(const Json& j, const char* key, const std::string& file, const std::string& pointer) {
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty()) {
        Fail(file, pointer + "/" + key, "expected a name");
    }
    return j[key].get<std::string>();
}

// What a controller file may ask for.
constexpr size_t MAX_PARAMETERS = 256;
constexpr size_t MAX_STATES = 256;
constexpr size_t MAX_TRANSITIONS = 1024;
constexpr size_t MAX_CONDITIONS = 64;  // per transition

// A missing key gives the fallback as it is, without a range check; only a value from the file
// goes through AssetNumber with the limits.
float Number(const Json& j, const char* key, float fallback, const std::string& file, const std::string& pointer,
             double min, double max, const char* what) {
    if (!j.contains(key)) return fallback;
    return static_cast<float>(AssetNumber(j[key], file, pointer + "/" + key, min, max, what));
}

// The test is on how the number is written, not on its value: 3 is accepted, while 3.0 is stored
// as a float and refused. The limits of a thousand million lie within a 32-bit int.
int WholeNumber(const Json& j, const std::string& file, const std::string& pointer) {
    if (!j.is_number_integer()) Fail(file, pointer, "expected a whole number");
    return static_cast<int>(AssetNumber(j, file, pointer, -1e9, 1e9, "a whole number"));
}

ParameterKind ReadKind(const Json& j, const std::string& file, const std::string& pointer) {
    const std::string s = Text(j, "type", file, pointer);
    if (s == "trigger") return ParameterKind::Trigger;
    if (s == "bool") return ParameterKind::Bool;
    if (s == "float") return ParameterKind::Float;
    if (s == "int") return ParameterKind::Int;
    Fail(file, pointer + "/type", "unknown parameter type \"" + s + "\" (trigger, bool, float or int)");
}

// Needs the controller's parameters to be complete, since the condition keeps an index into them.
// The parameter's kind decides which tests are allowed, so ConditionsHold can later read the
// matching value without checking the kind.
TransitionCondition ReadCondition(const AnimatorController& c, const Json& j, const std::string& file,
                                  const std::string& pointer) {
    if (!j.is_object()) Fail(file, pointer, "expected {\"parameter\": \"Name\", ...}");
    RequireKnownKeys(j, {"parameter", "is", "equals", "notEquals", "above", "below"}, file, pointer);
    const std::string name = Text(j, "parameter", file, pointer);
    TransitionCondition cond;
    cond.parameter = c.FindParameter(AnimatorNameId(name));
    if (cond.parameter < 0) Fail(file, pointer + "/parameter", "no parameter named \"" + name + "\"");
    const ParameterKind kind = c.parameters[static_cast<size_t>(cond.parameter)].kind;
    // Fail throws, so a call to this never comes back and the code after it can rely on the right
    // kind.
    const auto wrong = [&](const char* what) {
        Fail(file, pointer, "\"" + name + "\" cannot be tested with " + what);
    };
    // Each key present adds 1. {"parameter": "Speed", "above": 1, "below": 5} makes 2 and is
    // refused; a range is written as two conditions on the same transition, which must both hold.
    const int tests = static_cast<int>(j.contains("is")) + j.contains("equals") + j.contains("notEquals") +
                      j.contains("above") + j.contains("below");
    if (tests > 1) Fail(file, pointer, "one test per condition");
    if (j.contains("is")) {
        if (kind != ParameterKind::Bool) wrong("\"is\" (bools only)");
        if (!j["is"].is_boolean()) Fail(file, pointer + "/is", "expected true or false");
        cond.kind = ConditionKind::BoolIs;
        cond.boolValue = j["is"].get<bool>();
    } else if (j.contains("equals") || j.contains("notEquals")) {
        // With the count at most 1, exactly one of the two keys is present here, so the other
        // needs no test.
        const char* key = j.contains("equals") ? "equals" : "notEquals";
        if (kind != ParameterKind::Int) wrong("\"equals\" (ints only)");
        cond.kind = j.contains("equals") ? ConditionKind::IntEquals : ConditionKind::IntNotEquals;
        cond.intValue = WholeNumber(j[key], file, pointer + "/" + key);
    } else if (j.contains("above") || j.contains("below")) {
        const char* key = j.contains("above") ? "above" : "below";
        // An int may be given a fractional threshold, because it is compared as a float.
        if (kind != ParameterKind::Float && kind != ParameterKind::Int) wrong("a threshold (floats and ints only)");
        cond.kind = j.contains("above") ? ConditionKind::Above : ConditionKind::Below;
        cond.threshold = Number(j, key, 0, file, pointer, -1e9, 1e9, "a threshold");
    } else {
        // With no test at all only a trigger makes sense: {"parameter": "Jump"} holds while Jump
        // is set. A bool must say "is", even when true is wanted.
        if (kind != ParameterKind::Trigger) Fail(file, pointer, "\"" + name + "\" is not a trigger: say what to test");
        cond.kind = ConditionKind::TriggerSet;
    }
    return cond;
}

}  // namespace

// The result is an index into parameters, or -1. Conditions and speed parameters store it, and
// each animator copies its parameters in the same order so that the index fits there too.
int AnimatorController::FindParameter(int id) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// Compares the names themselves, exactly and with regard to case; -1 when there is none.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::LoadAsset(const AssetSource& src) {
    auto c = FromJson(src.ReadJson(), src.path);
    // FromJson uses the path only in its messages, so the controller is given it here, while the
    // pointer still allows changes.
    c->assetPath = src.path;
    return c;
}

// Nothing half-read gets out: the first error throws, and the controller built so far is dropped
// with its pointer.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& j, const std::string& file) {
    if (!j.is_object()) Fail(file, "", "expected a controller object {\"states\": [...], ...}");
    RequireKnownKeys(j, {"parameters", "defaultState", "states", "transitions"}, file, "");
    auto c = std::make_shared<AnimatorController>();

    if (j.contains("parameters")) {
        const Json& ps = j["parameters"];
        if (!ps.is_array()) Fail(file, "/parameters", "expected a list of parameters");
        RequireAtMost(ps.size(), MAX_PARAMETERS, file, "/parameters", "parameters");
        for (size_t i = 0; i < ps.size(); ++i) {
            const std::string p = "/parameters/" + std::to_string(i);
            const Json& pj = ps[i];
            if (!pj.is_object()) Fail(file, p, "expected {\"name\": \"Name\", \"type\": \"bool\"}");
            RequireKnownKeys(pj, {"name", "type", "default"}, file, p);
            AnimatorParameterDef def;
            def.name = Text(pj, "name", file, p);
            def.id = AnimatorNameId(def.name);
            def.kind = ReadKind(pj, file, p);
            // Compared by id, since that is how animators find a parameter; two different names
            // with the same id would be refused as well. Done before the push, so a parameter does
            // not meet itself.
            if (c->FindParameter(def.id) >= 0) Fail(file, p + "/name", "a second parameter named \"" + def.name + "\"");
            if (pj.contains("default")) {
                const Json& d = pj["default"];
                // Only the field of the parameter's own kind is filled; the others keep their
                // initial values. The trigger case throws and so does not run on into the next.
                switch (def.kind) {
                    case ParameterKind::Trigger: Fail(file, p + "/default", "a trigger has no default");
                    case ParameterKind::Bool:
                        if (!d.is_boolean()) Fail(file, p + "/default", "expected true or false");
                        def.defaultBool = d.get<bool>();
                        break;
                    case ParameterKind::Int:
                        def.defaultInt = WholeNumber(d, file, p + "/default");
                        break;
                    case ParameterKind::Float:
                        def.defaultFloat = static_cast<float>(AssetNumber(d, file, p + "/default", -1e9, 1e9));
                        break;
                }
            }
            c->parameters.push_back(std::move(def));
        }
    }

    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) {
        Fail(file, "/states", "expected a list of at least one state");
    }
    RequireAtMost(j["states"].size(), MAX_STATES, file, "/states", "states");
    const Json& ss = j["states"];
    for (size_t i = 0; i < ss.size(); ++i) {
        const std::string p = "/states/" + std::to_string(i);
        const Json& sj = ss[i];
        if (!sj.is_object()) Fail(file, p, "expected {\"name\": \"Name\", \"clip\": \"animation/clips/x.json\"}");
        RequireKnownKeys(sj, {"name", "clip", "speed", "speedParameter", "loop"}, file, p);
        AnimatorStateDef s;
        s.name = Text(sj, "name", file, p);
        s.nameId = AnimatorNameId(s.name);
        // Names must be unique because transitions, defaultState and Play find a state by name and
        // would only reach the first.
        if (c->FindState(s.name) >= 0) Fail(file, p + "/name", "a second state named \"" + s.name + "\"");
        s.clip = Assets::Get<AnimationClip>(Text(sj, "clip", file, p), file, p + "/clip");
        // The clip's own setting is the default and the state may override it, so one clip can
        // loop in one state and play once in another.
        s.loop = s.clip->loop;
        if (sj.contains("loop")) {
            if (!sj["loop"].is_boolean()) Fail(file, p + "/loop", "expected true or false");
            s.loop = sj["loop"].get<bool>();
        }
        // A negative speed runs the state's time backwards, and 0 holds it still.
        s.speed = Number(sj, "speed", 1, file, p, -100, 100, "a speed factor");
        if (sj.contains("speedParameter")) {
            const std::string name = Text(sj, "speedParameter", file, p);
            s.speedParameter = c->FindParameter(AnimatorNameId(name));
            // The index is tested first, as -1 must not reach the list. Only a float will do,
            // because StateRate reads the float value without looking at the kind.
            if (s.speedParameter < 0 ||
                c->parameters[static_cast<size_t>(s.speedParameter)].kind != ParameterKind::Float) {
                Fail(file, p + "/speedParameter", "no float parameter named \"" + name + "\"");
            }
        }
        c->states.push_back(std::move(s));
    }
    if (j.contains("defaultState")) {
        if (!j["defaultState"].is_string()) Fail(file, "/defaultState", "expected a state name");
        // An empty name passes the string test but still fails here, since no state can have one.
        // Without the key, defaultState keeps its initial value.
        c->defaultState = c->FindState(j["defaultState"].get<std::string>());
        if (c->defaultState < 0) Fail(file, "/defaultState", "no such state");
    }

    if (j.contains("transitions")) {
        const Json& ts = j["transitions"];
        if (ts.is_array()) RequireAtMost(ts.size(), MAX_TRANSITIONS, file, "/transitions", "transitions");
        if (!ts.is_array()) Fail(file, "/transitions", "expected a list of transitions");
        for (size_t i = 0; i < ts.size(); ++i) {
            const std::string p = "/transitions/" + std::to_string(i);
            const Json& tj = ts[i];
            if (!tj.is_object()) Fail(file, p, "expected {\"from\": \"A\", \"to\": \"B\", ...}");
            RequireKnownKeys(tj, {"from", "to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"},
                      file, p);
            AnimatorTransition t;
            const std::string from = Text(tj, "from", file, p);
            // The word "any" is taken: a state of that name can be a target but not a source. For
            // "any", from keeps its initial value, and the negative test further down tells such
            // transitions apart.
            if (from != "any") {
                t.from = c->FindState(from);
                if (t.from < 0) Fail(file, p + "/from", "no state named \"" + from + "\"");
            }
            t.to = c->FindState(Text(tj, "to", file, p));
            if (t.to < 0) Fail(file, p + "/to", "no such state");
            if (tj.contains("conditions")) {
                const Json& cs = tj["conditions"];
                if (!cs.is_array()) Fail(file, p + "/conditions", "expected a list of conditions");
                RequireAtMost(cs.size(), MAX_CONDITIONS, file, p + "/conditions", "conditions per transition");
                for (size_t k = 0; k < cs.size(); ++k) {
                    t.conditions.push_back(ReadCondition(*c, cs[k], file, p + "/conditions/" + std::to_string(k)));
                }
            }
            if (tj.contains("exitTime")) {
                t.hasExitTime = true;
                // Counted in passes of the clip, so 2.5 is halfway through the third pass of a
                // looping state. The fallback is not used, as the key is known to be present.
                t.exitTime = Number(tj, "exitTime", 1, file, p, 0, 1000, "a normalised exit time");
            }
            // With neither, ConditionsHold and ExitTimeReached would both be true at once, and the
            // transition would fire in the first frame it was tried.
            if (t.conditions.empty() && !t.hasExitTime) {
                Fail(file, p, "a transition needs conditions or an exit time");
            }
            // A duration of 0 makes a cut: Begin then starts the new state without a fade. The
            // offset, from 0 to 1, is where in its clip the new state starts.
            t.duration = Number(tj, "duration", t.duration, file, p, 0, 60, "a cross-fade in seconds");
            t.offset = Number(tj, "offset", 0, file, p, 0, 1, "a normalised start time");
            if (tj.contains("canTransitionToSelf")) {
                if (!tj["canTransitionToSelf"].is_boolean()) Fail(file, p + "/canTransitionToSelf", "expected true or false");
                t.canTransitionToSelf = tj["canTransitionToSelf"].get<bool>();
            }
            // Taken before the push, so it is the place the transition is about to get. Indices
            // stay right when the growing vector moves its elements, which pointers would not.
            const int index = static_cast<int>(c->transitions.size());
            if (t.from < 0) {
                c->anyStateTransitions.push_back(index);
            } else {
                // Appended in file order, and TryTransitions takes the first that fits, so of two
                // transitions from one state the one written earlier in the file wins.
                c->states[static_cast<size_t>(t.from)].transitions.push_back(index);
            }
            c->transitions.push_back(std::move(t));
        }
    }
    return c;
}

}  // namespace platform
