#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

#include "platform/camera/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

MeshRenderer* AddMesh(World& w, const char* name, MeshShape shape, Vec3 pos, Vec3 euler, Vec3 scale,
                      const Color& color) {
    SceneObject* o = w.CreateObject(name);
    o->SetPosition(pos);
    o->SetEuler(euler);
    o->SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = shape;
    r->Material()->color = color;
    r->Material()->shininess = 0;
    return r;
}

// Looking straight down with the sun straight down: two grey patches of ground,
// the left one receiving shadows and the right one not, each under a plane turned
// to face the ground (its back to the sun and to the camera, so only its shadow
// shows), and a black box that glows red.
TEST(Shadows, OpenShapesCastFacingAwayAndOnlyReceiversDarken) {
    testsupport::ModuleEngine e(render_test::OffscreenConfig(180, 320));
    auto* render = e.GetWorld().Service<Render>();
    ASSERT_TRUE(render && render->Drawing()) << "no offscreen GL context";
    World& w = e.GetWorld();
    SceneObject* cam = w.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 10, 0});
    cam->SetEuler({90, 0, 0});
    cam->AddComponent<Camera>()->fieldOfView = 60;
    SceneObject* sun = w.CreateObject("Sun");
    sun->SetEuler({90, 0, 0});
    sun->AddComponent<DirectionalLight>();

    const Color grey(0.7f, 0.7f, 0.7f);
    AddMesh(w, "Receiving", MeshShape::Box, {-1.6f, -0.05f, 0}, {0, 0, 0}, {3, 0.1f, 8}, grey)->castShadows = false;
    auto* plain = AddMesh(w, "NotReceiving", MeshShape::Box, {1.6f, -0.05f, 0}, {0, 0, 0}, {3, 0.1f, 8}, grey);
    plain->castShadows = false;
    plain->receiveShadows = false;
    for (float x : {-1.6f, 1.6f}) AddMesh(w, "Roof", MeshShape::Plane, {x, 1, 2}, {180, 0, 0}, {2, 1, 2}, grey);
    auto* glow = AddMesh(w, "Glow", MeshShape::Box, {1.6f, 0.5f, -4}, {0, 0, 0}, {1, 1, 1}, Color(0, 0, 0));
    glow->Material()->emission = Color(0.9f, 0.1f, 0.1f);

    for (int f = 0; f < 3; ++f) e.Step();
    const testsupport::TempDir dir;  // a folder of its own: suites run side by side
    const auto shot = dir.Path() / "shadows.png";
    ASSERT_TRUE(render->SaveScreenshot(shot));
    int width = 0, height = 0, channels = 0;
    uint8_t* px = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
    ASSERT_TRUE(px);
    // Mean brightness (or one channel) of a small square around a point given in fractions of the picture.
    auto mean = [&](float fx, float fy, int channel = -1) {
        float sum = 0;
        int n = 0;
        for (int y = int((fy - 0.02f) * float(height)); y < int((fy + 0.02f) * float(height)); ++y) {
            for (int x = int((fx - 0.03f) * float(width)); x < int((fx + 0.03f) * float(width)); ++x) {
                const uint8_t* p = px + (size_t(y) * size_t(width) + size_t(x)) * 3;
                sum += channel < 0 ? float(p[0] + p[1] + p[2]) / 3.0f : float(p[channel]);
                ++n;
            }
        }
        return sum / float(n);
    };
    // +Z is the top of the picture: the roofs' shadows fall at 1/3 of the height, open ground at 2/3.
    const float leftShade = mean(0.254f, 0.327f), leftOpen = mean(0.254f, 0.673f);
    const float rightShade = mean(0.746f, 0.327f), rightOpen = mean(0.746f, 0.673f);
    EXPECT_LT(leftShade, leftOpen - 25) << "a plane facing away from the sun still casts";
    EXPECT_NEAR(rightShade, rightOpen, 4) << "ground that receives no shadows stays lit";
    EXPECT_GT(mean(0.746f, 0.885f, 0), mean(0.746f, 0.885f, 1) + 80) << "the black box glows red";
    stbi_image_free(px);
}

}  // namespace
