#pragma once
// Tweens: values that glide from where they are to where they are told over a
// number of seconds. The tween system is an engine system that
// advances every running tween once a frame, in the tween phase (after routines
// and delayed calls, before animation), and publishes itself as a world service:
//
//     Tweens& tw = *GetWorld().Service<Tweens>();
//     tw.MoveY(Object(), Object().Position().y + 1.4f, 0.3f)
//         .SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo)
//         .OnComplete([this] { ChangeCharacterstatus(Moving); });
//
// or, shorter, through the free functions of namespace `tween` at the end of
// this file, which find the service through the object's world.
//
// Semantics, in one place:
//  - Durations are seconds of one loop. A tween with loops n lasts n x duration;
//    loops -1 plays forever (and never completes). Loops 0 counts as 1.
//  - A yo-yo with 2 loops goes there and back and ends exactly at its start.
//  - The start value is captured when the tween starts playing: in the first
//    tween phase after it was made (or, inside a sequence, when the sequence's
//    time reaches it), not when it was made. A tween made before the tween phase
//    of a frame plays that frame's whole delta in that phase; one made during
//    the phase (from a completion callback, say) or restarted there first moves
//    in the next frame's phase.
//  - Scaled tweens (the default) follow the game's time scale, so at time scale
//    0 they stand still; SetUpdate(true) makes a tween run on unscaled time.
//  - On completion the end value is written exactly, then OnComplete runs, then
//    the tween is killed (unless SetAutoKill(false)).
//  - Killing never completes unless asked: the target stays where it was left.
//  - A tween whose target object, owner or colour target is gone ends silently,
//    with no callback. A value tween with neither an owner nor a target dies at
//    the next scene change (its getter and setter could name the old scene).
//  - Rotation tweens always turn the shorter way.
//
// Handles (Tween, Sequence) are small values, safe to keep after the tween
// ended: they carry a generation, so a handle to a finished or killed tween
// reads as inactive and every call on it does nothing. Handles must not outlive
// the engine that made them. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/app/system.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/tween/color_target.h"
#include "platform/tween/ease.h"

namespace platform {

class Component;
class Engine;
class SceneObject;
class Tweens;
class World;

// The pool slot and generation that name one tween. Generation 0 names nothing.
struct TweenKey {
    uint32_t index = 0;
    uint32_t generation = 0;
};

// The fluent part shared by single tweens and sequences; every setter returns
// the handle itself so that calls chain.
template <class Self>
class TweenHandle {
public:
    TweenHandle() = default;

    // Exists: playing, paused, or finished with auto-kill off.
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    // Seconds of one loop (a sequence: the end of its longest child).
    float Duration() const;
    // Seconds played since the start, across loops.
    float Elapsed() const;

    Self& SetEase(Ease ease);
    // loops: the number of loops, -1 for endless.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    // An integer to find the tween again with Tweens::Kill(id).
    Self& SetId(int id);
    // true: advance on unscaled (real) time, whatever the time scale.
    Self& SetUpdate(bool unscaled);
    // false: a finished tween stays (paused at its end) until killed, so it can be restarted.
    Self& SetAutoKill(bool autoKill);
    Self& OnComplete(std::function<void()> callback);
    Self& Pause();
    Self& Play();
    // Back to the beginning (start values written back) and playing.
    Self& Restart();
    // Ends the tween; with complete, first writes the end value and runs OnComplete.
    void Kill(bool complete = false);

    TweenKey Key() const { return key_; }

protected:
    TweenHandle(Tweens* system, TweenKey key) : system_(system), key_(key) {}
    Self& Me() { return static_cast<Self&>(*this); }
    Tweens* system_ = nullptr;
    TweenKey key_{};
    friend class Tweens;
};

class Tween : public TweenHandle<Tween> {
public:
    Tween() = default;

private:
    using TweenHandle::TweenHandle;
    friend class Tweens;
    friend class Sequence;
};

// A timeline of tweens. Its children are driven by it alone: their own ids and
// update kinds do not matter, only their ease, loops and callbacks. Its duration
// is the end of its longest child. A sequence plays as soon as it is made (Pause
// it to hold it). Its own ease (Linear unless set) shapes its timeline.
class Sequence : public TweenHandle<Sequence> {
public:
    Sequence() = default;
    // Adds a tween at the sequence's current end. The tween must be fresh (not yet
    // started, in no sequence) and finite; otherwise an error is logged and
    // nothing is added.
    Sequence& Append(const Tween& tween);
    // Adds a tween starting at atSeconds of the sequence's timeline.
    Sequence& Insert(float atSeconds, const Tween& tween);
    // As a plain tween, to nest it in another sequence.
    Tween AsTween() const { return Tween(system_, key_); }

private:
    using TweenHandle::TweenHandle;
    friend class Tweens;
};

class Tweens final : public System {
public:
    explicit Tweens(Engine& engine);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // The tween service of a world, or null (logged) when that engine has none.
    static Tweens* Of(const World& world);

