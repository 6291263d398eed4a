/*
 * Questions the physics system directly, without contact callbacks: sphere overlaps, raycasts and
 * debug outlines. Each test builds a small scene with Rig and identifies results by object name.
 * The tests here reuse the result vector without clearing it, so each overlap query must replace
 * the old contents. Names are compared in sequence, which makes the order of results part of what
 * is checked.
 */
#include <gtest/gtest.h>

#include "physics/physics_rig.h"

using namespace physics_test;

namespace {
// Keeps order and repeats, so an object with two volumes found would be listed twice.
std::vector<std::string> Names(const std::vector<ContactVolume*>& found) {
    std::vector<std::string> n;
    for (ContactVolume* v : found) n.push_back(v->Object().name);
    return n;
}
}  // namespace

TEST(PhysicsQueries, OverlapSphereTestsShapesMasksAndTriggers) {
    Rig rig;
    SceneObject* ground = rig.Ground();  // 20 × 1 × 20, top at 0, centre at y = −0.5
    // A layer is a bit index into the query mask: layer 7 is matched by 1u << 7.
    ground->layer = 3;
    SceneObject* enemy = rig.Ball("Enemy", {3, 1, 0}, 0.5f);
    enemy->layer = 7;
    SceneObject* zone = rig.world.CreateObject("Zone");
    zone->layer = 11;
    zone->SetPosition({-3, 1, 0});
    auto* t = zone->AddComponent<BoxVolume>();
    t->isTrigger = true;
    rig.Frames(1);

    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        uint32_t mask;
        bool triggers;
        std::vector<std::string> expected;
    };
    // Enemy and Zone both begin 2.5 from the query centre (3 minus a half extent of 0.5), so
    // radius 3 reaches them and 1.1 does not.
    const Case cases[] = {
        // The box's centre is 1.5 away; its top face 1 away: the shape counts.
        {"surface in reach", {0, 1, 0}, 1.1f, ALL_LAYERS, true, {"Ground"}},
        {"surface out of reach", {0, 1, 0}, 0.9f, ALL_LAYERS, true, {}},
        {"everything", {0, 1, 0}, 3.0f, ALL_LAYERS, true, {"Ground", "Enemy", "Zone"}},
        {"enemy layer only", {0, 1, 0}, 3.0f, 1u << 7, true, {"Enemy"}},
        {"no triggers", {0, 1, 0}, 3.0f, ALL_LAYERS, false, {"Ground", "Enemy"}},
        {"mask without them", {0, 1, 0}, 3.0f, 1u << 5, true, {}},
    };
    std::vector<ContactVolume*> found;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.physics.OverlapSphere(c.centre, c.radius, found, c.mask, c.triggers);
        EXPECT_EQ(Names(found), c.expected);
    }
}

TEST(PhysicsQueries, OverlapSeesTransformsMovedThisFrame) {
    Rig rig;
    SceneObject* crate = rig.world.CreateObject("Crate");
    crate->AddComponent<BoxVolume>();
    SceneObject* ball = rig.Ball("Ball", {0, 20, 0});
    rig.Frames(2);
    std::vector<ContactVolume*> found;
    // No step follows these moves, so the query itself has to pick up the new transforms. The
    // crate's top and the ball's bottom meet at y = 0.5, where the small sphere is centred.
    crate->SetPosition({10, 0, 0});
    ball->SetPosition({10, 1, 0});
    rig.physics.OverlapSphere({10, 0.5f, 0}, 0.2f, found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Crate", "Ball"}));
    rig.physics.OverlapSphere({0, 0, 0}, 1.0f, found);
    EXPECT_TRUE(found.empty());
}

TEST(PhysicsQueries, RaycastFindsTheNearestVolumeOnItsMask) {
    Rig rig;
    SceneObject* ground = rig.Ground();
    ground->layer = 3;
    SceneObject* crate = rig.world.CreateObject("Crate");
    crate->layer = 12;
    crate->SetPosition({0, 2, 0});
    crate->AddComponent<BoxVolume>();  // faces at y = 1.5 and 2.5
    rig.Frames(1);
    RaycastHit hit;
    // The direction has length 2, yet the distance must come back in world units: 10 - 2.5 = 7.5,
    // not 3.75.
    ASSERT_TRUE(rig.physics.Raycast({0, 10, 0}, {0, -2, 0}, 100, hit));
    EXPECT_EQ(hit.volume->Object().name, "Crate");
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    ASSERT_TRUE(rig.physics.Raycast({0, 10, 0}, {0, -1, 0}, 100, hit, 1u << 3));
    EXPECT_EQ(hit.volume->Object().name, "Ground");
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    // A ray of length 5 ends at y = 5, well above the crate's top at 2.5.
    EXPECT_FALSE(rig.physics.Raycast({0, 10, 0}, {0, -1, 0}, 5, hit));
}

TEST(PhysicsQueries, DebugLinesOutlineEveryVolume) {
    Rig rig;
    rig.Ground();
    rig.Ball("Ball", {0, 0.5f, 0});
    rig.Frames(30);
    std::vector<DebugLine> lines;
    rig.physics.CollectDebugLines(lines);
    size_t grey = 0, contact = 0;
    for (const DebugLine& l : lines) {
        if (l.color.r == l.color.g && l.color.g == l.color.b) ++grey;
        if (l.color.r > 0.9f && l.color.g < 0.3f) ++contact;
    }
    EXPECT_EQ(grey, 12u);  // the ground box's edges
    EXPECT_GE(contact, 1u);
    // The ball adds three rings of 16 segments. Its touch on the ground adds the contact lines,
    // whose number is left open.
    EXPECT_EQ(lines.size(), 12u + 3 * 16u + contact);
}
