#include <gtest/gtest.h>

#include <cstring>

#include "physics/physics_rig.h"

using namespace physics_test;

TEST(PhysicsContacts, SphereDroppedOnGroundBeginsOneCollisionOnEachSide) {
    Rig rig;
    SceneObject* ground = rig.Ground();
    auto* groundSeen = ground->AddComponent<Recorder>();
    SceneObject* ball = rig.Ball("Ball", {0, 3, 0});
    auto* ballSeen = ball->AddComponent<Recorder>();
    rig.Frames(240);  // four seconds: it lands, bounces a little and rests

    ASSERT_EQ(ballSeen->collisions.size(), 1u);
    EXPECT_EQ(ballSeen->collisions[0].otherTag, "Ground");
    EXPECT_FALSE(ballSeen->collisions[0].otherHasBody);
    EXPECT_GT(ballSeen->collisions[0].normal.y, 0.99f);
    EXPECT_LT(ballSeen->collisions[0].relativeVelocity.y, -5.0f);  // the impact speed, not the rest
    ASSERT_EQ(groundSeen->collisions.size(), 1u);
    EXPECT_EQ(groundSeen->collisions[0].otherObject, "Ball");
    EXPECT_TRUE(groundSeen->collisions[0].otherHasBody);
    EXPECT_LT(groundSeen->collisions[0].normal.y, -0.99f);
    EXPECT_TRUE(ballSeen->triggers.empty());
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.03f);
}

TEST(PhysicsContacts, KinematicCapsuleMovedThroughTriggerBeginsOncePerEntry) {
    Rig rig;
    SceneObject* zone = rig.world.CreateObject("Zone");
    zone->tag = "DeadZone";
    zone->SetPosition({0, 1, 0});
    auto* box = zone->AddComponent<BoxVolume>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    auto* zoneSeen = zone->AddComponent<Recorder>();

    SceneObject* player = rig.world.CreateObject("Player");
    player->SetPosition({-5, 1, 0});
    player->AddComponent<Body>()->isKinematic = true;
    player->AddComponent<CapsuleVolume>();
    auto* playerSeen = player->AddComponent<Recorder>();

    // Across the zone and back again, 5 cm a frame: two entries.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 200; ++i) {
            player->SetPosition(player->Position() + Vec3(pass == 0 ? 0.05f : -0.05f, 0, 0));
            rig.engine.Step();
        }
    }
    ASSERT_EQ(playerSeen->triggers.size(), 2u);
    EXPECT_EQ(playerSeen->triggers[0].otherTag, "DeadZone");
    ASSERT_EQ(zoneSeen->triggers.size(), 2u);
    EXPECT_EQ(zoneSeen->triggers[0].otherObject, "Player");
    EXPECT_TRUE(playerSeen->collisions.empty());
}

TEST(PhysicsContacts, StillVolumesAndKinematicsTouchingStillOnesBeginNothing) {
    Rig rig;
    SceneObject* ground = rig.Ground();
    auto* groundSeen = ground->AddComponent<Recorder>();
    SceneObject* zone = rig.world.CreateObject("StaticTrigger");
    auto* t = zone->AddComponent<BoxVolume>();
    t->isTrigger = true;
    t->size = {4, 4, 4};
    auto* zoneSeen = zone->AddComponent<Recorder>();
    // A kinematic solid sunk into the ground: no dynamic body, so no collision.
    SceneObject* post = rig.world.CreateObject("Post");
    post->SetPosition({5, 0, 0});
    post->AddComponent<Body>()->isKinematic = true;
    post->AddComponent<BoxVolume>();
    auto* postSeen = post->AddComponent<Recorder>();
    rig.Frames(30);
    EXPECT_TRUE(zoneSeen->triggers.empty());
    EXPECT_TRUE(groundSeen->triggers.empty());
    EXPECT_TRUE(groundSeen->collisions.empty());
    EXPECT_TRUE(postSeen->collisions.empty());
}

