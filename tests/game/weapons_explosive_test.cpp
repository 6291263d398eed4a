// The explosive's burst, its reach, the gates it passes, and the throw arc.
#include <ostream>
#include <glm/glm.hpp>

#include "game/core/audio_manager.h"
#include "game/weapons/explosive_item.h"
#include "game/weapons/trajectory.h"
#include "game/weapons/upgrade_wall.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/world_text.h"
#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using game::ExplosiveItem;
using platform::SceneObject;
using platform::Vec3;

struct BombRun : ::testing::Test {
    GameRun run{CrowdScene("scenes/run.json")};
    game::ObjectPoolManager* pool = nullptr;

    void SetUp() override {
        ASSERT_TRUE(run.Started());
        run.Frames(1);
        pool = game::ObjectPoolManager::Instance();
        ASSERT_NE(pool, nullptr);
    }
    ExplosiveItem* Launch(const Vec3& at) {
        SceneObject* bomb = pool->GetObject(PoolId::EXPLOSIVE);
        bomb->SetPosition(at);
        bomb->SetActive(true);
        return bomb->GetComponent<ExplosiveItem>();
    }
    // A gate with a given amount, as the explosive finds it.
    platform::ContactVolume& Gate(int amount) {
        SceneObject* gate = run.World().CreateObject("gate");
        gate->tag = "UpgradeWall";
        gate->SetPosition({0, 50, 50});
        auto* volume = gate->AddComponent<platform::BoxVolume>();
        volume->isTrigger = true;
        gate->AddComponent<game::UpgradeWall>()->amount = amount;
        return *volume;
    }
};

TEST_F(BombRun, ABombThatMeetsNothingBurstsExactlyAtItsTimeout) {
    ExplosiveItem* bomb = Launch({0, 200, 0});  // 2 s of a 3.5 g fall leaves it in mid-air
    run.Frames(119);
    EXPECT_FALSE(bomb->explode);
    run.Frames(1);
    EXPECT_TRUE(bomb->explode);
    EXPECT_GT(bomb->Object().Position().y, 50.0f);
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSION), 1);  // the burst effect
    run.Frames(3);                                  // 0.05 s later it is put away
    EXPECT_FALSE(bomb->Object().ActiveSelf());
}

TEST_F(BombRun, ItFallsAtThreeAndAHalfTimesGravity) {
    ExplosiveItem* bomb = Launch({0, 200, 0});
    run.Frames(60);
    const float g = run.Engine().Get<platform::Physics>()->Gravity().y;
    EXPECT_NEAR(bomb->rb->Velocity().y, 3.5f * g, 0.5f);
}

TEST_F(BombRun, ItBurstsOnceHoweverManyContactsSetItOff) {
    ExplosiveItem* bomb = Launch({0, 200, 0});
    bomb->Explotion();
    bomb->Explotion();
    run.Frames(1);
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSION), 1);
    // Relaunched, it is armed afresh and its old timer is gone.
    bomb->Object().SetActive(false);
    bomb = Launch({0, 200, 0});
    EXPECT_FALSE(bomb->explode);
    run.Frames(60);
    EXPECT_FALSE(bomb->explode);
}

// Only a volume on the enemy's own object carries the hit; one on a body part does not.
struct ReachCase {
    bool throughPart;
    float hpAfter;
};
[[maybe_unused]] static void PrintTo(const ReachCase& c, std::ostream* os) { *os << (c.throughPart ? "through a part" : "whole body"); }
class BombReach : public BombRun, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(BombReach, TheBurstDamagesThroughTheEnemysOwnVolumeOnly) {
    game::EnemyController* e = Enemy(run, 0);
    e->hp = 3;
    e->StartPlaying();
    Vec3 centre = e->Object().Position() + Vec3(0, 1, 0);
    if (GetParam().throughPart) {
        SceneObject* part = run.World().CreateObject("arm", &e->Object());
        part->layer = e->Object().layer;
        part->SetPosition(e->Object().Position() + Vec3(8, 1, 0));
        part->AddComponent<platform::SphereVolume>();
        centre = part->Position();
    }
    ExplosiveItem* bomb = Launch(centre);
    bomb->Explotion();
    EXPECT_FLOAT_EQ(e->hp, GetParam().hpAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, BombReach, ::testing::Values(ReachCase{false, 2}, ReachCase{true, 3}));

// A good gate makes one copy per offsetUpgrade entry (three here) whatever its amount;
// a bad one swallows the bomb. Either way the gate goes at the end of the frame, and
// the pass or the swallow is heard.
struct GateCase {
    int amount;
    int bombsOut;
    const char* sound;
};
[[maybe_unused]] static void PrintTo(const GateCase& c, std::ostream* os) { *os << "amount " << c.amount; }
class GatePass : public BombRun, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GatePass, AGateMultipliesByTheBombsOffsetsOrSwallowsIt) {
    // A sound table of silent clips named after their roles.
    SceneObject* sounds = run.World().CreateObject("Sounds");
    sounds->AddComponent<platform::AudioSource>();
    auto table = std::make_shared<game::SoundClipData>();
    for (const char* name : game::SOUND_NAMES) {
        table->audios.push_back(std::make_shared<platform::AudioClip>(name, std::vector<float>(64, 0.1f), 44100));
    }
    sounds->AddComponent<game::AudioManager>()->soundClipData = table;
    const auto* audio = run.Engine().Get<platform::Audio>();

