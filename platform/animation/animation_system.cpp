#include "platform/animation/animation_system.h"

#include <algorithm>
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
    // Objects are destroyed only at the end of the frame, so every pointer here is
    // alive; one disabled by an event earlier in this pass is skipped.
    for (Animator* a : walking_) {
        if (a->IsActiveAndEnabled()) a->Advance(dt);
    }
    for (FigureRenderer* f : figures_) f->SyncParts();
}

void Animation::AddToReport(nlohmann::json& report) { report["animators"] = live_.size(); }

}  // namespace platform