TEST(PhysicsContacts, CollisionMatrixLetsIgnoredLayersPassThrough) {
    struct Case {
        const char* ballLayer;
        bool lands;
    };
    for (const Case c : {Case{"Grenade", true}, Case{"Ragdoll", false}, Case{"Player", true}}) {
        SCOPED_TRACE(c.ballLayer);
        Rig rig(WithAssets("layers"));
        const auto project = ProjectSettings::Current();
        SceneObject* ground = rig.Ground();
        ground->layer = project->LayerIndex(c.lands ? "Ground" : "Player");
        SceneObject* ball = rig.Ball("Ball", {0, 2, 0});
        ball->layer = project->LayerIndex(c.ballLayer);
        auto* seen = ball->AddComponent<Recorder>();
        rig.Frames(90);
        EXPECT_EQ(seen->collisions.size(), c.lands ? 1u : 0u);
        EXPECT_EQ(ball->Position().y > 0, c.lands);
    }
}

TEST(PhysicsContacts, HandlersMayDestroyDisableAndCreateDuringDispatch) {
    Rig rig;
    rig.Ground();
    // Ball A destroys what it hits; ball B disables its own volume and throws a new ball;
    // both land in the same step.
    SceneObject* crate = rig.world.CreateObject("Crate");
    crate->SetPosition({0, 0.5f, 0});
    crate->AddComponent<BoxVolume>();
    // The crate is gone by the end, so its side is counted outside it.
    int crateCollisions = 0;
    crate->AddComponent<Recorder>()->onCollision = [&](const Collision&) { ++crateCollisions; };
    SceneObject* a = rig.Ball("A", {0, 2, 0});
    auto* aSeen = a->AddComponent<Recorder>();
    aSeen->onCollision = [&](const Collision& c) {
        if (c.otherObject->name == "Crate") rig.world.Destroy(c.otherObject);
    };
    SceneObject* b = rig.Ball("B", {3, 1.5f, 0});
    auto* bSeen = b->AddComponent<Recorder>();
    SceneObject* spawned = nullptr;
    bSeen->onCollision = [&](const Collision& c) {
        c.volume->SetEnabled(false);
        spawned = rig.Ball("Spawned", {3, 5, 0});
        spawned->GetComponent<Body>()->AddForce({0, 5, 0}, ForceMode::Impulse);
    };
    rig.Frames(180);
    EXPECT_GE(aSeen->collisions.size(), 1u);
    EXPECT_EQ(rig.world.FindObjectByName("Crate"), nullptr);
    EXPECT_EQ(crateCollisions, 1);  // the crate's side came before A destroyed it
    ASSERT_EQ(bSeen->collisions.size(), 1u);
    ASSERT_NE(spawned, nullptr);
    EXPECT_LT(b->Position().y, -1.0f);  // without its volume it fell through
    EXPECT_NEAR(spawned->Position().y, 0.5f, 0.05f);
}

TEST(PhysicsContacts, EventsOfAPairWhoseVolumeWentAwayAreNotDelivered) {
    Rig rig;
    rig.Ground();
    SceneObject* ball = rig.Ball("Ball", {0, 2, 0});
    auto* ballSeen = ball->AddComponent<Recorder>();
    SceneObject* plate = rig.world.CreateObject("Plate");
    plate->SetPosition({0, 0.05f, 0});
    plate->AddComponent<BoxVolume>()->size = {1, 0.1f, 1};
    // The ball's own handler runs first (smaller id) and takes the ground away: the
    // ground's side of that event, and of any other, is not delivered.
    SceneObject* ground = rig.world.FindObjectByName("Ground");
    auto* groundSeen = ground->AddComponent<Recorder>();
    ballSeen->onCollision = [&](const Collision& c) {
        if (c.other->Tag() == "Ground") c.other->SetEnabled(false);
    };
    rig.Frames(60);
    EXPECT_TRUE(groundSeen->collisions.empty());
}

