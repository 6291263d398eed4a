#include "platform/render/render_system.h"

#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "platform/app/engine.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_rig.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/lighting.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_burst.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/world_text.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace platform {

// Registers the service before any early return, so the world can find it in runs that draw
// nothing too.
Render::Render(Engine& engine) : engine_(engine) {
    engine.GetWorld().SetService<Render>(this);
    const EngineConfig& cfg = engine.Config();
    for (int64_t f : cfg.screenshotFrames)
        if (f >= 0) shotFrames_.push_back(f);
    // Frame walks this list with a single forward cursor, which needs ascending order.
    std::sort(shotFrames_.begin(), shotFrames_.end());
    if (cfg.headless && !cfg.offscreen) return;

    Window::Options opt;
    opt.width = std::max(16, cfg.width);
    opt.height = std::max(16, cfg.height);
    opt.offscreen = cfg.offscreen;
    std::string error;
    window_ = Window::Open(opt, error);
    if (window_) {
        auto gl = std::make_unique<GlRenderer>();
        // gl_ is filled only after a successful Init, so a non-null gl_ means ready to draw.
        if (gl->Init(error)) gl_ = std::move(gl);
    }
    if (!gl_) {
        // Also drops a window whose GL setup failed, which makes ReadInput return early.
        window_.reset();
        if (cfg.offscreen) {
            // CI without GL still runs the game; only the pictures are missing.
            Log::Error("render: " + error + "; continuing without drawing");
        } else {
            // A player would sit before nothing at all: say why and stop.
            Log::Error("render: " + error + "; cannot open the game window");
            engine.RequestQuit();
        }
        return;
    }
    UpdateSize();  // the first frame's layout already sees the real size
}

Render::~Render() {
    gl_.reset();  // GL objects go while the context is still there
    window_.reset();
}

int Render::DrawCalls() const { return gl_ ? gl_->Stats().drawCalls : 0; }

void Render::SetCountingCosts(bool on) {
    if (gl_) gl_->SetCountingCosts(on);
}

Render::Costs Render::LastCosts() const {
    Costs c;
    if (!gl_) return c;
    const FrameStats& s = gl_->Stats();
    c.drawCalls = s.drawCalls;
    c.triangles = s.triangles;
    c.shadowTexels = s.shadowTexels;
    c.shadowMapTexels = gl_->ShadowMapSize() * gl_->ShadowMapSize();
    c.scenePixels = s.scenePixels;
    c.fragmentsShaded = s.fragmentsShaded;
    return c;
}
int Render::MeshInstances() const { return gl_ ? gl_->Stats().meshInstances : 0; }

void Render::UpdateSize() {
    framebuffer_ = window_->DrawableSize();
    // Pointer events arrive in window units, which on a high-DPI screen are fewer
    // than the drawn pixels: the interface and the pointer use window units.
    glm::ivec2 size = window_->Size();
    if (size.x <= 0 || size.y <= 0) size = framebuffer_;
    const int w = size.x, h = size.y;
    Input* input = engine_.GetWorld().Service<Input>();
    if (input && (w != windowSize_.x || h != windowSize_.y || input->ScreenWidth() != w ||
                  input->ScreenHeight() != h)) {
        input->SetScreenSize(w, h);
    }
    windowSize_ = {w, h};
    // The scene's pixels: adapted to the frame time on a real clock; a virtual
    // clock's frames are all on time, so they keep the starting step (and stay
    // pure functions of their input).
    const EngineConfig& cfg = engine_.Config();
    scale_.Configure(framebuffer_, windowSize_, cfg.renderScale, !engine_.UsesVirtualClock());
}

void Render::ReadInput() {
    if (!window_) return;
    UpdateSize();
    Input* input = engine_.GetWorld().Service<Input>();
    if (input && input->KeyPressed(Key::F3)) physicsDebug_ = !physicsDebug_;
    if (input && input->KeyPressed(Key::F12)) {
        // The counter goes up before saving, so a failed write uses up its number.
        const auto file = ScreenshotFolder() / ("blastline_" + std::to_string(++shotsTaken_) + ".png");
        if (SaveScreenshot(file)) Log::Info("screenshot: " + file.string());
    }
}

std::filesystem::path Render::ScreenshotFolder() const { return engine_.DataDir() / "screenshots"; }

