#include "platform/animation/animation_system.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/animation/animator.h"
#include "platform/animation/figure_renderer.h"
#include "platform/app/engine.h"

namespace platform {

Animation::Animation(Engine& engine) : engine_(engine) {
    engine.GetWorld().SetService<Animation>(this);
    live_.reserve(256);
    walking_.reserve(256);
    figures_.reserve(256);
}

// The engine destroys its world (and so every animator) before its systems.
Animation::~Animation() = default;

void Animation::Add(Animator& animator) {
    if (std::find(live_.begin(), live_.end(), &animator) == live_.end()) live_.push_back(&animator);
    poseBones_ = std::max(poseBones_, animator.BoneCount());
    MakeRoomForPoses();
}

void Animation::MakeRoomForPoses() {
    // Made while animators join (a level's load), so that a running level's passes allocate nothing.
    const size_t wanted = 2 * live_.size();
    if (reservedBones_ < poseBones_) {
        reservedBones_ = poseBones_;
        for (auto& pose : poses_) pose->Reserve(poseBones_);
    }
    while (poses_.size() < wanted) {
        poses_.push_back(std::make_unique<RigPose>());
        poses_.back()->Reserve(poseBones_);
    }
    if (table_.size() < 2 * wanted) {
        // Poses already handed out this pass stay where they are; only the table is new.
        table_.assign(std::bit_ceil(std::max<size_t>(2 * wanted, 16)), PoseEntry{});
        posesUsed_ = inPass_ ? poses_.size() : 0;
    }
}

void Animation::NextPass() {
    if (++pass_ == 0) {
        // Once in four billion passes: the old stamps could read as current.
        std::fill(table_.begin(), table_.end(), PoseEntry{});
        pass_ = 1;
    }
}

std::shared_ptr<const RigShape> Animation::ShareShape(std::shared_ptr<const RigShape> shape) {
    // Shapes no animator holds any more go; this pass's poses of them go with them.
    const auto unused = std::remove_if(shapes_.begin(), shapes_.end(),
                                       [](const std::shared_ptr<const RigShape>& s) { return s.use_count() == 1; });
    if (unused != shapes_.end()) {
        shapes_.erase(unused, shapes_.end());
        NextPass();
    }
    for (const auto& known : shapes_) {
        if (known->SameAs(*shape)) return known;
    }
    shapes_.push_back(shape);
    return shape;
}

const RigPose* Animation::SharedPose(const RigShape& shape, int state, float u) {
    if (!inPass_ || table_.empty()) return nullptr;
    uint32_t phase;
    std::memcpy(&phase, &u, sizeof phase);
    uint64_t h = reinterpret_cast<uintptr_t>(&shape);
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(state)) << 32) | phase;
    h *= 0x9E3779B97F4A7C15ull;
    const size_t mask = table_.size() - 1;
    for (size_t i = static_cast<size_t>(h >> 32) & mask;; i = (i + 1) & mask) {
        PoseEntry& e = table_[i];
        if (e.pass != pass_) {
            if (posesUsed_ >= poses_.size()) return nullptr;
            e = PoseEntry{&shape, state, phase, pass_, poses_[posesUsed_++].get()};
            SampleRigPose(shape, state, u, *e.pose);
            e.pose->NormalizeRotations();
            ++sampled_;
            return e.pose;
        }
        if (e.shape == &shape && e.state == state && e.phase == phase) {
            ++shared_;
            return e.pose;
        }
    }
}

void Animation::Remove(Animator& animator) {
    auto it = std::find(live_.begin(), live_.end(), &animator);
    if (it == live_.end()) return;
    *it = live_.back();
    live_.pop_back();
}

void Animation::Add(FigureRenderer& figure) {
    if (std::find(figures_.begin(), figures_.end(), &figure) == figures_.end()) figures_.push_back(&figure);
}

void Animation::Remove(FigureRenderer& figure) {
    auto it = std::find(figures_.begin(), figures_.end(), &figure);
    if (it == figures_.end()) return;
    *it = figures_.back();
    figures_.pop_back();
}

void Animation::AdvanceAnimation() {
    const float dt = engine_.GetWorld().Time().DeltaTime();
    walking_.assign(live_.begin(), live_.end());
    NextPass();
    posesUsed_ = 0;
    sampled_ = shared_ = 0;
    inPass_ = true;
    // Objects are destroyed only at the end of the frame, so every pointer here is
    // alive; one disabled by an event earlier in this pass is skipped.
    const size_t n = walking_.size();
    for (size_t k = 0; k < n; ++k) {
        if (k + 4 < n) __builtin_prefetch(walking_[k + 4]);
        if (k + 2 < n) walking_[k + 2]->FetchAhead(false);
        if (k + 1 < n) walking_[k + 1]->FetchAhead(true);
        Animator* a = walking_[k];
        if (a->IsActiveAndEnabled()) a->Advance(dt);
    }
    inPass_ = false;
    sampledLast_ = sampled_;
    sharedLast_ = shared_;
    for (FigureRenderer* f : figures_) f->SyncParts();
}

void Animation::AddToReport(nlohmann::json& report) { report["animators"] = live_.size(); }

}  // namespace platform