TEST(PhysicsContacts, RemovingAVolumeEndsItsContactsAtOnce) {
    Rig rig;
    SceneObject* ground = rig.Ground();
    auto* groundBox = ground->GetComponent<BoxVolume>();
    SceneObject* zone = rig.world.CreateObject("Zone");
    zone->SetPosition({0, 0.5f, 0});
    auto* trigger = zone->AddComponent<SphereVolume>();
    trigger->isTrigger = true;
    trigger->radius = 2;
    SceneObject* ball = rig.Ball("Ball", {0, 0.6f, 0});
    auto* seen = ball->AddComponent<Recorder>();
    rig.Frames(60);
    ASSERT_EQ(seen->collisions.size(), 1u);
    ASSERT_EQ(seen->triggers.size(), 1u);

    // The trigger goes and comes back while the ball sits inside: a new entry.
    trigger->SetEnabled(false);
    rig.Frames(2);
    trigger->SetEnabled(true);
    rig.Frames(2);
    EXPECT_EQ(seen->triggers.size(), 2u);

    // The ground goes: the ball falls at once, and lands anew when it returns below.
    groundBox->SetEnabled(false);
    rig.Frames(20);
    EXPECT_LT(ball->Position().y, 0.0f);
    ground->SetPosition({0, -3, 0});
    groundBox->SetEnabled(true);
    rig.Frames(90);
    EXPECT_EQ(seen->collisions.size(), 2u);
    EXPECT_NEAR(ball->Position().y, -2.0f, 0.05f);  // on the top face at -2.5
}

// The same scene gives the same simulation, bit for bit, and the same events in the same order.
TEST(PhysicsContacts, ARunIsRepeatable) {
    auto run = [] {
        Rig rig;
        rig.Ground();
        std::vector<std::string> order;
        for (int i = 0; i < 24; ++i) {
            SceneObject* o = rig.Ball("B" + std::to_string(i),
                                      {0.3f * static_cast<float>(i % 4), 1 + 0.9f * static_cast<float>(i), 0.2f * static_cast<float>(i % 3)},
                                      0.4f);
            auto* r = o->AddComponent<Recorder>();
            r->onCollision = [&order, o](const Collision& c) { order.push_back(o->name + ">" + c.otherObject->name); };
        }
        rig.Frames(180);
        uint64_t hash = 1469598103934665603ull;
        for (SceneObject* o : rig.world.Roots()) {
            const Vec3 p = o->Position();
            uint32_t bits[3];
            std::memcpy(bits, &p, sizeof bits);
            for (uint32_t b : bits) hash = (hash ^ b) * 1099511628211ull;
        }
        return std::make_pair(hash, order);
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    EXPECT_GT(first.second.size(), 24u);
}

namespace {
// Notes whether it had started when each contact reached it.
class StartedFirst final : public Component {
public:
    bool started = false;
    std::vector<bool> startedAtEvent;
    void OnStart() override { started = true; }
    void OnTriggerBegin(ContactVolume&) override { startedAtEvent.push_back(started); }
    void OnCollisionBegin(const Collision&) override { startedAtEvent.push_back(started); }
};
}  // namespace

TEST(PhysicsContacts, AComponentStartsBeforeItsFirstContactEvent) {
    Rig rig;
    rig.Frames(1);  // 1/60 s in the accumulator: the next frame steps first thing
    // Like a scene that came in at the end of that frame: a coin zone under a runner.
    SceneObject* zone = rig.world.CreateObject("Zone");
    zone->SetPosition({0, 1, 0});
    auto* box = zone->AddComponent<BoxVolume>();
    box->isTrigger = true;
    auto* zoneSeen = zone->AddComponent<StartedFirst>();
    SceneObject* runner = rig.world.CreateObject("Runner");
    runner->SetPosition({0, 1, 0});
    runner->AddComponent<Body>()->isKinematic = true;
    runner->AddComponent<CapsuleVolume>();
    auto* runnerSeen = runner->AddComponent<StartedFirst>();
    // The zone's handler (the smaller id, so it runs first) gives the runner a new
    // component, which the runner's side of the same event reaches.
    StartedFirst* late = nullptr;
    zone->AddComponent<Recorder>()->onTrigger = [&](ContactVolume& other) {
        late = other.Object().AddComponent<StartedFirst>();
    };
    rig.Frames(1);
    EXPECT_EQ(zoneSeen->startedAtEvent, std::vector<bool>{true});
    EXPECT_EQ(runnerSeen->startedAtEvent, std::vector<bool>{true});
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->startedAtEvent, std::vector<bool>{true});
}
