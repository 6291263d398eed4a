/*
 * Checks how rigid bodies move: forces, explosions, gravity, time scale, kinematic and teleported
 * objects, volumes on child objects, and the engine's report. Each test builds its own rig, so no
 * velocity or step count carries over. Time advances in two ways: whole frames of 1/60 s, which
 * run a fixed step of 0.02 s by default once enough scaled time has gathered, and direct calls to
 * the physics step where an exact number of steps matters. One frame alone is therefore too short
 * for a default step, and several tests rely on that.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "physics/physics_rig.h"

using namespace physics_test;

namespace {
// Without gravity the body stays at rest until a test pushes it, so its velocity is the result of
// the push alone.
Body* FloatingBody(Rig& rig, float mass, Vec3 at = {0, 10, 0}) {
    SceneObject* o = rig.Ball("Floating", at, 0.5f, mass);
    auto* b = o->GetComponent<Body>();
    b->useGravity = false;
    return b;
}
}  // namespace

TEST(PhysicsBodies, ForceModesChangeVelocityByTheirFormula) {
    struct Case {
        ForceMode mode;
        float mass;
        float push;
        float dv;  // expected change of speed after one 0.02 s step
    };
    // Worked out: 10 / 2 = 5, 1 / 0.5 = 2, 100 / 2 × 0.02 = 1 and 50 × 0.02 = 1. The masses differ
    // from 1 so that dividing by mass where it should be ignored, or the reverse, gives another
    // number.
    const Case cases[] = {
        {ForceMode::Impulse, 2, 10, 5},          // J / m
        {ForceMode::Impulse, 0.5f, 1, 2},
        {ForceMode::VelocityChange, 4, 3, 3},    // mass ignored
        {ForceMode::Force, 2, 100, 1},           // F / m × step
        {ForceMode::Acceleration, 7, 50, 1},     // a × step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rig rig;
        Body* b = FloatingBody(rig, c.mass);
        // Two frames make 0.033 s, enough for one 0.02 s step.
        rig.Frames(2);  // exists and has stepped
        b->AddForce({c.push, 0, 0}, c.mode);
        if (c.mode == ForceMode::Impulse || c.mode == ForceMode::VelocityChange) {
            EXPECT_NEAR(b->Velocity().x, c.dv, 1e-4f);  // at once
        }
        // Force and Acceleration change the speed here, during the step. The second step below
        // would double their result if the push were not cleared after the first.
        rig.physics.PhysicsStep(0.02f);
        EXPECT_NEAR(b->Velocity().x, c.dv, 1e-4f);
        rig.physics.PhysicsStep(0.02f);
        EXPECT_NEAR(b->Velocity().x, c.dv, 1e-4f);  // forces last one step only
    }
}

TEST(PhysicsBodies, KinematicBodiesIgnoreForcesAndAMassWrittenJustBeforeCounts) {
    Rig rig;
    Body* b = FloatingBody(rig, 1);
    // The mass is a plain field, so the new value has to be picked up when the force is applied: 8
    // / 4 = 2, where the old mass of 1 would give 8. No frame runs between the write and the push.
    b->mass = 4;
    b->AddForce({8, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(b->Velocity().x, 2, 1e-5f);
    b->isKinematic = true;
    b->AddForce({0, 100, 0}, ForceMode::Impulse);
    EXPECT_EQ(b->Velocity().y, 0);
}

// The fourth argument lowers the centre used for the direction, here from (0, 10, 0) to (0, 9, 0),
// while the falloff still uses the distance to the real centre. For the near body d = 1, so its
// speed is 10 × (1 − 1/3) = 6.67, and the direction (1, 1, 0) makes vy equal to vx. The far body
// at 2.5 gets 10 × (1 − 2.5/3) = 1.67, and at 3.5 the body is beyond the radius of 3.
TEST(PhysicsBodies, ExplosionPushesAwayAndLiftsNearerMoreAndNothingOutside) {
    Rig rig;
    Body* near = FloatingBody(rig, 1, {1, 10, 0});
    Body* far = FloatingBody(rig, 1, {-2.5f, 10, 0});
    Body* outside = FloatingBody(rig, 1, {0, 10, 3.5f});
    rig.Frames(1);
    const Vec3 centre{0, 10, 0};
    for (Body* b : {near, far, outside}) b->AddExplosionForce(10, centre, 3, 1, ForceMode::Impulse);
    const Vec3 vn = near->Velocity(), vf = far->Velocity();
    EXPECT_GT(vn.x, 0);
    EXPECT_LT(vf.x, 0);
    EXPECT_GT(vn.y, 0);  // the lowered centre lifts
    EXPECT_GT(vf.y, 0);
    EXPECT_GT(glm::length(vn), glm::length(vf));
    // power × (1 − d / radius) along the direction from the lowered centre.
    EXPECT_NEAR(glm::length(vn), 10 * (1 - 1 / 3.0f), 1e-4f);
    EXPECT_NEAR(vn.y / vn.x, 1.0f, 1e-4f);
    EXPECT_EQ(outside->Velocity(), Vec3(0));
}

// A throw in slow motion (time scale 0.4, step 0.008 s) follows the same path in
// scaled time as at full speed (step 0.02 s). Tolerance: the two step lengths differ
// in the integrator's own error, g × t × (0.02 − 0.008) / 2 ≈ 7 cm after 1.2 s; 10 cm.
TEST(PhysicsBodies, SlowMotionFollowsTheSamePathInScaledTime) {
    // Runs a throw until 1.2 s of scaled time has been simulated, which is 60 steps of 0.02 s or
    // 150 of 0.008 s. The 1e-4 margin keeps float rounding from adding one more step. Scale and
    // step shrink together, so a step still covers 0.02 s of real time. The rig dies with the
    // call, so position and frame count are returned by value.
    auto throwFor = [](float scale, float step) {
        Rig rig;
        rig.world.Time().SetTimeScale(scale);
        rig.world.Time().SetFixedDeltaTime(step);
        SceneObject* o = rig.Ball("Shot", {0, 1, 0});
        auto* b = o->GetComponent<Body>();
        b->drag = 0.3f;
        b->AddForce({4, 6, 2}, ForceMode::VelocityChange);
        while (static_cast<float>(rig.physics.StepCount()) * step < 1.2f - 1e-4f) rig.engine.Step();
        return std::make_pair(o->Position(), rig.world.Time().FrameCount());
    };
    const auto [full, framesFull] = throwFor(1, 0.02f);
    const auto [slow, framesSlow] = throwFor(0.4f, 0.008f);
    // At full speed 1.2 s takes about 72 frames; at scale 0.4 it takes 3 s of real time, about 180
    // frames, hence 180 / 72 = 2.5.
    EXPECT_NEAR(static_cast<double>(framesSlow) / static_cast<double>(framesFull), 2.5, 0.05);
    EXPECT_NEAR(glm::length(full - slow), 0, 0.1f);
    EXPECT_GT(glm::length(full - Vec3(0, 1, 0)), 3.0f);  // it did fly
}

TEST(PhysicsBodies, TimeScaleZeroMovesNothing) {
    Rig rig;
    rig.Ground();
    SceneObject* o = rig.Ball("Ball", {0, 3, 0});
    o->GetComponent<Body>()->SetVelocity({1, 2, 3});
    // Set before the first frame, so no scaled time ever gathers and the step count stays at 0.
    // The ball has both a velocity and gravity, so a single step would move it and break the exact
    // comparison.
    rig.world.Time().SetTimeScale(0);
    rig.Frames(60);
    EXPECT_EQ(o->Position(), Vec3(0, 3, 0));
    EXPECT_EQ(rig.physics.StepCount(), 0);
}

TEST(PhysicsBodies, GravityIsReadableAndWritableAndCanBeSwitchedOffPerBody) {
    Rig rig;
    EXPECT_EQ(rig.physics.Gravity(), Vec3(0, -9.81f, 0));
    SceneObject* falls = rig.Ball("Falls", {0, 100, 0});
    SceneObject* floats = rig.Ball("Floats", {5, 100, 0});
    floats->GetComponent<Body>()->useGravity = false;
    // This frame is shorter than a step, so the ball has not yet begun to fall when gravity
    // changes. The 50 steps then make exactly 1 s at −20; one earlier step at −9.81 would add
    // about −0.2 and miss the tolerance.
    rig.Frames(1);
    rig.physics.SetGravity({0, -20, 0});
    for (int i = 0; i < 50; ++i) rig.physics.PhysicsStep(0.02f);
    EXPECT_NEAR(falls->GetComponent<Body>()->Velocity().y, -20.0f, 1e-3f);
    EXPECT_EQ(floats->Position().y, 100.0f);
}

TEST(PhysicsBodies, KinematicFollowsItsObjectAndMovingADynamicOneTeleportsIt) {
    Rig rig;
    // With the default step some frames would run no step, and the speed derived from the object's
    // movement would be uneven.
    rig.world.Time().SetFixedDeltaTime(1.0f / 60);  // one step a frame
    SceneObject* k = rig.world.CreateObject("Kinematic");
    auto* kb = k->AddComponent<Body>();
    kb->isKinematic = true;
    k->AddComponent<BoxVolume>();
    SceneObject* d = rig.Ball("Dynamic", {10, 50, 0});
    d->GetComponent<Body>()->useGravity = false;
    d->GetComponent<Body>()->SetVelocity({1, 0, 0});
    rig.Frames(3);
    for (int i = 0; i < 30; ++i) {
        k->SetPosition(k->Position() + Vec3(0, 0, 0.1f));
        rig.engine.Step();
    }
    EXPECT_NEAR(kb->CentreOfMass().z, k->Position().z, 1e-5f);
    EXPECT_NEAR(kb->Velocity().z, 6.0f, 0.01f);  // 0.1 m per 1/60 s step
    // Writing the position moves the body without touching its velocity: after one frame at 1 m/s
    // it is at about −9.98, still moving at 1 m/s.
    d->SetPosition({-10, 50, 0});
    rig.Frames(1);
    EXPECT_LT(d->Position().x, -9.9f);
    EXPECT_NEAR(d->GetComponent<Body>()->Velocity().x, 1.0f, 1e-5f);
}

// Volumes on children make one body with them; the object's scale reaches the shapes;
// a body removed at run time leaves its volumes static.
TEST(PhysicsBodies, ChildVolumesJoinTheBodyAndScaleApplies) {
    Rig rig;
    rig.Ground();
    SceneObject* root = rig.world.CreateObject("Dumbbell");
    root->SetPosition({0, 3, 0});
    auto* body = root->AddComponent<Body>();
    SceneObject* left = rig.world.CreateObject("Left", root);
    left->SetLocalPosition({-1, 0, 0});
    left->SetLocalScale({2, 2, 2});
    auto* ls = left->AddComponent<SphereVolume>();
    ls->radius = 0.25f;
    SceneObject* right = rig.world.CreateObject("Right", root);
    right->SetLocalPosition({1, 0, 0});
    right->SetLocalScale({2, 2, 2});
    auto* rs = right->AddComponent<SphereVolume>();
    rs->radius = 0.25f;
    // Checked before any frame has run, so a volume finds the body on its parent without waiting
    // for a step.
    EXPECT_EQ(ls->AttachedBody(), body);
    EXPECT_EQ(rs->AttachedBody(), body);
    rig.Frames(180);
    EXPECT_NEAR(left->Position().y, 0.5f, 0.03f);  // radius 0.25 × scale 2
    EXPECT_NEAR(right->Position().y, 0.5f, 0.03f);
    // The root has no volume of its own; two equal spheres at −1 and 1 balance at 0.
    EXPECT_NEAR(body->CentreOfMass().x, 0, 0.02f);

    // Disabling the body detaches the child volumes at once. They stay where they are as static
    // shapes, so the position is compared exactly, and enabling the body attaches them again
    // without a frame in between.
    body->SetEnabled(false);
    EXPECT_EQ(ls->AttachedBody(), nullptr);
    EXPECT_EQ(rig.physics.BodyCount(), 0u);
    const Vec3 before = left->Position();
    rig.Frames(30);
    EXPECT_EQ(left->Position(), before);
    body->SetEnabled(true);
    EXPECT_EQ(ls->AttachedBody(), body);
}

TEST(PhysicsBodies, ReportCountsStepsAndBodies) {
    Rig rig;
    rig.Ball("A", {0, 5, 0});
    rig.Ball("B", {2, 5, 0});
    rig.Frames(60);  // one second of 0.02 s steps
    const auto report = rig.engine.Report();
    // 60 frames of 1/60 s divided by 0.02 s is 50 steps.
    EXPECT_EQ(report.at("physicsSteps").get<int>(), 50);
    EXPECT_EQ(report.at("bodies").get<int>(), 2);
}
