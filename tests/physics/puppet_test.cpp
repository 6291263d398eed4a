/*
 * Takes a jointed figure from alive to dead and back, checking at each stage who controls its
 * bones. Every test loads the same scene into a fresh engine through RagdollScene. While alive,
 * the puppet has no main body and leaves the bones alone; SetState(Dead) gives it nine bodies and
 * moves the bones to the Ragdoll layer. Revival, disabling and destruction must each take those
 * bodies out of the physics counts again.
 */
#include <gtest/gtest.h>

#include "physics/physics_rig.h"
#include "platform/physics/puppet.h"
#include "platform/scene/scene_manager.h"

using namespace physics_test;

namespace {
struct RagdollScene : Rig {
    RagdollScene() {
        auto err = engine.Scenes().LoadPathNow(std::string(BLASTLINE_FIXTURE_DIR) + "/physics/ragdoll.json");
        // GoogleTest's ASSERT macros cannot be used in a constructor, so the load error is
        // recorded with ADD_FAILURE.
        if (err) ADD_FAILURE() << err->what();
        figure = world.FindObjectByName("Figure");
        puppet = figure->GetComponent<Puppet>();
    }
    SceneObject* Bone(const char* path) { return figure->Find(path); }
    SceneObject* figure = nullptr;
    Puppet* puppet = nullptr;
};
}  // namespace

TEST(PhysicsPuppet, AliveItLeavesTheBonesAlone) {
    RagdollScene s;
    // Taken after loading, so the scene's own bodies are part of the baseline and only a change in
    // number counts.
    const size_t bodies = s.physics.BodyCount();
    s.Frames(30);
    // Compared exactly, because even a tiny drift would mean that something had written to the
    // bone.
    EXPECT_EQ(s.Bone("Model/Pelvis")->Position(), Vec3(0, 0.95f, 0));
    EXPECT_EQ(s.puppet->MainBody(), nullptr);
    EXPECT_FALSE(s.puppet->OwnsBones());
    EXPECT_EQ(s.physics.BodyCount(), bodies);
}

TEST(PhysicsPuppet, DeadItFallsAndRestsOnTheGroundWithTheBonesFollowing) {
    RagdollScene s;
    s.Frames(2);
    s.puppet->SetState(PuppetState::Dead);
    ASSERT_NE(s.puppet->MainBody(), nullptr);
    EXPECT_TRUE(s.puppet->OwnsBones());
    EXPECT_EQ(s.puppet->MainBody()->Object().name, "Pelvis");
    const int ragdoll = ProjectSettings::Current()->LayerIndex("Ragdoll");
    EXPECT_EQ(s.Bone("Model/Pelvis/Spine/Head")->layer, ragdoll);
    // A nudge so that it topples rather than balancing on its legs.
    s.puppet->BoneBody(1)->AddForce({0, 0, 20}, ForceMode::Impulse);
    float highest = 0, fastest = 0;
    for (int i = 0; i < 480; ++i) {
        s.engine.Step();
        // Peak speed has to be sampled every frame: a violent push at the start would have died
        // away by the time the figure rests.
        for (int b = 0; b < 9; ++b) fastest = std::max(fastest, glm::length(s.puppet->BoneBody(b)->Velocity()));
    }
    // At rest, lying: every bone above the ground and below standing height, nothing moving.
    for (int b = 0; b < 9; ++b) {
        Body* body = s.puppet->BoneBody(b);
        const SceneObject& bone = body->Object();
        SCOPED_TRACE(bone.name);
        EXPECT_GT(body->CentreOfMass().y, 0.02f);
        EXPECT_LT(glm::length(body->Velocity()), 0.05f);
        highest = std::max(highest, body->CentreOfMass().y);
        // The bone is where its body is: its capsule's centre lies along the bone's axis.
        const Vec3 alongBone = body->CentreOfMass() - bone.Position();
        // A capsule is never shorter than its diameter. Length 0.4 with radius 0.1 puts the centre
        // 0.2 from the bone; length 0.1 with radius 0.1 counts as 0.2 long, so the centre is 0.1
        // away.
        EXPECT_NEAR(glm::length(alongBone), 0.5f * std::max(s.puppet->bones[b].length, 2 * s.puppet->bones[b].radius), 1e-3f);
    }
    EXPECT_LT(highest, 0.5f);
    // The figure's own capsule around it did not throw its parts about.
    EXPECT_LT(fastest, 8.0f);
}

