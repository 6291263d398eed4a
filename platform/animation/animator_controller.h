#pragma once
// AnimatorController: the state machine an Animator plays, as JSON under
// assets/animation/:
//
//   {
//     "parameters": [{"name": "Move", "type": "bool"}, {"name": "MoveSpeed", "type": "float", "default": 1},
//                    {"name": "Jump1", "type": "trigger"}, {"name": "Dance", "type": "int"}],
//     "defaultState": "Idle",
//     "states": [{"name": "Idle", "clip": "animation/clips/idle.json"},
//                {"name": "Run", "clip": "animation/clips/run.json", "speed": 1, "speedParameter": "MoveSpeed"}],
//     "transitions": [
//       {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Move", "is": true}], "duration": 0.15},
//       {"from": "any", "to": "Jump1", "conditions": [{"parameter": "Jump1"}], "duration": 0.05},
//       {"from": "Jump1", "to": "Run", "exitTime": 0.95, "duration": 0.1}
//     ]
//   }
//
// Conditions: a trigger by its name alone (set, and consumed when the transition fires);
// a bool with "is"; an int with "equals" (or "notEquals"); a float or int with "above"
// or "below" (strict). A state's "loop" overrides its clip's. "exitTime" is a normalised
// time of the source state: the transition waits for it (for a looping state with an
// exit time below 1, the next pass through it). "duration" is the cross-fade in seconds.
// Transitions "from": "any" are tried first, in file order, then the current state's;
// an any-state transition never restarts the state it leads to unless it says
// "canTransitionToSelf": true — its triggers are consumed all the same, since what they
// asked for is already playing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/scene/assets.h"

namespace platform {

// The stable id of a parameter or state name: 32-bit FNV-1a of its bytes.
constexpr int AnimatorNameId(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

enum class ParameterKind { Trigger, Bool, Float, Int };

struct AnimatorParameterDef {
    std::string name;
    int id = 0;  // AnimatorNameId(name)
    ParameterKind kind = ParameterKind::Bool;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionKind { TriggerSet, BoolIs, IntEquals, IntNotEquals, Above, Below };

struct TransitionCondition {
    int parameter = 0;  // index into AnimatorController::parameters
    ConditionKind kind = ConditionKind::TriggerSet;
    bool boolValue = true;
    int intValue = 0;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1 for any state
    int to = 0;
    std::vector<TransitionCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0.1f;  // cross-fade, seconds
    float offset = 0;       // normalised start time in the destination
    bool canTransitionToSelf = false;
};

struct AnimatorStateDef {
    std::string name;
    int nameId = 0;  // AnimatorNameId(name): compare with AnimatorStateInfo::nameId
    AnimationClipRef clip;
    float speed = 1;
    int speedParameter = -1;  // index of a float parameter that multiplies the speed, or -1
    bool loop = false;
    std::vector<int> transitions;  // indices into AnimatorController::transitions, in file order
};

class AnimatorController {
public:
    std::string assetPath;
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;
    int defaultState = 0;

    static std::shared_ptr<const AnimatorController> LoadAsset(const AssetSource& src);
    // Parses a controller; clips are loaded through Assets. Errors name `file` and the pointer.
    static std::shared_ptr<AnimatorController> FromJson(const Json& j, const std::string& file);

    int FindParameter(int id) const;
    int FindState(std::string_view name) const;
};

using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

}  // namespace platform