    // --- Scene objects (held by Ref: a destroyed object ends its tweens).
    // World position; one axis of it (the other two stay as they are each frame).
    Tween Move(SceneObject& object, const Vec3& to, float seconds);
    Tween MoveX(SceneObject& object, float to, float seconds);
    Tween MoveY(SceneObject& object, float to, float seconds);
    Tween MoveZ(SceneObject& object, float to, float seconds);
    // World / local rotation, the shorter way; Euler degrees as in math.h.
    Tween Rotate(SceneObject& object, const Quat& to, float seconds);
    Tween Rotate(SceneObject& object, const Vec3& eulerDegrees, float seconds);
    Tween LocalRotate(SceneObject& object, const Quat& to, float seconds);
    Tween LocalRotate(SceneObject& object, const Vec3& eulerDegrees, float seconds);
    // Local scale, uniform or per axis.
    Tween Scale(SceneObject& object, float uniform, float seconds);
    Tween Scale(SceneObject& object, const Vec3& to, float seconds);

    // --- Colours. The target is used only while it is alive: either it is itself
    // a scene object or component (checked through its handle), or `owner` is given
    // and the target lives as long as the owner, or it is held by weak_ptr. A bare
    // target with neither is refused (logged) and the handle is null.
    Tween ColorTo(ColorTarget& target, const Color& to, float seconds, Ref<Handled> owner = {});
    Tween ColorTo(std::weak_ptr<ColorTarget> target, const Color& to, float seconds);
    // Alpha only; the colour channels stay as the target has them each frame.
    Tween Fade(ColorTarget& target, float alpha, float seconds, Ref<Handled> owner = {});
    Tween Fade(std::weak_ptr<ColorTarget> target, float alpha, float seconds);

    // --- Values through a getter (read once, at the start) and a setter (each
    // frame). With an owner, the tween ends silently when the owner is destroyed.
    Tween Value(std::function<float()> get, std::function<void(float)> set, float to, float seconds,
                Ref<Handled> owner = {});
    Tween Value(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to,
                float seconds, Ref<Handled> owner = {});
    Tween Value(std::function<Color()> get, std::function<void(const Color&)> set, const Color& to,
                float seconds, Ref<Handled> owner = {});

    // --- Sequences
    Sequence NewSequence();

    // --- Killing. Kills the tweens (not the children of sequences) with this id /
    // every tween; returns how many. Without complete, targets stay where they are.
    int Kill(int id, bool complete = false);
    int KillAll(bool complete = false);
    // Tweens (not children of sequences) alive now, in all / with this id.
    int ActiveCount() const;
    int CountWithId(int id) const;

    // --- System hooks
    void AdvanceTweens() override;
    void BeforeSceneUnload() override;
    void AddToReport(nlohmann::json& report) override;

    // --- Used by the handles (a stale key does nothing).
    struct Pool;
    bool IsActive(TweenKey key) const;
    bool IsPlaying(TweenKey key) const;
    bool IsComplete(TweenKey key) const;
    float DurationOf(TweenKey key) const;
    float ElapsedOf(TweenKey key) const;
    void SetEase(TweenKey key, Ease ease);
    void SetLoops(TweenKey key, int loops, LoopType type);
    void SetId(TweenKey key, int id);
    void SetUpdate(TweenKey key, bool unscaled);
    void SetAutoKill(TweenKey key, bool autoKill);
    void SetOnComplete(TweenKey key, std::function<void()> callback);
    void SetPlaying(TweenKey key, bool playing);
    void Restart(TweenKey key);
    void Kill(TweenKey key, bool complete);
    void Insert(TweenKey sequence, float atSeconds, TweenKey child, bool append);

private:
    // One axis of the world position (0 x, 1 y, 2 z); the other two follow the object.
    Tween MoveAxis(SceneObject& object, int axis, float to, float seconds);