TEST(PhysicsPuppet, ItStartsWithTheMotionOfTheLastFrames) {
    RagdollScene s;
    for (int i = 0; i < 10; ++i) {
        s.figure->SetPosition(s.figure->Position() + Vec3(0, 0, 0.05f));  // 3 m/s
        s.engine.Step();
    }
    // No step runs between the last move and the velocity check, so gravity and contacts have had
    // no chance to alter the inherited speed.
    s.puppet->SetState(PuppetState::Dead);
    EXPECT_NEAR(s.puppet->MainBody()->Velocity().z, 3.0f, 0.01f);
}

TEST(PhysicsPuppet, ExplosionsPushItsPartsAndBackToAliveRemovesTheRagdoll) {
    RagdollScene s;
    const size_t bodies = s.physics.BodyCount();
    const int enemyLayer = s.Bone("Model/Pelvis")->layer;
    s.puppet->SetState(PuppetState::Dead);
    s.Frames(1);
    std::vector<ContactVolume*> found;
    s.physics.OverlapSphere({0, 1, -1}, 2, found, 1u << ProjectSettings::Current()->LayerIndex("Ragdoll"));
    EXPECT_EQ(found.size(), 9u);
    // The blast centre lies at z = -1, behind a figure standing at z = 0, so the push must show up
    // as positive z velocity.
    for (ContactVolume* v : found) v->AttachedBody()->AddExplosionForce(20, {0, 1, -1}, 2, 1, ForceMode::Impulse);
    EXPECT_GT(s.puppet->MainBody()->Velocity().z, 0.5f);

    // Kept across the revival to show that the same body is used again. The test writes to it
    // after the component has left the bone, so the puppet has to keep removed parts alive.
    Body* pelvis = s.puppet->MainBody();
    s.puppet->SetState(PuppetState::Alive);
    EXPECT_EQ(s.puppet->MainBody(), nullptr);
    EXPECT_FALSE(s.puppet->OwnsBones());
    // The count drops as soon as the state changes, before any frame runs; the components
    // themselves leave the bones later.
    EXPECT_EQ(s.physics.BodyCount(), bodies);
    EXPECT_EQ(s.Bone("Model/Pelvis")->layer, enemyLayer);
    s.Frames(1);  // the parts' components are gone at the end of the frame
    EXPECT_EQ(s.Bone("Model/Pelvis")->GetComponent<Body>(), nullptr);
    // And dies again, as a pooled figure does, with the same parts, set up afresh.
    pelvis->mass = 50;
    s.puppet->SetState(PuppetState::Dead);
    EXPECT_EQ(s.puppet->MainBody(), pelvis);
    // The mass of 50 written above must be replaced by the bone's configured value, which shows
    // that reused parts do not carry old settings over.
    EXPECT_EQ(pelvis->mass, s.puppet->bones[0].mass);
    EXPECT_EQ(s.Bone("Model/Pelvis")->GetComponent<Body>(), pelvis);
    s.Frames(1);
    found.clear();
    s.physics.OverlapSphere({0, 1, -1}, 2, found, 1u << ProjectSettings::Current()->LayerIndex("Ragdoll"));
    EXPECT_EQ(found.size(), 9u);
    // Disabling a dead puppet has to remove its bodies too, without a change of state first.
    s.puppet->SetEnabled(false);
    EXPECT_EQ(s.physics.BodyCount(), bodies);
}

TEST(PhysicsPuppet, FiguresDestroyedDeadOrAliveTakeTheirPartsWithThem) {
    for (const bool dead : {true, false}) {
        RagdollScene s;
        std::vector<Body*> ownBodies;
        std::vector<ContactVolume*> ownVolumes;
        s.figure->GetComponentsInChildren<Body>(ownBodies);
        s.figure->GetComponentsInChildren<ContactVolume>(ownVolumes);
        // Expected remainder once the figure is destroyed: with 3 bodies in the scene, 1 of them
        // the figure's, 2 must be left. It is counted while alive, so any ragdoll part that
        // outlives the figure shows up as a surplus.
        const size_t bodies = s.physics.BodyCount() - ownBodies.size();
        const size_t volumes = s.physics.VolumeCount() - ownVolumes.size();
        s.Frames(2);
        if (dead) s.puppet->SetState(PuppetState::Dead);
        s.Frames(2);
        s.world.Destroy(s.figure);
        s.Frames(2);
        EXPECT_EQ(s.physics.BodyCount(), bodies) << (dead ? "dead" : "alive");
        EXPECT_EQ(s.physics.VolumeCount(), volumes) << (dead ? "dead" : "alive");
    }
}
