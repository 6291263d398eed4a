// The interface's lit balls (UiImage::ball): a swatch that shows a material as worn.
#include <gtest/gtest.h>
#include <stb_image.h>

#include "platform/camera/camera.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_rect.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Two balls of the same dark base side by side on a grey card: the right one glows green.
// Lit from the upper left, each ball is brighter there than at its lower right, the glow
// shows, and the corners of the square around a ball stay the card's.
TEST(UiBall, IsLitFromTheUpperLeftAndShowsItsGlow) {
    testsupport::ModuleEngine e(render_test::OffscreenConfig(200, 100));
    auto* render = e.GetWorld().Service<Render>();
    ASSERT_TRUE(render && render->Drawing()) << "no offscreen GL context";
    World& w = e.GetWorld();
    SceneObject* cam = w.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    SceneObject* canvasObject = w.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>()->referenceSize = {200, 100};
    auto* card = canvasObject->AddComponent<UiImage>();
    card->color = Color(0.5f, 0.5f, 0.5f, 1);
    for (int i = 0; i < 2; ++i) {
        SceneObject* o = w.CreateObject(i ? "Glowing" : "Plain");
        o->SetParent(canvasObject, false);
        auto* rect = o->AddComponent<UiRect>();
        rect->sizeDelta = {80, 80};
        rect->anchoredPosition = {i ? 50.0f : -50.0f, 0};
        auto* ball = o->AddComponent<UiImage>();
        ball->ball = true;
        ball->color = Color(0.25f, 0.25f, 0.3f, 1);
        ball->shininess = 0.5f;
        if (i) ball->emission = Color(0.1f, 0.8f, 0.1f, 1);
    }
    for (int f = 0; f < 3; ++f) e.Step();
    const testsupport::TempDir dir;
    const auto shot = dir.Path() / "balls.png";
    ASSERT_TRUE(render->SaveScreenshot(shot));
    int width = 0, height = 0, channels = 0;
    uint8_t* px = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
    ASSERT_TRUE(px);
    auto at = [&](int x, int y, int channel) { return int(px[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(channel)]); };
    auto bright = [&](int x, int y) { return (at(x, y, 0) + at(x, y, 1) + at(x, y, 2)) / 3; };
    // The plain ball spans x 10..90, y 10..90; the glowing one x 110..190.
    EXPECT_GT(bright(35, 35), bright(65, 65) + 20) << "lit from the upper left";
    EXPECT_GT(at(150, 50, 1), at(50, 50, 1) + 60) << "the glow shows";
    EXPECT_GT(at(150, 50, 1), at(150, 50, 0) + 60) << "in its own colour";
    for (const int x : {12, 112}) EXPECT_NEAR(bright(x, 12), 128, 6) << "a ball, not a square";
    stbi_image_free(px);
}

}  // namespace
