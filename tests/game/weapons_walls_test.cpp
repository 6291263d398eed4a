// Wall variants and wall blockers.
#include <cmath>

#include "game/weapons/wall_blocker.h"
#include "platform/physics/puppet.h"
#include "game/weapons/wall_container.h"
#include "platform/physics/contact_volume.h"
#include "platform/render/renderer.h"
#include "platform/scene/template.h"
#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using platform::SceneObject;

std::string MaterialName(SceneObject* o, int i) {
    return o->GetComponent<platform::Renderer>()->SharedMaterials().at(static_cast<size_t>(i))->name;
}

// Three variants: the first two are drawn from (each about half the time) and the
// "Red2" materials of active renderers become blue; the last is left as the scene set it.
TEST(WallVariants, OneOfAllButTheLastShowsAndRed2MaterialsAreReplaced) {
    GameRun run(CrowdScene("scenes/run.json"));
    ASSERT_TRUE(run.Started());
    const auto walls = platform::Assets::Get<platform::Template>("templates/walls.json");
    int shownFirst = 0;
    for (int i = 0; i < 60; ++i) {
        SceneObject* o = run.World().Instantiate(*walls, {0, 0, 0}, platform::QuatIdentity());
        SceneObject *v0 = o->Child(0), *v1 = o->Child(1), *last = o->Child(2);
        ASSERT_NE(v0->ActiveSelf(), v1->ActiveSelf());
        shownFirst += v0->ActiveSelf() ? 1 : 0;
        EXPECT_FALSE(last->ActiveSelf());
        EXPECT_EQ(MaterialName(v0, 0), "blue");
        EXPECT_EQ(MaterialName(v0, 1), "stone");
        EXPECT_EQ(MaterialName(v1, 0), "blue");
        EXPECT_EQ(MaterialName(last, 0), "Red2");  // inactive at creation: untouched
        run.World().Destroy(o);
    }
    EXPECT_GT(shownFirst, 15);
    EXPECT_LT(shownFirst, 45);
}

TEST(WallBlockers, EveryContactWithThePlayerHitsAWallAndOthersDoNothing) {
    GameRun run(CrowdScene("scenes/run.json"));
    ASSERT_TRUE(run.Started());
    run.Frames(1);
    game::PlayerController* player = game::PlayerController::Instance();
    player->StartPlaying();
    SceneObject* blocker = run.World().CreateObject("blocker");
    auto* wall = blocker->AddComponent<game::WallBlocker>();
    wall->OnTriggerBegin(*Enemy(run, 0)->GetComponent<platform::BoxVolume>());
    EXPECT_FALSE(player->dead);
    player->fastMove = true;  // the crowd is gone: walls are harmless
    wall->OnTriggerBegin(*player->GetComponent<platform::CapsuleVolume>());
    EXPECT_FALSE(player->dead);
    player->fastMove = false;
    wall->OnTriggerBegin(*player->GetComponent<platform::CapsuleVolume>());
    EXPECT_TRUE(player->dead);
}

// Level 11 left alone after Play: the runner dies on the wall at the road's end. The
// body falls in front of it, never through the bricks to the far side.
TEST(WallBlockers, TheFallenBodyStaysInFrontOfTheWall) {
    RunOptions o = AtLevel(10);
    o.assets = RealAssets();
    GameRun run(o);
    ASSERT_TRUE(run.Started());
    run.RealSeconds(1.2);
    InputOf(run).InjectTap({270, 795});  // Play
    game::PlayerController* player = nullptr;
    for (int i = 0; i < 60 * 30; ++i) {
        run.Frames(1);
        player = game::PlayerController::Instance();
        if (player && player->dead) break;
    }
    ASSERT_TRUE(player && player->dead) << "the runner should reach the wall";
    // The wall the runner died on: the nearest along the road.
    const float diedAt = player->Object().Position().z;
    SceneObject* wall = nullptr;
    for (game::WallBlocker* w : run.World().FindAll<game::WallBlocker>()) {
        const float z = w->Object().Position().z;
        if (!wall || std::abs(z - diedAt) < std::abs(wall->Position().z - diedAt)) wall = &w->Object();
    }
    ASSERT_NE(wall, nullptr);
    const float front = wall->Position().z - 0.25f;  // the bricks are half a metre thick
    run.RealSeconds(2.5);                           // the body has settled; the fade has not begun
    const platform::Body* pelvis = player->pupet->MainBody();
    ASSERT_NE(pelvis, nullptr);
    EXPECT_LT(pelvis->Object().Position().z, front + 0.1f) << "the wall's front is at z " << front;
}

}  // namespace
}  // namespace game_test