    World* world_;
    std::unique_ptr<Pool> pool_;
};

// ------------------------------------------------------------------ handle bodies

template <class S>
bool TweenHandle<S>::IsActive() const {
    return system_ && system_->IsActive(key_);
}
template <class S>
bool TweenHandle<S>::IsPlaying() const {
    return system_ && system_->IsPlaying(key_);
}
template <class S>
bool TweenHandle<S>::IsComplete() const {
    return system_ && system_->IsComplete(key_);
}
template <class S>
float TweenHandle<S>::Duration() const {
    return system_ ? system_->DurationOf(key_) : 0.0f;
}
template <class S>
float TweenHandle<S>::Elapsed() const {
    return system_ ? system_->ElapsedOf(key_) : 0.0f;
}

template <class S>
S& TweenHandle<S>::SetEase(Ease ease) {
    if (system_) system_->SetEase(key_, ease);
    return Me();
}
template <class S>
S& TweenHandle<S>::SetLoops(int loops, LoopType type) {
    if (system_) system_->SetLoops(key_, loops, type);
    return Me();
}
template <class S>
S& TweenHandle<S>::SetId(int id) {
    if (system_) system_->SetId(key_, id);
    return Me();
}
template <class S>
S& TweenHandle<S>::SetUpdate(bool unscaled) {
    if (system_) system_->SetUpdate(key_, unscaled);
    return Me();
}
template <class S>
S& TweenHandle<S>::SetAutoKill(bool autoKill) {
    if (system_) system_->SetAutoKill(key_, autoKill);
    return Me();
}
template <class S>
S& TweenHandle<S>::OnComplete(std::function<void()> callback) {
    if (system_) system_->SetOnComplete(key_, std::move(callback));
    return Me();
}
template <class S>
S& TweenHandle<S>::Pause() {
    if (system_) system_->SetPlaying(key_, false);
    return Me();
}
template <class S>
S& TweenHandle<S>::Play() {
    if (system_) system_->SetPlaying(key_, true);
    return Me();
}
template <class S>
S& TweenHandle<S>::Restart() {
    if (system_) system_->Restart(key_);
    return Me();
}
template <class S>
void TweenHandle<S>::Kill(bool complete) {
    if (system_) system_->Kill(key_, complete);
}

inline Sequence& Sequence::Append(const Tween& tween) {
    if (system_) system_->Insert(key_, 0, tween.key_, true);
    return *this;
}
inline Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    if (system_) system_->Insert(key_, atSeconds, tween.key_, false);
    return *this;
}

// ------------------------------------------------------------------ short forms
// The same calls, reaching the tween service through the object's (or owner's)
// world. With no tween service they log an error and return a null handle.
namespace tween {

Tween Move(SceneObject& object, const Vec3& to, float seconds);
Tween MoveX(SceneObject& object, float to, float seconds);
Tween MoveY(SceneObject& object, float to, float seconds);
Tween MoveZ(SceneObject& object, float to, float seconds);
Tween Rotate(SceneObject& object, const Vec3& eulerDegrees, float seconds);
Tween Rotate(SceneObject& object, const Quat& to, float seconds);
Tween LocalRotate(SceneObject& object, const Vec3& eulerDegrees, float seconds);
Tween LocalRotate(SceneObject& object, const Quat& to, float seconds);
Tween Scale(SceneObject& object, float uniform, float seconds);
Tween Scale(SceneObject& object, const Vec3& to, float seconds);
// A colour target owned by (living as long as) `owner`; the owner may be the target itself.
Tween ColorTo(Component& owner, ColorTarget& target, const Color& to, float seconds);
Tween Fade(Component& owner, ColorTarget& target, float alpha, float seconds);
Tween Value(Component& owner, std::function<float()> get, std::function<void(float)> set, float to,
            float seconds);
Tween Value(Component& owner, std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to,
            float seconds);
Tween Value(Component& owner, std::function<Color()> get, std::function<void(const Color&)> set,
            const Color& to, float seconds);
Sequence NewSequence(World& world);
int Kill(World& world, int id, bool complete = false);
int KillAll(World& world, bool complete = false);

// A component that is its own colour target (an interface image, a label).
template <class T>
requires(std::is_base_of_v<Component, T>&& std::is_base_of_v<ColorTarget, T>) Tween
    ColorTo(T& target, const Color& to, float seconds) {
    return ColorTo(static_cast<Component&>(target), static_cast<ColorTarget&>(target), to, seconds);
}
template <class T>
requires(std::is_base_of_v<Component, T>&& std::is_base_of_v<ColorTarget, T>) Tween
    Fade(T& target, float alpha, float seconds) {
    return Fade(static_cast<Component&>(target), static_cast<ColorTarget&>(target), alpha, seconds);
}

}  // namespace tween
}  // namespace platform
