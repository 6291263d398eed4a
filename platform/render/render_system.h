#pragma once
// Render: the engine system that draws each frame in the Present phase,
// after the camera rig and the interface layout. A world service:
// `GetWorld().Service<Render>()`.
//
// With a window (not headless, or offscreen) it opens the SDL window and GL
// context, tells the Input service the window's size each frame, gathers the live
// renderers, texts, lines, particles and the interface into one RenderQueue and
// draws it from the main camera (CameraRig::Main(); a camera tagged "MainCamera";
// any camera; a default view). Headless it draws nothing and opens nothing, while
// every component's data keeps working.
//
// Screenshots: EngineConfig::screenshotPath at each of screenshotFrames (or,
// without a frame, of the last frame, at quit); F12 writes one into the data directory's
// screenshots/ folder. F3 toggles the physics debug lines.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/system.h"
#include "platform/render/render_queue.h"
#include "platform/render/render_scale.h"

namespace platform {

class Engine;
class Window;
class Renderer;
class WorldText;
class LineRenderer;
class ParticleBurst;
class DirectionalLight;
class Environment;
class GlRenderer;
struct FrameView;
struct Lighting;

class Render final : public System {
public:
    explicit Render(Engine& engine);
    ~Render() override;

    // True when frames are drawn (a window or an offscreen surface is up).
    bool Drawing() const { return gl_ != nullptr; }
    // The last frame's numbers (zero when nothing is drawn).
    int DrawCalls() const;
    int MeshInstances() const;
    // Size of the drawn frame in pixels.
    glm::ivec2 FramebufferSize() const { return framebuffer_; }
    // The 3D scene's share of those pixels (render_scale.h): its scale and size.
    const RenderScale& SceneScale() const { return scale_; }
    glm::ivec2 SceneSize() const { return scale_.SceneSize(); }
    // The last frame's cost figures (gl_renderer.h FrameStats), counted by the GL
    // while SetCountingCosts is on.
    void SetCountingCosts(bool on);
    struct Costs {
        int drawCalls = 0;
        int triangles = 0;
        long long shadowTexels = -1;
        int shadowMapTexels = 0;  // the whole map
        long long scenePixels = -1;
        long long fragmentsShaded = -1;
    };
    Costs LastCosts() const;

    // Writes a PNG of the frame as drawn now (draws it first). False (and logged) on failure.
    bool SaveScreenshot(const std::filesystem::path& file);
    bool ShowPhysicsDebug() const { return physicsDebug_; }
    void SetShowPhysicsDebug(bool on) { physicsDebug_ = on; }

    void ReadInput() override;
    void Present() override;
    void OnQuit() override;
    void OnApplicationPause(bool paused) override;
    void AddToReport(nlohmann::json& report) override;

private:
    void UpdateSize();
    void Gather();
    void Frame(bool present);
    FrameView View() const;
    Lighting SceneLighting();
    std::filesystem::path ScreenshotFolder() const;
    bool WritePng(const std::filesystem::path& file);
    std::filesystem::path ShotPath(int64_t frame) const;

    Engine& engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlRenderer> gl_;
    RenderQueue queue_;
    // Reused each frame.
    std::vector<Renderer*> renderers_;
    std::vector<WorldText*> texts_;
    std::vector<LineRenderer*> lineRenderers_;
    std::vector<ParticleBurst*> bursts_;
    std::vector<DirectionalLight*> suns_;
    std::vector<Environment*> environments_;
    glm::ivec2 framebuffer_{0, 0};
    glm::ivec2 windowSize_{0, 0};
    RenderScale scale_;
    double lastPresent_ = -1;  // steady seconds of the last drawn frame (-1: none yet, or after a pause)
    bool physicsDebug_ = false;
    bool screenshotTaken_ = false;
    size_t nextShot_ = 0;  // the first of the sorted screenshot frames not yet written
    std::vector<int64_t> shotFrames_;
    int64_t framesDrawn_ = 0;
    int shotsTaken_ = 0;
};

}  // namespace platform