FrameView Render::View() const {
    FrameView v;
    v.framebuffer = framebuffer_;
    v.scene = scale_.SceneSize();
    v.uiScale = windowSize_.x > 0 ? float(framebuffer_.x) / float(windowSize_.x) : 1.0f;
    const float aspect = float(std::max(1, framebuffer_.x)) / float(std::max(1, framebuffer_.y));
    World& world = engine_.GetWorld();
    Camera* cam = nullptr;
    if (auto* rig = world.Service<CameraRig>()) {
        cam = rig->Main();
    } else {
        if (SceneObject* o = world.FindObjectWithTag("MainCamera")) cam = o->GetComponent<Camera>();
        if (!cam) cam = world.FindFirst<Camera>();
    }
    if (cam && cam->IsActiveAndEnabled()) {
        v.view = cam->ViewMatrix();
        v.projection = glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), aspect, cam->nearClipPlane,
                                             cam->farClipPlane);
        v.eye = cam->Object().Position();
        v.forward = cam->Object().Forward();
    } else {
        // No camera in the scene: look at the origin from behind and above.
        v.eye = {0, 9, -12};
        v.forward = glm::normalize(Vec3(0, 0, 4) - v.eye);
        v.view = glm::lookAtLH(v.eye, v.eye + v.forward, VEC_UP);
        v.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 500.0f);
    }
    return v;
}

// Takes the first sun and the first environment found; further ones are ignored, and where there
// is none the Lighting defaults stay. The lists are members, so their room is reused between
// frames.
Lighting Render::SceneLighting() {
    Lighting l;
    World& world = engine_.GetWorld();
    world.FindAll(suns_);
    world.FindAll(environments_);
    if (DirectionalLight* sun = suns_.empty() ? nullptr : suns_.front()) {
        l.direction = sun->Object().Forward();
        l.color = sun->color;
        l.intensity = sun->intensity;
        l.shadows = sun->shadows;
        l.shadowStrength = sun->shadowStrength;
        l.shadowDistance = sun->shadowDistance;
    }
    if (Environment* env = environments_.empty() ? nullptr : environments_.front()) {
        l.skyTop = env->skyTop;
        l.skyHorizon = env->skyHorizon;
        l.skyAmbient = env->skyAmbient;
        l.groundAmbient = env->groundAmbient;
        l.fogStart = env->fogStart;
        l.fogEnd = env->fogEnd;
    }
    return l;
}

void Render::Gather() {
    queue_.Clear();
    World& world = engine_.GetWorld();
    // From the world's live lists, one per kind; each kind fills its own part of the
    // queue in scene order, so taking the kinds one after another gathers the same frame.
    world.FindAll(renderers_);
    for (Renderer* r : renderers_) {
        if (r->visible) r->Submit(queue_);
    }
    world.FindAll(texts_);
    for (WorldText* t : texts_) t->Submit(queue_);
    world.FindAll(lineRenderers_);
    for (LineRenderer* l : lineRenderers_) l->Submit(queue_);
    world.FindAll(bursts_);
    for (ParticleBurst* b : bursts_) b->Submit(queue_);

    if (physicsDebug_) {
        if (auto* physics = world.Service<Physics>()) {
            std::vector<DebugLine> lines;
            physics->CollectDebugLines(lines);
            for (const DebugLine& d : lines) {
                queue_.debugLines.push_back({queue_.linePoints.size(), 2, 1, d.color, d.color});
                queue_.linePoints.insert(queue_.linePoints.end(), {d.a, d.b});
            }
        }
    }

    if (auto* ui = world.Service<Ui>()) {
        for (const UiDrawItem& d : ui->DrawList()) {
            UiItem item;
            const Vec2 mn(d.rect.x, d.rect.y), mx(d.rect.x + d.rect.width, d.rect.y + d.rect.height);
            if (d.kind == UiDrawItem::Kind::Image) {
                item.kind = UiItem::Kind::Rect;
                item.rect = {mn, mx, d.color, d.cornerRadius};
                if (d.image && d.image->ball) {
                    item.rect.ball = true;
                    item.rect.emission = d.image->emission;
                    item.rect.shininess = d.image->shininess;
                }
            } else {
                if (!d.text) continue;
                item.kind = UiItem::Kind::Text;
                UiTextItem& t = item.text;
                t.text = d.text->text;
                t.min = mn;
                t.max = mx;
                t.size = d.fontSize;
                t.color = d.color;
                t.align = d.text->alignment == TextAlign::Left ? 0.0f : d.text->alignment == TextAlign::Right ? 1.0f : 0.5f;
                t.valign = d.text->verticalAlignment == TextVerticalAlign::Top      ? 0.0f
                           : d.text->verticalAlignment == TextVerticalAlign::Bottom ? 1.0f
                                                                                    : 0.5f;
                t.bold = d.text->bold;
                t.wrap = d.text->wrap;
            }
            queue_.ui.push_back(std::move(item));
        }
    }
}

