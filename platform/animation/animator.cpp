/*
 * Runs a controller's state machine for one figure and writes the resulting pose onto its bones.
 * Binding resolves the clips' bone names to objects, copies the parameters and builds the rig
 * shape; the frame code indexes those arrays, so binding must come first. Each Advance then steps
 * playback, applies root motion, fires clip events, tries transitions and writes the pose, in that
 * order. The setters only store parameter values, which the next Advance tests. A fade keeps two
 * playbacks running, or one playback and a frozen pose when it was interrupted.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/animation/animation_system.h"
#include "platform/physics/puppet.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"

namespace platform {

void Animator::Describe(FieldTable<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("speed", &Animator::speed)
        .Field("rootMotionTarget", &Animator::rootMotionTarget)
        .Field("startState", &Animator::startState);
}
BLASTLINE_COMPONENT(Animator);

// ------------------------------------------------------------------ lifecycle

void Animator::OnCreate() { EnsureBound(); }

// Add reads BoneCount to size the shared poses, and that is 0 until the bones are bound. In a
// world without the Animation service nothing is registered.
void Animator::OnEnable() {
    if (auto* system = GetWorld().Service<Animation>()) system->Add(*this);
}

void Animator::OnDisable() {
    if (auto* system = GetWorld().Service<Animation>()) system->Remove(*this);
}

// ------------------------------------------------------------------ binding

namespace {
// A bare name is looked for among all direct children before going deeper, but the descent is
// depth first. With children A and B, where A/x/hand and B/hand exist, "hand" finds A/x/hand; a
// clip that means the other must name it by a path with a slash. Null when nothing matches.
SceneObject* FindBone(SceneObject& root, std::string_view name) {
    if (name == ".") return &root;
    if (name.find('/') != std::string_view::npos) return root.Find(name);
    for (SceneObject* child : root.Children()) {
        if (child->name == name) return child;
    }
    for (SceneObject* child : root.Children()) {
        if (SceneObject* found = FindBone(*child, name)) return found;
    }
    return nullptr;
}
}  // namespace

// Without a controller both pointers are null, so once bound_ is set an animator with none does
// not bind again every frame.
void Animator::EnsureBound() {
    // A controller put in after binding binds again: the bones and states are its own.
    const AnimatorController* bound = shape_ ? shape_->controller.get() : nullptr;
    if (!bound_ || bound != controller.get()) Rebind();
}

// Starts over: parameters return to their defaults, pending triggers and any fade are lost, and
// playback begins at the start state. The rest pose is read from the bones as they stand, so a
// call in mid-animation makes that posture the rest pose.
void Animator::Rebind() {
    bound_ = true;
    params_.clear();
    bones_.clear();
    shape_.reset();
    fading_ = false;
    if (!controller) return;
    for (const auto& def : controller->parameters) {
        // Kept in the controller's order, because conditions and speed parameters refer to them by
        // index.
        params_.push_back(Param{def.id, def.kind, def.defaultFloat, def.defaultInt, def.defaultBool});
    }
    SceneObject& self = Object();
    auto shape = std::make_shared<RigShape>();
    shape->controller = controller;
    for (const auto& state : controller->states) {
        std::vector<int> map;
        for (const auto& ch : state.clip->channels) {
            SceneObject* bone = FindBone(self, ch.bone);
            if (!bone) {
                Log::Warn("Animator on " + self.Path() + ": " + state.clip->assetPath + " names bone \"" + ch.bone +
                          "\", which is not under it");
                // Keeps the map at one entry per channel, so that a channel's position in the clip
                // still leads to its bone; -1 marks a channel without one.
                map.push_back(-1);
                continue;
            }
            int index = -1;
            // Matched by object, not by name: "hand" and "arm/hand" can lead to the same bone,
            // which must have a single slot.
            for (size_t i = 0; i < bones_.size(); ++i) {
                if (bones_[i].Get() == bone) index = static_cast<int>(i);
            }
            if (index < 0) {
                index = static_cast<int>(bones_.size());
                bones_.push_back(bone->Self());
                // These arrays run parallel to bones_: whatever is added to one must be added to
                // all, at the same index.
                shape->restPosition.push_back(bone->LocalPosition());
                shape->restRotation.push_back(bone->LocalRotation());
                shape->restScale.push_back(bone->LocalScale());
                shape->parts.push_back(0);
            }
            // Gathered over the clips of all states, so a bone that only one state moves is still
            // written while another plays.
            uint8_t& parts = shape->parts[static_cast<size_t>(index)];
            if (!ch.rotation.empty()) parts |= RigShape::ROTATES;
            if (!ch.position.empty()) parts |= RigShape::MOVES;
            if (!ch.scale.empty()) parts |= RigShape::SCALES;
            map.push_back(index);
        }
        shape->channelBones.push_back(std::move(map));
    }
    system_ = GetWorld().Service<Animation>();
    shape_ = system_ ? system_->ShareShape(std::move(shape)) : std::move(shape);
    // Sized to the bones because the fade writes them by bone index; Advance does nothing when
    // out_ and bones_ differ in size.
    for (RigPose* p : {&current_, &previous_, &out_}) {
        p->position.assign(bones_.size(), Vec3(0));
        p->rotation.assign(bones_.size(), QuatIdentity());
        p->scale.assign(bones_.size(), Vec3(1));
    }
    int start = controller->defaultState;
    if (!startState.empty()) {
        start = controller->FindState(startState);
        if (start < 0) {
            Log::Warn("Animator on " + self.Path() + ": " + controller->assetPath + " has no state \"" + startState +
                      "\"; starting in its default state");
            start = controller->defaultState;
        }
    }
    now_ = Playback{start, 0, -1e-6};
    before_ = Playback{};
    // A ragdoll above the model takes the bones over when it dies.
    puppet_ = self.GetComponentInParent<Puppet>();
}

// ------------------------------------------------------------------ parameters

Animator::Param* Animator::FindParam(int id) {
    // Binding first matters to the setters: a value stored before it would be wiped when Rebind
    // refills the parameters. The pointer returned is good only until the next Rebind.
    EnsureBound();
    for (auto& p : params_) {
        if (p.id == id) return &p;
    }
    WarnUnknown(id);
    return nullptr;
}

// Neither binds nor warns, so before binding the getters find no parameters and give false or 0.
const Animator::Param* Animator::FindParam(int id) const {
    for (const auto& p : params_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

void Animator::WarnUnknown(int id) const {
    if (warnedUnknown_) return;
    warnedUnknown_ = true;
    Log::Warn("Animator on " + Object().Path() + ": its controller " +
              (controller ? controller->assetPath : std::string("(none)")) + " has no parameter with id " +
              std::to_string(id) + " (further unknown parameters are not reported)");
}

// A known id of another kind is ignored without a warning, here and in the other setters; only
// unknown ids are reported.
void Animator::SetTrigger(int id) {
    if (Param* p = FindParam(id); p && p->kind == ParameterKind::Trigger) p->b = true;
}
void Animator::ResetTrigger(int id) {
    if (Param* p = FindParam(id); p && p->kind == ParameterKind::Trigger) p->b = false;
}
void Animator::SetBool(int id, bool value) {
    if (Param* p = FindParam(id); p && p->kind == ParameterKind::Bool) p->b = value;
}
void Animator::SetFloat(int id, float value) {
    if (Param* p = FindParam(id); p && p->kind == ParameterKind::Float) p->f = value;
}
void Animator::SetInteger(int id, int value) {
    if (Param* p = FindParam(id); p && p->kind == ParameterKind::Int) p->i = value;
}
bool Animator::GetBool(int id) const {
    const Param* p = FindParam(id);
    return p && p->b;
}
float Animator::GetFloat(int id) const {
    const Param* p = FindParam(id);
    return p ? p->f : 0.0f;
}
int Animator::GetInteger(int id) const {
    const Param* p = FindParam(id);
    return p ? p->i : 0;
}
bool Animator::HasParameter(int id) const { return FindParam(id) != nullptr; }

// ------------------------------------------------------------------ state

float Animator::StateRate(int state) const {
    // The animator's own speed is left out, since Advance applies it to the step. With a state
    // speed of 1.5, a speed parameter at 2 and a clip of 3 seconds, 1.5 × 2 / 3 gives one pass a
    // second.
    const AnimatorStateDef& s = controller->states[static_cast<size_t>(state)];
    float rate = s.speed;
    if (s.speedParameter >= 0) rate *= params_[static_cast<size_t>(s.speedParameter)].f;
    return rate / s.clip->length;
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const {
    AnimatorStateInfo info;
    if (!controller || now_.state < 0) return info;
    const AnimatorStateDef& s = controller->states[static_cast<size_t>(now_.state)];
    info.nameId = s.nameId;
    info.length = s.clip->length;
    info.normalizedTime = static_cast<float>(std::max(0.0, now_.time));
    // StateRate has divided by the clip's length; multiplying it back leaves the plain factor. One
    // pass a second of a 3-second clip reads as 3 at animator speed 1.
    info.speed = StateRate(now_.state) * s.clip->length * speed;
    info.loop = s.loop;
    return info;
}

// An unknown name leaves the current playback and fade untouched. Parameters and pending triggers
// are kept, so the next Advance may already leave the new state.
bool Animator::Play(std::string_view state, float normalizedTime) {
    EnsureBound();
    if (!controller) return false;
    const int index = controller->FindState(state);
    if (index < 0) return false;
    now_ = Playback{index, normalizedTime, normalizedTime - 1e-6};
    fading_ = false;
    return true;
}

// ------------------------------------------------------------------ the frame

void Animator::Advance(float seconds) {
    EnsureBound();
    if (!controller || !shape_ || bones_.size() != out_.rotation.size()) return;
    const float step = seconds * speed;

    // 1. Time runs on in the state (and in the one being faded out); events fire.
    Step(now_, step);
    const bool fadingFromState = fading_ && !beforeIsSnapshot_;
    if (fadingFromState) Step(before_, step);
    float weight = 1;
    if (fading_) {
        // The magnitude counts, so a fade also completes when the animator runs backwards. At
        // speed 2 a fade of 0.2 takes 0.1 seconds of game time; at speed 0 it stands still.
        fadeElapsed_ += std::abs(step);
        weight = fadeDuration_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeDuration_) : 1.0f;
    }

    // 2. Root motion of this step, weighted like the pose.
    if (applyRootMotion) {
        const auto& clip = *controller->states[static_cast<size_t>(now_.state)].clip;
        // At weight 0.25 the figure travels a quarter of the new clip's step and three quarters of
        // the old one's. A frozen pose has no playback, so after an interruption only the weighted
        // new step moves the root.
        Vec3 delta = clip.RootDelta(now_.previous, now_.time) * weight;
        if (fadingFromState) {
            const auto& from = *controller->states[static_cast<size_t>(before_.state)].clip;
            delta += from.RootDelta(before_.previous, before_.time) * (1 - weight);
        }
        if (delta != Vec3(0)) ApplyRoot(delta);
    }

    FireEvents(now_);
    if (fadingFromState) FireEvents(before_);
    // Ended before the transitions are tried, so that one starting this frame fades from a running
    // state and not from a snapshot.
    if (fading_ && weight >= 1) fading_ = false;

    // 3. At most one transition a frame; the new state starts from its offset.
    TryTransitions();

    // 4. The pose.
    if (RagdollOwnsBones()) return;
    if (!fading_) {
        WritePose(Sample(now_, out_));
    } else {
        // Each side has a buffer of its own because out_ takes the result. Sample may return a
        // shared pose and leave the buffer unwritten, so only the returned reference counts.
        const RigPose& to = Sample(now_, current_);
        const RigPose& from = beforeIsSnapshot_ ? previous_ : Sample(before_, previous_);
        // Worked out again because TryTransitions may just have begun a fade: with fadeElapsed_
        // back at 0, this frame still shows the old pose in full.
        const float w = fadeDuration_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeDuration_) : 1.0f;
        for (size_t i = 0; i < bones_.size(); ++i) {
            out_.position[i] = glm::mix(from.position[i], to.position[i], w);
            out_.scale[i] = glm::mix(from.scale[i], to.scale[i], w);
            Quat a = from.rotation[i];
            // A quaternion and its negative are the same rotation. Without the flip, a pair with a
            // negative dot product would blend the long way round.
            if (glm::dot(a, to.rotation[i]) < 0) a = -a;
            out_.rotation[i] = glm::normalize(glm::mix(a, to.rotation[i], w));
        }
        WritePose(out_);
    }
}

// Time is never wrapped, so that floor can tell passes apart later: at a rate of 0.5, a step of
// 0.1 seconds takes 2.98 to 3.03, which is into the fourth pass.
void Animator::Step(Playback& p, float seconds) {
    p.previous = p.time;
    p.time += static_cast<double>(StateRate(p.state)) * seconds;
}

void Animator::FireEvents(const Playback& p) {
    const AnimatorStateDef& s = controller->states[static_cast<size_t>(p.state)];
    const auto& events = s.clip->events;
    // A state that stands still or runs backwards fires nothing.
    if (events.empty() || p.time <= p.previous) return;
    for (const ClipEvent& e : events) {
        // Passes of the event time inside (previous, time]; a non-looping state has one pass.
        int passes;
        if (s.loop) {
            // With an event at 0.5 and a step from 0.4 to 2.6, floor(2.1) - floor(-0.1) is 2 -
            // (-1) = 3 passes: at 0.5, 1.5 and 2.5. A step ending exactly on the event counts it,
            // and the next one, starting there, does not.
            passes = static_cast<int>(std::floor(p.time - e.time) - std::floor(p.previous - e.time));
            passes = std::min(passes, 4);  // a huge step fires a few, not thousands
        } else {
            passes = (p.previous < e.time && e.time <= p.time) ? 1 : 0;
        }
        for (int n = 0; n < passes; ++n) {
            bool received = false;
            // By index: a method may add components to this object.
            const auto& components = Object().Components();
            for (size_t i = 0; i < components.size(); ++i) {
                Component& c = *components[i];
                if (!c.IsActiveAndEnabled()) continue;
                const TypeInfo* type = c.Type();
                const MethodInfo* m = type ? type->FindMethod(e.method) : nullptr;
                if (!m) continue;
                received = true;
                m->call(c, e.argument);
            }
            // A disabled component does not count as a receiver. The flag covers all events
            // together, so an animator warns once however many of them go unheard.
            if (!received && !warnedEvent_) {
                warnedEvent_ = true;
                Log::Warn("Animator on " + Object().Path() + ": event \"" + e.method + "\" of " + s.clip->assetPath +
                          " has no receiver on this object");
            }
        }
    }
}

// An empty list holds, which leaves the decision to the exit time.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        const Param& p = params_[static_cast<size_t>(c.parameter)];
        // Ints meet a threshold as floats, so 3 is above 2.5. Both threshold tests are strict: a
        // value equal to the threshold passes neither.
        const float value = p.kind == ParameterKind::Int ? static_cast<float>(p.i) : p.f;
        switch (c.kind) {
            case ConditionKind::TriggerSet: if (!p.b) return false; break;
            case ConditionKind::BoolIs: if (p.b != c.boolValue) return false; break;
            case ConditionKind::IntEquals: if (p.i != c.intValue) return false; break;
            case ConditionKind::IntNotEquals: if (p.i == c.intValue) return false; break;
            case ConditionKind::Above: if (!(value > c.threshold)) return false; break;
            case ConditionKind::Below: if (!(value < c.threshold)) return false; break;
        }
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t) const {
    if (!t.hasExitTime) return true;
    const bool loop = controller->states[static_cast<size_t>(now_.state)].loop;
    // With an exit time of 0.75, a step from 0.7 to 0.8 compares floor(0.05) = 0 with floor(-0.05)
    // = -1 and passes; from 0.8 to 0.9 it is 0 against 0, and fails until 1.75 is crossed. Any
    // conditions must therefore hold in the very frame of the crossing.
    if (loop && t.exitTime < 1) {
        // The next pass through the exit time, not any time after the first one.
        return std::floor(now_.time - t.exitTime) > std::floor(now_.previous - t.exitTime);
    }
    // Once reached, this stays true while time runs forward. Time runs past 1 even without a loop,
    // so an exit time of 1.5 waits half a pass beyond the clip's end.
    return now_.time >= t.exitTime;
}

// Triggers this transition does not test stay pending for others.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (const auto& c : t.conditions) {
        if (c.kind == ConditionKind::TriggerSet) params_[static_cast<size_t>(c.parameter)].b = false;
    }
}

bool Animator::TryTransitions() {
    // Any-state transitions are tried before the state's own, and the first that fits wins, so
    // their order in the controller is their priority.
    for (int index : controller->anyStateTransitions) {
        const AnimatorTransition& t = controller->transitions[static_cast<size_t>(index)];
        if (!ConditionsHold(t) || !ExitTimeReached(t)) continue;
        if (t.to == now_.state && !t.canTransitionToSelf) {
            ConsumeTriggers(t);  // already playing what the trigger asks for
            continue;
        }
        Begin(t);
        return true;
    }
    for (int index : controller->states[static_cast<size_t>(now_.state)].transitions) {
        const AnimatorTransition& t = controller->transitions[static_cast<size_t>(index)];
        if (ConditionsHold(t) && ExitTimeReached(t)) {
            Begin(t);
            return true;
        }
    }
    return false;
}

void Animator::Begin(const AnimatorTransition& t) {
    ConsumeTriggers(t);
    if (t.duration > 0) {
        if (fading_) {
            // Interrupted mid-fade: fade on from the pose shown last frame.
            std::swap(previous_, out_);
            // After the swap previous_ holds the frozen pose, and out_ has a spare buffer of the
            // same size for the next blend to overwrite.
            beforeIsSnapshot_ = true;
        } else {
            // Copied before now_ is replaced below. Advance goes on stepping this copy, so the old
            // state keeps moving while it fades out.
            before_ = now_;
            beforeIsSnapshot_ = false;
        }
        fading_ = true;
        fadeElapsed_ = 0;
        fadeDuration_ = t.duration;
    } else {
        // Also cuts short a fade that was under way.
        fading_ = false;
    }
    now_ = Playback{t.to, t.offset, t.offset - 1e-6};
}

const RigPose& Animator::Sample(const Playback& p, RigPose& own) const {
    const AnimatorStateDef& s = controller->states[static_cast<size_t>(p.state)];
    // Times below 0 show the clip's start. A loop wraps 2.25 to 0.25 and exactly 1 to 0; without a
    // loop 1 is kept, so the end pose holds.
    double t = std::max(0.0, p.time);
    if (s.loop) {
        t -= std::floor(t);
    } else {
        t = std::min(t, 1.0);
    }
    const float u = static_cast<float>(t);
    if (system_) {
        if (const RigPose* shared = system_->SharedPose(*shape_, p.state, u)) return *shared;
    }
    SampleRigPose(*shape_, p.state, u, own);
    return own;
}

void Animator::FetchAhead(bool bones) const {
    if (!bones) {
        for (const Ref<SceneObject>& bone : bones_) bone.Prefetch();
        puppet_.Prefetch();
        __builtin_prefetch(params_.data());
        return;
    }
    // Get reads the handles that the first call asked for, which is why the two calls are made
    // some animators apart.
    for (const Ref<SceneObject>& bone : bones_) {
        if (const SceneObject* o = bone.Get()) o->PrefetchTransform();
    }
    if (const Puppet* p = puppet_.Get()) __builtin_prefetch(p);
}

void Animator::WritePose(const RigPose& pose) {
    const RigShape& shape = *shape_;
    // A shared pose comes normalised once for all its figures.
    const bool normalized = pose.unitRotation.size() == bones_.size();
    for (size_t i = 0; i < bones_.size(); ++i) {
        SceneObject* o = bones_[i].Get();
        // A bone whose handle gives null is skipped but keeps its slot, so the indices of the
        // others still match the pose.
        if (!o) continue;
        // Parts that no clip animates are not written, so a scale the game sets on such a bone
        // stays as it is.
        const uint8_t parts = shape.parts[i];
        if (parts & RigShape::ROTATES) {
            if (normalized) {
                o->SetLocalRotationNormalized(pose.unitRotation[i]);
            } else {
                o->SetLocalRotation(pose.rotation[i]);
            }
        }
        if (parts & RigShape::MOVES) o->SetLocalPosition(pose.position[i]);
        if (parts & RigShape::SCALES) o->SetLocalScale(pose.scale[i]);
    }
}

void Animator::ApplyRoot(const Vec3& localDelta) {
    SceneObject& self = Object();
    SceneObject* target = rootMotionTarget.Get();
    if (!target) target = self.Parent() ? self.Parent() : &self;
    // The model's frame and scale: a bigger figure leaps further.
    const Vec3 world = self.TransformPoint(localDelta) - self.Position();
    target->SetPosition(target->Position() + world);
}

bool Animator::RagdollOwnsBones() const {
    const Puppet* puppet = puppet_.Get();
    return puppet && puppet->OwnsBones();
}

}  // namespace platform
