#pragma once
// Animation: the engine system that advances every live Animator once a frame, in
// the animation phase (after tweens, before rendering), by the frame's scaled time.
// Animators (and figure renderers) register themselves when enabled; components reach the system through
// GetWorld().Service<Animation>().

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/animation/rig_pose.h"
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

    // The one shape equal to `shape` among those animators use (`shape` itself when it is new).
    std::shared_ptr<const RigShape> ShareShape(std::shared_ptr<const RigShape> shape);
    // During the pass: the pose of `shape` in `state` at phase `u`, sampled by the first
    // animator that asked for it this pass. Null outside the pass, or when the pass has
    // no room left (the caller samples its own).
    const RigPose* SharedPose(const RigShape& shape, int state, float u);
    // Poses sampled and poses handed out again in the last pass (for tools and tests).
    int SampledLastPass() const { return sampledLast_; }
    int SharedLastPass() const { return sharedLast_; }

private:
    struct PoseEntry {
        const RigShape* shape = nullptr;
        int state = 0;
        uint32_t phase = 0;  // the bits of the phase
        uint32_t pass = 0;   // empty unless it is the current pass
        RigPose* pose = nullptr;
    };
    void MakeRoomForPoses();
    void NextPass();  // empties the table of poses

    Engine& engine_;
    std::vector<std::shared_ptr<const RigShape>> shapes_;
    // This pass's poses: an open-addressed table (a power of two, at most half full) over
    // kept poses, both sized for two poses per live animator (one fading into another).
    std::vector<PoseEntry> table_;
    std::vector<std::unique_ptr<RigPose>> poses_;
    size_t posesUsed_ = 0;
    size_t poseBones_ = 0;      // the most bones any animator has had
    size_t reservedBones_ = 0;  // room each kept pose has
    uint32_t pass_ = 0;
    bool inPass_ = false;
    int sampled_ = 0, shared_ = 0, sampledLast_ = 0, sharedLast_ = 0;
    std::vector<Animator*> live_;
    std::vector<Animator*> walking_;  // this frame's copy: events may enable or disable animators
    std::vector<FigureRenderer*> figures_;
};

}  // namespace platform
