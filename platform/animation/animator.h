#pragma once
// Animator: plays an AnimatorController on the bones under its object (a figure's
// model, a truck, a cannon). The Animation system advances every live animator once a
// frame, after the tweens, by the frame's scaled time × `speed`.
//
// Parameters are addressed by id: compute `Animator::ParameterId("Move")` once and pass
// the id. Setting a parameter the controller does not have is ignored (with one warning
// per animator). A trigger stays set until a transition that tests it fires; setting it
// twice before then still fires that transition once.
//
// Root motion: clips may carry a root displacement. While `applyRootMotion` is on, the
// animator moves `rootMotionTarget` — by default the animator object's parent, i.e. the
// figure itself, so a leap carries the figure (and its body and volumes) forward; an
// animator on a root object moves its own object. The displacement is in the model's
// frame and scale. While it is off, the root stays where the game puts it.
//
// Events: a clip's event calls its method, by name, on every registered component of
// the animator's object that has it (fields.h `Method`), once per pass of the clip, with
// its int argument when the method takes one.
//
// The pose: each frame the animator writes the local rotation (and position and scale,
// where a clip animates them) of every bone any of its clips names; bones a state's
// clip leaves alone return to their rest pose (their local transform when the animator
// was bound). While a Puppet above the animator is dead the ragdoll owns the bones and
// the animator leaves them alone (its state machine keeps running).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/animation/rig_pose.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {

class Animation;
class Puppet;

struct AnimatorStateInfo {
    int nameId = 0;              // AnimatorNameId of the state's name
    float length = 0;            // seconds of one pass of the state's clip
    float normalizedTime = 0;    // passes played: 0.5 halfway through the first, 2.25 into the third
    float speed = 0;             // effective rate: state speed × its speed parameter × animator speed
    bool loop = false;
    bool IsName(std::string_view name) const { return nameId == AnimatorNameId(name); }
};

class Animator : public Component {
public:
    // --- Scene fields
    AnimatorControllerRef controller;
    bool applyRootMotion = false;
    float speed = 1;                    // multiplies every state's rate
    Ref<SceneObject> rootMotionTarget;  // null: the parent (or this object when it has none)
    std::string startState;             // "" = the controller's default state

    static void Describe(FieldTable<Animator>& t);
    static int ParameterId(std::string_view name) { return AnimatorNameId(name); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // --- Parameters
    void SetTrigger(int id);
    void ResetTrigger(int id);
    void SetBool(int id, bool value);
    void SetFloat(int id, float value);
    void SetInteger(int id, int value);
    bool GetBool(int id) const;  // also a trigger's pending state
    float GetFloat(int id) const;
    int GetInteger(int id) const;
    bool HasParameter(int id) const;

    // --- State
    // The state playing (during a cross-fade: the state being faded into).
    AnimatorStateInfo GetCurrentStateInfo() const;
    bool IsInTransition() const { return fading_; }
    // Jumps to a state by name at a normalised time, without a cross-fade. False if there is none.
    bool Play(std::string_view state, float normalizedTime = 0);

    // One step of `seconds` of game time (the Animation system calls it; tests may too).
    void Advance(float seconds);
    // Finds the bones again and takes their current local transforms as the rest pose.
    void Rebind();
    // Asks the memory for what the next Advance reads: first (bones false) the handles
    // of its bones and its ragdoll and its parameters, then (bones true) the bones'
    // transforms. The Animation system calls it a few animators ahead: a big crowd's
    // figures lie all over the heap, and each would otherwise wait for each bone.
    void FetchAhead(bool bones) const;
    // Bones this animator drives (for tools and tests).
    size_t BoneCount() const { return bones_.size(); }

private:
    struct Param {
        int id;
        ParameterKind kind;
        float f;
        int i;
        bool b;
    };
    struct Playback {
        int state = -1;
        double time = 0;      // normalised, unwrapped
        double previous = 0;  // before this frame's step
    };

    void EnsureBound();
    Param* FindParam(int id);
    const Param* FindParam(int id) const;
    void WarnUnknown(int id) const;
    float StateRate(int state) const;  // normalised time per second of animator time
    void Step(Playback& p, float seconds);
    void FireEvents(const Playback& p);
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    bool TryTransitions();
    void Begin(const AnimatorTransition& t);
    // The pose of `p`: the one the Animation system shares this pass, or sampled into `own`.
    const RigPose& Sample(const Playback& p, RigPose& own) const;
    void WritePose(const RigPose& pose);
    void ApplyRoot(const Vec3& localDelta);
    bool RagdollOwnsBones() const;

    std::vector<Param> params_;
    std::vector<Ref<SceneObject>> bones_;
    std::shared_ptr<const RigShape> shape_;  // rest pose and channel map, shared by every animator of the same rig
    Animation* system_ = nullptr;            // shares sampled poses between animators; null in a bare world
    RigPose current_, previous_, out_;
    Playback now_, before_;
    bool bound_ = false;
    bool fading_ = false;
    bool beforeIsSnapshot_ = false;  // a fade interrupted mid-way fades from a frozen pose
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    mutable bool warnedUnknown_ = false;
    bool warnedEvent_ = false;
    Ref<Puppet> puppet_;
};

}  // namespace platform
