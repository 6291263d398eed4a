/*
 * Steps an engine with virtual cameras and checks where the main camera ends up, what it looks at
 * and how it maps between world points and pixels. The fixture has a tagged camera, a target at
 * the origin and one virtual camera that follows and looks at it. The rig writes the camera's pose
 * during Step, so a changed offset, priority or target shows after the next step. The undisturbed
 * pose is also left on the virtual camera's object, which gives the noise test something to
 * compare with. The ray test poses the camera by hand and steps no frame, so nothing overwrites
 * it.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <glm/gtx/vector_angle.hpp>

#include "platform/app/engine.h"
#include "platform/camera/camera_rig.h"
#include "platform/input/input.h"
#include "support/module_engine.h"

namespace platform {
namespace {

// Measures the distance between the points, so tol limits the error as a whole and not per axis.
void ExpectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
    EXPECT_NEAR(glm::distance(a, b), 0, tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                             << b.x << ", " << b.y << ", " << b.z << ")";
}

struct Rig : testing::Test {
    Rig() : engine(Config()) {
        World& w = engine.GetWorld();
        cameraObject = w.CreateObject("Main Camera");
        // The tag is what makes the rig choose this camera when there are several.
        cameraObject->tag = "MainCamera";
        camera = cameraObject->AddComponent<Camera>();
        target = w.CreateObject("Player");
        vcamObject = w.CreateObject("CM vcam");
        vcam = vcamObject->AddComponent<VirtualCamera>();
        vcam->SetFollow(target);
        vcam->SetLookAt(target);
    }
    // Static because it runs in the initialiser list, to build the engine before the constructor's
    // body fills the other members.
    static EngineConfig Config() {
        EngineConfig cfg;
        cfg.width = 540;
        cfg.height = 960;
        return cfg;
    }
    // Owns the world; the pointers below refer to objects inside it.
    testsupport::ModuleEngine engine;
    SceneObject* cameraObject;
    Camera* camera;
    SceneObject* target;
    SceneObject* vcamObject;
    VirtualCamera* vcam;
};

struct FramingCase {
    const char* name;
    FollowSpace space;
    Vec3 targetEuler;
    Vec3 expectedOffset;  // where the camera sits relative to the target
};
[[maybe_unused]] static void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class Framing : public Rig, public testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, SitsAtTheFollowOffsetAndCentresTheAimPoint) {
    const FramingCase& c = GetParam();
    target->SetPosition({3, 0, 7});
    // Turns the target so that the follow spaces differ: with no rotation they would all give the
    // same offset.
    target->SetEuler(c.targetEuler);
    vcam->body.space = c.space;
    vcam->SetFollowOffset({0, 6, -9});
    // Added along the world's axes whatever the target's rotation, so the aim point is (3, 1.5, 9)
    // in every case.
    vcam->SetTrackedObjectOffset({0, 1.5f, 2});
    engine.Step();
    ExpectNear(cameraObject->Position(), Vec3(3, 0, 7) + c.expectedOffset, 1e-4f, "camera position");
    const Vec3 aimPoint = Vec3(3, 0, 7) + Vec3(0, 1.5f, 2);
    const Vec3 onScreen = camera->WorldToScreen(aimPoint);
    // Half of the 540 by 960 screen: the aim point must land in the middle.
    EXPECT_NEAR(onScreen.x, 270, 1e-2);
    EXPECT_NEAR(onScreen.y, 480, 1e-2);
    EXPECT_GT(onScreen.z, 0) << "aim point behind the camera";
    // Up stays up: a point above the aim point is higher on the screen.
    EXPECT_LT(camera->WorldToScreen(aimPoint + Vec3(0, 1, 0)).y, onScreen.y);
    // The rig leaves the undisturbed pose on the virtual camera's own object.
    ExpectNear(vcamObject->Position(), cameraObject->Position(), 1e-5f, "virtual camera home");
}

// With the offset (0, 6, -9), a yaw of 90 degrees turns the 9 units behind the target to -X,
// giving (-9, 6, 0). A pitch of 90 degrees turns up into forward and back into up, giving (0, 9,
// 6).
INSTANTIATE_TEST_SUITE_P(
    Camera, Framing,
    testing::Values(FramingCase{"world", FollowSpace::World, {0, 90, 0}, {0, 6, -9}},
                    // Turned 90 degrees about up, the target's back is -X.
                    FramingCase{"target_local", FollowSpace::TargetLocal, {0, 90, 0}, {-9, 6, 0}},
                    FramingCase{"target_local_pitched", FollowSpace::TargetLocal, {90, 0, 0},
                                {0, 9, 6}},
                    // The heading ignores pitch and roll.
                    FramingCase{"target_heading", FollowSpace::TargetHeading, {30, 90, 20}, {-9, 6, 0}}),
    [](const testing::TestParamInfo<FramingCase>& i) { return std::string(i.param.name); });

TEST_F(Rig, OffsetChangesThroughTheSettersMoveTheCameraNextFrame) {
    engine.Step();
    vcam->SetFollowOffset({2, 3, -4});
    vcam->SetTrackedObjectOffset({0, 0, 5});
    engine.Step();
    // The target is at the origin, so the camera's position equals the new offset, reached in a
    // single step because no damping is set.
    ExpectNear(cameraObject->Position(), {2, 3, -4}, 1e-4f, "moved offset");
    ExpectNear(cameraObject->Forward(), glm::normalize(Vec3(0, 0, 5) - Vec3(2, 3, -4)), 1e-4f, "aim");
}

TEST_F(Rig, DampingClosesAllButOnePercentInItsTimeEvenWhilePaused) {
    vcam->SetFollowOffset({0, 5, -10});
    vcam->body.damping = 0.5f;
    engine.Step();  // the first frame snaps
    ExpectNear(cameraObject->Position(), {0, 5, -10}, 1e-4f, "first frame");
    // Game time stands still from here, so the camera can close in only if damping runs on real
    // time.
    engine.GetWorld().Time().SetTimeScale(0);
    target->SetPosition({10, 0, 0});
    engine.Step();
    EXPECT_LT(cameraObject->Position().x, 5) << "damping did not damp";
    for (int i = 1; i < 30; ++i) engine.Step();  // 0.5 s of real time in all
    // One percent of the 10 units is left after 0.5 s, so x is 9.9. If the gap shrinks by the same
    // factor each frame, that is 0.01^(1/30) = 0.858, and the first damped frame reaches about
    // 1.4, well below the 5 allowed above.
    EXPECT_NEAR(cameraObject->Position().x, 9.9, 0.02);
}

TEST_F(Rig, HighestPriorityDrivesAndTheNextTakesOverWhenItGoes) {
    SceneObject* other = engine.GetWorld().CreateObject("CM boss vcam");
    // Far from the expected view, so a camera that eased in from here would miss the position
    // checked after one step.
    other->SetPosition({50, 50, 50});
    auto* boss = other->AddComponent<VirtualCamera>();
    boss->priority = 20;
    boss->body.damping = 5;  // a switch is a cut all the same
    boss->SetFollow(target);
    boss->SetFollowOffset({0, 20, 0});
    engine.Step();
    EXPECT_EQ(engine.Get<CameraRig>()->Live(), boss);
    ExpectNear(cameraObject->Position(), {0, 20, 0}, 1e-4f, "boss view");
    // Deactivating the object takes its camera out of the choice, and the rig must cut back to the
    // first view within one step.
    other->SetActive(false);
    engine.Step();
    EXPECT_EQ(engine.Get<CameraRig>()->Live(), vcam);
    ExpectNear(cameraObject->Position(), vcam->FollowOffset(), 1e-4f, "back to the first view");
}

TEST_F(Rig, TheCameraTaggedMainCameraIsTheOneDriven) {
    SceneObject* first = engine.GetWorld().CreateObject("Untagged camera");
    first->AddComponent<Camera>();
    // Puts the untagged camera first among the roots, so a rig that took the first camera it found
    // would fail.
    first->SetSiblingIndex(0);
    engine.Step();
    EXPECT_EQ(engine.Get<CameraRig>()->Main(), camera);
    // Tolerance 0: the other camera must not be moved at all.
    ExpectNear(first->Position(), {0, 0, 0}, 0, "the other camera stays put");
}

TEST_F(Rig, PlacingTheCameraEveryFrameWalksNoScene) {
    engine.Step();  // the first searches for cameras make the world's lists
    // Read after the first step, because building the lists may walk the scene once. The later
    // steps must find their cameras without adding to the count.
    const uint64_t walks = engine.GetWorld().SceneWalks();
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(engine.Get<CameraRig>()->Live(), vcam);
    EXPECT_EQ(engine.GetWorld().SceneWalks(), walks);
}

TEST_F(Rig, NoiseShakesTheCameraButNotItsHome) {
    vcam->noise.enabled = true;
    vcam->noise.amplitude = 2;
    vcam->noise.frequency = 3;
    float largest = 0;
    for (int i = 0; i < 120; ++i) {
        engine.Step();
        // The virtual camera's object keeps the steady aim, so this angle is the shake alone.
        const float angle = glm::degrees(glm::angle(cameraObject->Forward(), vcamObject->Forward()));
        largest = std::max(largest, angle);
        ExpectNear(cameraObject->Position(), vcamObject->Position(), 1e-5f, "noise moves only the aim");
    }
    // The lower limit shows that the noise does something in two seconds; the upper one keeps the
    // swing below 6 degrees at amplitude 2.
    EXPECT_GT(largest, 0.5f);
    EXPECT_LT(largest, 2 * 2 * 1.5f);
}

// Screen pixels and world rays are inverses of each other.
TEST_F(Rig, ScreenRaysProjectBackToTheirPixel) {
    cameraObject->SetPosition({1, 2, 3});
    cameraObject->SetEuler({20, -35, 0});
    camera->fieldOfView = 50;
    // No step runs in this test to copy the screen size from the input, so it is set by hand.
    camera->SetPixelSize({540, 960});
    // The centre, two opposite corners and two points off the axes, so that a flipped or swapped
    // axis shows.
    const Vec2 pixels[] = {{270, 480}, {0, 0}, {539, 959}, {100, 800}, {500, 30}};
    for (const Vec2& p : pixels) {
        const Ray ray = camera->ScreenToWorldRay(p);
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5);
        // Points at two distances along one ray must fall on the same pixel.
        for (float d : {1.0f, 25.0f}) {
            const Vec3 s = camera->WorldToScreen(ray.At(d));
            EXPECT_NEAR(s.x, p.x, 1e-2) << p.x << "," << p.y << " at " << d;
            EXPECT_NEAR(s.y, p.y, 1e-2) << p.x << "," << p.y << " at " << d;
            EXPECT_GT(s.z, 0);
        }
    }
    // The centre ray is the camera's forward; a point behind the camera has z < 0.
    ExpectNear(camera->ScreenToWorldRay({270, 480}).direction, cameraObject->Forward(), 1e-5f, "centre ray");
    EXPECT_LT(camera->WorldToScreen(cameraObject->Position() - cameraObject->Forward()).z, 0);
}

TEST_F(Rig, TheCameraTakesTheScreenSizeFromInput) {
    engine.Get<Input>()->SetScreenSize(1080, 1920);
    engine.Step();
    // The new size has the same aspect as the old one, 540 / 960 = 0.5625, so it is this check
    // that shows the size was taken over.
    EXPECT_EQ(camera->PixelSize(), Vec2(1080, 1920));
    EXPECT_NEAR(camera->Aspect(), 0.5625f, 1e-6);
}

}  // namespace
}  // namespace platform
