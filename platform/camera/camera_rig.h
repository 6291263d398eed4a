#pragma once
// CameraRig (Present phase): every frame, after the game, its tweens and
// its animation have moved things, the live VirtualCamera with the highest priority
// (ties: the one enabled last) places the main camera: the first live Camera on an
// object tagged "MainCamera", or else the first live Camera. A world service.

#include "platform/app/system.h"
#include "platform/camera/camera.h"
#include "platform/camera/virtual_camera.h"
#include "platform/scene/handle.h"

namespace platform {

class Engine;

class CameraRig final : public System {
public:
    explicit CameraRig(Engine& engine);

    // The camera the rig drives and the renderer draws from (null when the scene has none).
    Camera* Main() const;
    // The virtual camera that placed it at the last Present (null when none is live).
    VirtualCamera* Live() const { return live_.Get(); }

    // Places the main camera now (Present does this every frame).
    void Place();

    void Present() override;
    void BeforeSceneUnload() override { live_ = nullptr; }

private:
    Engine& engine_;
    Ref<VirtualCamera> live_;
    std::vector<VirtualCamera*> virtualCameras_;  // reused each frame
    mutable std::vector<Camera*> cameras_;        // reused each frame
};

}  // namespace platform
