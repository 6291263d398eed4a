#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <filesystem>

#include "platform/input/input.h"
#include "platform/render/render_system.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Mean colour of a rectangle given in fractions of the image.
    Vec3 Mean(float x0, float y0, float x1, float y1) const {
        Vec3 sum(0);
        int n = 0;
        for (int y = int(y0 * float(height)); y < int(y1 * float(height)); ++y) {
            for (int x = int(x0 * float(width)); x < int(x1 * float(width)); ++x) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                sum += Vec3(p[0], p[1], p[2]);
                ++n;
            }
        }
        return n ? sum / float(n) : sum;
    }
    float LumaDeviation() const {
        double s = 0, s2 = 0;
        const size_t n = rgba.size() / 4;
        for (size_t i = 0; i < n; ++i) {
            const double l = 0.3 * rgba[i * 4] + 0.59 * rgba[i * 4 + 1] + 0.11 * rgba[i * 4 + 2];
            s += l;
            s2 += l * l;
        }
        return float(std::sqrt(s2 / double(n) - (s / double(n)) * (s / double(n))));
    }
};

Image Load(const std::filesystem::path& file) {
    Image img;
    int channels = 0;
    uint8_t* data = stbi_load(file.string().c_str(), &img.width, &img.height, &channels, 4);
    if (data) {
        img.rgba.assign(data, data + size_t(img.width) * size_t(img.height) * 4);
        stbi_image_free(data);
    }
    return img;
}

// Renders the showcase offscreen and looks at the picture's broad strokes: the
// right size, far from blank, sky above, the red play button near the bottom,
// the panel's dark bar at the top, and the scene drawn in few batched calls.
TEST(Showcase, RendersOffscreenToAScreenshotThatLooksLikeAGame) {
    const auto cfg = render_test::OffscreenConfig();
    const testsupport::TempDir dir;
    const auto shot = dir.Path() / "showcase.png";
    auto e = render_test::LoadFixture("showcase", cfg);
    ASSERT_TRUE(e);
    auto* render = e->GetWorld().Service<Render>();
    ASSERT_TRUE(render && render->Drawing()) << "no offscreen GL context";
    for (int f = 0; f < 20; ++f) e->Step();
    ASSERT_TRUE(render->SaveScreenshot(shot));

    const Image img = Load(shot);
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);
    EXPECT_GT(img.LumaDeviation(), 25.0f) << "a flat picture";
    const Vec3 sky = img.Mean(0.0f, 0.0f, 1.0f, 0.04f);
    EXPECT_GT(sky.z, sky.x) << "the sky is blue above everything";
    const Vec3 button = img.Mean(0.4f, 0.82f, 0.6f, 0.86f);
    EXPECT_GT(button.x, button.y + 40) << "the red play button";
    const Vec3 bar = img.Mean(0.4f, 0.06f, 0.5f, 0.09f);
    EXPECT_LT(bar.x + bar.y + bar.z, sky.x + sky.y + sky.z) << "the dark top panel over the sky";
    EXPECT_GT(render->MeshInstances(), 40);
    EXPECT_LT(render->DrawCalls(), 25) << "instanced batches, not one call per renderer";
}

TEST(Showcase, HeadlessOpensNothingButKeepsComponentsWorking) {
    auto e = render_test::LoadFixture("showcase");
    ASSERT_TRUE(e);
    auto* render = e->GetWorld().Service<Render>();
    ASSERT_TRUE(render);
    EXPECT_FALSE(render->Drawing());
    for (int f = 0; f < 5; ++f) e->Step();
    EXPECT_EQ(render->DrawCalls(), 0);
    EXPECT_FALSE(render->SaveScreenshot(std::filesystem::temp_directory_path() / "never.png"));
}

}  // namespace

namespace {

// An offscreen run of w x h writing `file` (under `dir`, also its data folder) at `frames`.
// Each run has a folder of its own: suites running side by side must not clear each other's pictures.
platform::EngineConfig ShotConfig(const std::filesystem::path& dir, int w, int h, const std::string& file,
                                  std::vector<int64_t> frames) {
    auto cfg = render_test::OffscreenConfig(w, h);
    cfg.dataDir = dir.string();
    cfg.screenshotPath = (dir / file).string();
    cfg.screenshotFrames = std::move(frames);
    return cfg;
}

// The command line's --screenshot/--at-frame and the F12 key, through a real run;
// the window size reaches the input service so pointer pixels match the picture.
TEST(Screenshots, WrittenAtTheAskedFrameAndOnF12) {
    const testsupport::TempDir temp;
    const auto& dir = temp.Path();
    auto e = render_test::LoadFixture("showcase", ShotConfig(dir, 360, 640, "frame3.png", {3}));
    ASSERT_TRUE(e);
    auto* input = e->GetWorld().Service<Input>();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->ScreenWidth(), 360);
    EXPECT_EQ(input->ScreenHeight(), 640);
    for (int f = 0; f < 2; ++f) e->Step();
    EXPECT_FALSE(std::filesystem::exists(dir / "frame3.png")) << "not before its frame";
    e->Step();
    EXPECT_TRUE(std::filesystem::exists(dir / "frame3.png"));
    input->InjectKey(Key::F12);
    e->Step();
    e->Step();
    EXPECT_TRUE(std::filesystem::exists(dir / "screenshots" / "blastline_1.png"));
    const Image img = Load(dir / "frame3.png");
    EXPECT_EQ(img.width, 360);
    EXPECT_EQ(img.height, 640);
}

// Several frames write one file each, named by frame, in one run.
TEST(Screenshots, SeveralFramesOneFileEach) {
    const testsupport::TempDir temp;
    const auto& dir = temp.Path();
    auto e = render_test::LoadFixture("showcase", ShotConfig(dir, 90, 160, "shot.png", {4, 2}));
    ASSERT_TRUE(e);
    for (int f = 0; f < 5; ++f) e->Step();
    EXPECT_TRUE(std::filesystem::exists(dir / "shot_2.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shot_4.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
    EXPECT_EQ(Load(dir / "shot_4.png").width, 90);
}

}  // namespace

namespace {

// F3 shows the physics service's wire outlines over the scene and hides them again.
TEST(PhysicsDebug, F3TogglesTheOutlines) {
    auto e = render_test::LoadFixture("debug_lines", render_test::OffscreenConfig(180, 320));
    ASSERT_TRUE(e);
    auto* render = e->GetWorld().Service<Render>();
    auto* input = e->GetWorld().Service<Input>();
    ASSERT_TRUE(render && render->Drawing() && input);
    e->Step();
    const int plain = render->DrawCalls();
    input->InjectKey(Key::F3);
    e->Step();
    EXPECT_TRUE(render->ShowPhysicsDebug());
    EXPECT_EQ(render->DrawCalls(), plain + 1) << "one batch of outlines";
    input->InjectKey(Key::F3);
    e->Step();
    e->Step();
    EXPECT_FALSE(render->ShowPhysicsDebug());
    EXPECT_EQ(render->DrawCalls(), plain);
}

}  // namespace
