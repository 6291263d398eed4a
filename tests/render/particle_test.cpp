/*
 * Follows particle bursts from activation or Play until they run out and, where so configured,
 * switch their object off. Lifetimes in seconds become counts of 60 frames per second. The tests
 * see particles through AliveCount and through Submit, which puts them into a RenderQueue.
 * Switching off at the end is what hands a pooled object back for its next use.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/particle_burst.h"
#include "platform/render/render_queue.h"
#include "render_fixture.h"

using namespace platform;
using render_test::LoadFixture;

namespace {

struct BurstCase {
    const char* object;
    float lifetime;  // as in the fixture
    // False means the object stays active even though its particles are all dead.
    bool deactivates;
};
[[maybe_unused]] static void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.object; }

class BurstEnds : public ::testing::TestWithParam<BurstCase> {};

// Each particle lives 70-100 % of the lifetime: the object must still be active
// before the shortest life is over, and inactive one frame after the longest.
TEST_P(BurstEnds, DeactivatesItsObjectWhenTheLastParticleDies) {
    const BurstCase c = GetParam();
    auto e = LoadFixture("bursts");
    ASSERT_TRUE(e);
    SceneObject* o = e->GetWorld().FindObjectByName(c.object);
    ASSERT_TRUE(o);
    // For Puff, 0.5 s gives 0.35 s or 21 frames for the shortest life, less one is 20; the longest
    // is 30 frames, plus two is 32.
    const int earliest = static_cast<int>(std::floor(c.lifetime * 0.7f * 60)) - 1;
    const int latest = static_cast<int>(std::ceil(c.lifetime * 60)) + 2;
    for (int f = 0; f < earliest; ++f) e->Step();
    EXPECT_TRUE(o->ActiveSelf()) << "too early, frame " << earliest;
    for (int f = earliest; f < latest; ++f) e->Step();
    EXPECT_EQ(o->ActiveSelf(), !c.deactivates);
    EXPECT_EQ(o->GetComponent<ParticleBurst>()->AliveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Render, BurstEnds,
                         ::testing::Values(BurstCase{"Puff", 0.5f, true}, BurstCase{"Confetti", 1.5f, true},
                                           BurstCase{"Lingering", 0.2f, false}));

TEST(ParticleBurst, AnEmptyBurstStillHandsItsObjectBack) {
    auto e = LoadFixture("bursts");
    ASSERT_TRUE(e);
    SceneObject* o = e->GetWorld().FindObjectByName("Empty");
    e->Step();
    EXPECT_FALSE(o->ActiveSelf());
}

TEST(ParticleBurst, ReplaysEachTimeAPoolActivatesIt) {
    auto e = LoadFixture("bursts");
    ASSERT_TRUE(e);
    SceneObject* o = nullptr;
    for (SceneObject* r : e->GetWorld().Roots()) {
        if (r->name == "Pooled") o = r;
    }
    ASSERT_TRUE(o);
    auto* burst = o->GetComponent<ParticleBurst>();
    for (int use = 0; use < 3; ++use) {
        // The position has to be set before activation, because SetActive emits the particles at
        // once: all ten are alive before any step runs.
        o->SetPosition({float(use) * 5, 0, 0});
        o->SetActive(true);
        EXPECT_EQ(burst->AliveCount(), 10);
        e->Step();
        RenderQueue q;
        burst->Submit(q);
        ASSERT_EQ(q.particles.size(), 10u);
        // The spray starts where the pool put the object, not where it was last time.
        EXPECT_NEAR(q.particles[0].position.x, float(use) * 5, 1.0f);
        // The frame limit makes a burst that never ends fail the check below instead of hanging
        // the test.
        for (int f = 0; f < 30 && o->ActiveSelf(); ++f) e->Step();
        EXPECT_FALSE(o->ActiveSelf()) << "use " << use;
    }
}

TEST(ParticleBurst, FollowsGravityAndStaysWithinItsSpread) {
    auto e = LoadFixture("bursts");
    ASSERT_TRUE(e);
    auto* burst = e->GetWorld().FindObjectByName("Confetti")->GetComponent<ParticleBurst>();
    burst->spread = 30;
    burst->gravity = 0;
    burst->drag = 0;
    // Restarts the burst so that its particles start under the settings above. Without gravity or
    // drag they fly straight, and their direction from the start shows the launch angle.
    burst->Play();
    e->Step();
    RenderQueue q;
    burst->Submit(q);
    ASSERT_FALSE(q.particles.empty());
    for (const auto& p : q.particles) {
        const Vec3 d = glm::normalize(p.position - Vec3(2, 1, 0));
        // The y of a unit vector is the cosine of its angle from straight up: at most 30° means at
        // least 0.866.
        EXPECT_GE(d.y, std::cos(glm::radians(30.0f)) - 1e-3f);
    }
    burst->gravity = 50;
    // Confetti lives at least 1.05 s, or 63 frames, so its particles are still alive after these
    // 40.
    for (int f = 0; f < 40; ++f) e->Step();
    // Without this, the first entry would still be the position from the earlier Submit.
    q.Clear();
    burst->Submit(q);
    ASSERT_FALSE(q.particles.empty());
    EXPECT_LT(q.particles[0].position.y, 1.0f) << "heavy gravity pulls the spray below its start";
}

}  // namespace