// Requires gl_; callers check it. With present false the picture is drawn and can be read back,
// but is not shown.
void Render::Frame(bool present) {
    UpdateSize();
    Gather();
    gl_->Draw(queue_, View(), SceneLighting());
    ++framesDrawn_;
    const EngineConfig& cfg = engine_.Config();
    if (!cfg.screenshotPath.empty() && nextShot_ < shotFrames_.size()) {
        const int64_t frame = engine_.GetWorld().Time().FrameCount();
        // Tests for at least, not equal, because a wanted frame may pass without being drawn. With
        // shots 10, 20 and 20 and a first drawn frame of 25, one file named for 10 is written and
        // all three are used up.
        if (frame >= shotFrames_[nextShot_]) {
            // Set whether or not the write succeeds, so OnQuit does not try again.
            screenshotTaken_ = true;
            WritePng(ShotPath(shotFrames_[nextShot_]));
            // Frames already passed (asked twice, or before the first drawn frame) are this one.
            while (nextShot_ < shotFrames_.size() && shotFrames_[nextShot_] <= frame) ++nextShot_;
        }
    }
    // Comes after the screenshot, because the back buffer's contents are undefined once swapped.
    if (present) window_->SwapBuffers();
}

void Render::Present() {
    if (!gl_) return;
    // A minimised window shows nothing: the frame is not drawn (the game waits on its
    // pause panel meanwhile, and the pacing keeps the loop idle).
    if (window_->Minimised()) {
        lastPresent_ = -1;
        return;
    }
    Frame(true);
    // The real time between drawn frames (pacing, vsync and the GPU's wait included)
    // tells the render scale whether the frame fits.
    using namespace std::chrono;
    const double now = duration<double>(steady_clock::now().time_since_epoch()).count();
    if (lastPresent_ >= 0) {
        const int fps = engine_.GetWorld().Time().TargetFrameRate();
        scale_.Frame(now - lastPresent_, 1.0 / (fps > 0 ? fps : 60));
    }
    lastPresent_ = now;
}

void Render::OnApplicationPause(bool paused) {
    // The time away (and the first frame back) is no measure of the frame.
    (void)paused;
    scale_.Restart();
    lastPresent_ = -1;
}

// One requested frame keeps the configured path; with several, run.png becomes run_120.png for
// frame 120.
std::filesystem::path Render::ShotPath(int64_t frame) const {
    const std::filesystem::path path = engine_.Config().screenshotPath;
    if (shotFrames_.size() <= 1) return path;
    std::filesystem::path named = path;
    named.replace_filename(path.stem().string() + "_" + std::to_string(frame) + path.extension().string());
    return named;
}

// Reads back the frame just drawn, so it must follow the draw with framebuffer_ unchanged. Pixels
// are four bytes each, rows tightly packed.
bool Render::WritePng(const std::filesystem::path& file) {
    const auto pixels = gl_->ReadPixels(framebuffer_);
    std::error_code ec;
    // The error code only keeps this from throwing; a folder that could not be made shows up as a
    // failed write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), framebuffer_.x, framebuffer_.y, 4, pixels.data(), framebuffer_.x * 4)) {
        Log::Error("screenshot: cannot write " + file.string());
        return false;
    }
    return true;
}

// Draws a fresh frame first rather than reading an old one, which also counts in framesDrawn_.
bool Render::SaveScreenshot(const std::filesystem::path& file) {
    if (!gl_) {
        Log::Warn("screenshot: nothing is drawn in a headless run");
        return false;
    }
    Frame(false);
    return WritePng(file);
}

void Render::OnQuit() {
    const EngineConfig& cfg = engine_.Config();
    // Several frames name their own files; only a single (or no) frame falls back to the last one.
    if (cfg.screenshotPath.empty() || screenshotTaken_ || shotFrames_.size() > 1) return;
    screenshotTaken_ = true;
    if (SaveScreenshot(cfg.screenshotPath)) Log::Info("screenshot: " + cfg.screenshotPath);
}

void Render::AddToReport(nlohmann::json& report) {
    report["render"] = {{"drawing", Drawing()},
                        {"framesDrawn", framesDrawn_},
                        {"drawCalls", DrawCalls()},
                        {"meshInstances", MeshInstances()},
                        {"framebuffer", {framebuffer_.x, framebuffer_.y}},
                        {"scene", {SceneSize().x, SceneSize().y}},
                        {"scale", std::round(scale_.Scale() * 1000) / 1000},
                        {"scaleStep", scale_.Step()},
                        {"lowestStep", scale_.LowestStep()},
                        {"scaleChanges", scale_.Changes()}};
}

}  // namespace platform