    ExplosiveItem* bomb = Launch({0, 50, 49});
    platform::ContactVolume& gate = Gate(GetParam().amount);
    const platform::Ref<SceneObject> gateObject = &gate.Object();
    bomb->OnTriggerBegin(gate);
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSIVE), GetParam().bombsOut);
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSION), 0);  // no burst
    EXPECT_EQ(audio->PlayCount(GetParam().sound), 1u);
    EXPECT_EQ(audio->PlayCount("gate") + audio->PlayCount("gate_swallow"), 1u);
    run.Frames(1);
    EXPECT_FALSE(gateObject);
}

INSTANTIATE_TEST_SUITE_P(Cases, GatePass,
                         ::testing::Values(GateCase{5, 4, "gate"}, GateCase{20, 4, "gate"},
                                           GateCase{-10, 0, "gate_swallow"}));

TEST_F(BombRun, ACopyMultipliesAgainButTheBombThatPassedDoesNot) {
    ExplosiveItem* bomb = Launch({0, 50, 49});
    bomb->OnTriggerBegin(Gate(10));
    ASSERT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 4);
    bomb->OnTriggerBegin(Gate(10));
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 4);
    ExplosiveItem* copy = pool->Copy(PoolId::EXPLOSIVE, 1)->GetComponent<ExplosiveItem>();
    ASSERT_TRUE(copy->Object().ActiveSelf());
    copy->OnTriggerBegin(Gate(10));
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 7);
}

TEST_F(BombRun, AnExhaustedPoolSkipsTheCopiesItCannotGive) {
    for (int i = 0; i < 11; ++i) Launch({float(i) * 3, 50, 0});
    ExplosiveItem* bomb = pool->Copy(PoolId::EXPLOSIVE, 10)->GetComponent<ExplosiveItem>();
    bomb->OnTriggerBegin(Gate(5));  // one free bomb left for three copies
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 12);
    run.Frames(2);
}

// Without throw points the arc flies from itself: one path, one marker. With three
// throw points and two markers in the pool: three paths, two markers, and switching
// the preview off hands both back.
TEST_F(BombRun, EachThrowPointGetsAPathAndAMarkerWhileThePoolLasts) {
    game::PlayerController* player = game::PlayerController::Instance();
    auto* arc = player->TrajectoryParent->GetComponent<game::Trajectory>();
    player->fireForce = 20;
    player->TrajectoryParent->SetActive(true);
    run.Frames(1);
    ASSERT_EQ(arc->PathCount(), 1u);
    EXPECT_LT(glm::distance(arc->Path(0)->GetPosition(0), arc->Object().Position()), 1e-4f);
    EXPECT_EQ(ActiveInPool(PoolId::LANDING_MARKER), 1);
    player->TrajectoryParent->SetActive(false);

    arc->throwPoints = player->firePoint;
    player->fireForce = 20;
    player->TrajectoryParent->SetActive(true);
    run.Frames(1);
    ASSERT_EQ(arc->PathCount(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(arc->Path(i)->PositionCount(), 20);
    EXPECT_EQ(arc->Markers().size(), 2u);
    EXPECT_EQ(ActiveInPool(PoolId::LANDING_MARKER), 2);
    // Every path starts at its own throw point and the outer ones end apart.
    EXPECT_LT(glm::distance(arc->Path(0)->GetPosition(0), player->firePoint->Child(0)->Position()), 1e-4f);
    EXPECT_GT(arc->Path(2)->GetPosition(19).x - arc->Path(0)->GetPosition(19).x, 0.5f);
    player->TrajectoryParent->SetActive(false);
    EXPECT_EQ(ActiveInPool(PoolId::LANDING_MARKER), 0);
    player->TrajectoryParent->SetActive(true);
    run.Frames(1);
    EXPECT_EQ(ActiveInPool(PoolId::LANDING_MARKER), 2);
}

// Labels and signs: the good chance is (goodUpgradeChance + 1) in 100.
struct LabelCase {
    int chance;
    int goodOutOf200;  // -1: any mix
};
[[maybe_unused]] static void PrintTo(const LabelCase& c, std::ostream* os) { *os << "chance " << c.chance; }
class GateLabels : public BombRun, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(GateLabels, EveryGateShowsItsSignAndAmountAndIsNeverZero) {
    int good = 0;
    for (int i = 0; i < 200; ++i) {
        SceneObject* gate = run.World().CreateObject("gate");
        SceneObject* label = run.World().CreateObject("label", gate);
        auto* text = label->AddComponent<platform::WorldText>();
        gate->SetActive(false);
        auto* wall = gate->AddComponent<game::UpgradeWall>();
        wall->textMesh = text;
        wall->goodUpgradeChance = GetParam().chance;
        gate->SetActive(true);
        ASSERT_NE(wall->amount, 0);
        const std::string expected = (wall->amount > 0 ? "x" : "-") + std::to_string(std::abs(wall->amount));
        EXPECT_EQ(text->Text(), expected);
        good += wall->amount > 0 ? 1 : 0;
        run.World().Destroy(gate);
    }
    if (GetParam().goodOutOf200 >= 0) {
        EXPECT_EQ(good, GetParam().goodOutOf200);
    } else {
        EXPECT_GT(good, 60);
        EXPECT_LT(good, 140);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GateLabels,
                         ::testing::Values(LabelCase{100, 200}, LabelCase{99, 200}, LabelCase{-1, 0},
                                           LabelCase{50, -1}));

}  // namespace
}  // namespace game_test
