#pragma once
// Animation: the engine system that advances every live Animator once a frame, in
// the animation phase (after tweens, before rendering), by the frame's scaled time.
// Animators (and figure renderers) register themselves when enabled; components reach the system through
// GetWorld().Service<Animation>().

#include <vector>

#include "platform/app/system.h"

namespace platform {

class Animator;
class FigureRenderer;
class Engine;

class Animation final : public System {
public:
    explicit Animation(Engine& engine);
    ~Animation() override;

    void AdvanceAnimation() override;
    void AddToReport(nlohmann::json& report) override;

    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t Count() const { return live_.size(); }
    // Figure renderers hand a replaced material to their parts after the animators ran.
    void Add(FigureRenderer& figure);
    void Remove(FigureRenderer& figure);

private:
    Engine& engine_;
    std::vector<Animator*> live_;
    std::vector<Animator*> walking_;  // this frame's copy: events may enable or disable animators
    std::vector<FigureRenderer*> figures_;
};

}  // namespace platform
