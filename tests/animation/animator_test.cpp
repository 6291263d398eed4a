/*
 * Plays rigs and controllers in a headless engine and checks what shows from outside: the current
 * state, bone and figure positions, parameters and captured log lines. A typical test makes a
 * figure, sets parameters or calls Play, steps some frames and then reads the result. Parameters
 * only lead to a transition while frames are stepped, so the order set, step, read matters. A
 * frame is 1/60 s, which makes frame counts durations: 30 frames are half a second at normal time
 * scale.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "animation/animation_fixture.h"
#include "platform/physics/puppet.h"
#include "platform/scene/fields.h"
#include "platform/services/log.h"

using namespace platform;
using animtest::AnimationTest;

// --- The leap carries the figure only while root motion is on.

struct LeapCase {
    bool rootMotion;
    float yaw;
    Vec3 expectedShift;  // of the figure's own object after the leap
};
// gtest finds this overload by argument type and prints the case with it, so a failure shows
// readable values in place of raw bytes.
[[maybe_unused]] static void PrintTo(const LeapCase& c, std::ostream* os) { *os << (c.rootMotion ? "root motion" : "in place") << " yaw " << c.yaw; }

class LeapTest : public AnimationTest, public ::testing::WithParamInterface<LeapCase> {};

// Runs the leap twice on one figure, first with the case's root motion setting and then with it
// off. The start is away from the origin, so a shift wrongly measured from the world's centre
// would show.
TEST_P(LeapTest, Jump1EntersTheLeapAndMovesTheFigureOnlyWithRootMotion) {
    const LeapCase c = GetParam();
    auto f = MakeFigure("enemy", {1, 0, 2}, c.yaw);
    const Vec3 start = f.root->Position();
    // Root motion has to move the root object and not the model below it, so the model's local
    // position is kept for comparison.
    const Vec3 modelLocal = f.model->LocalPosition();
    f.animator->applyRootMotion = c.rootMotion;
    f.animator->SetTrigger(Id("Jump1"));
    Frames(2);
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Jump1"));
    // Together with the two frames above this is 52/60, about 0.87 s, just past the end of the
    // leap.
    Frames(50);  // the 0.8 s leap
    const Vec3 shift = f.root->Position() - start;
    EXPECT_NEAR(shift.x, c.expectedShift.x, 0.05f);
    EXPECT_NEAR(shift.y, c.expectedShift.y, 0.05f);
    EXPECT_NEAR(shift.z, c.expectedShift.z, 0.05f);
    // The model rides on the figure; it never drifts away from it.
    EXPECT_NEAR(glm::length(f.model->LocalPosition() - modelLocal), 0, 1e-5f);
    // Switching root motion off mid-run leaves the figure where it is from then on.
    f.animator->applyRootMotion = false;
    // The position is taken after the first leap, so the second check is about new movement only,
    // whatever the first leap did.
    const Vec3 held = f.root->Position();
    f.animator->SetTrigger(Id("Jump1"));
    Frames(50);
    EXPECT_NEAR(glm::length(f.root->Position() - held), 0, 1e-5f);
}

// At yaw 0 the figure faces +z and the leap carries it 2.5 along z. Yaw 90 turns the same leap
// onto +x, which shows that the shift follows the figure's facing and not the world axes.
INSTANTIATE_TEST_SUITE_P(Animator, LeapTest,
                         ::testing::Values(LeapCase{true, 0, {0, 0, 2.5f}}, LeapCase{true, 90, {2.5f, 0, 0}},
                                           LeapCase{false, 0, {0, 0, 0}}));

// --- The int "Dance" picks the dance.

class DanceTest : public AnimationTest, public ::testing::WithParamInterface<int> {};

// Goes through Run first, so the dance is reached from a moving figure by way of the Idle trigger
// and not straight from the starting state.
TEST_P(DanceTest, DanceNumberSelectsTheMatchingDance) {
    const int n = GetParam();
    auto f = MakeFigure("player");
    f.animator->SetBool(Id("Move"), true);
    Frames(20);
    // An ASSERT, because the rest of the test means nothing if the run never began.
    ASSERT_TRUE(f.animator->GetCurrentStateInfo().IsName("Run"));
    // What a character's Dance status does: the Idle trigger, then the dance number.
    f.animator->SetBool(Id("Move"), false);
    f.animator->SetTrigger(Id("Idle"));
    f.animator->SetInteger(Id("Dance"), n);
    Frames(30);
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Dance" + std::to_string(n)));
    // Four more seconds; a dance that ended or fell back to Idle would fail the second check.
    Frames(240);  // a dance loops on
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Dance" + std::to_string(n)));
}

INSTANTIATE_TEST_SUITE_P(Animator, DanceTest, ::testing::Values(1, 2, 3, 4));

// Guards against two dance states that share a clip or have nearly equal clips: state names alone
// would not reveal that.
TEST_F(AnimationTest, TheFourDancesLookDifferent) {
    // Where the right hand and the head go over a second of each dance: far apart.
    std::vector<std::vector<Vec3>> tracks;
    for (int n = 1; n <= 4; ++n) {
        // The figures stand 10 units apart, but the samples below are taken in each model's own
        // space, so the spacing adds nothing to the measured difference.
        auto f = MakeFigure("player", {10.0f * n, 0, 0});
        f.animator->Play("Dance" + std::to_string(n));
        std::vector<Vec3> track;
        // Twelve samples, 5 frames apart, cover 60 frames or one second. Each sample adds the hand
        // and then the head, which makes 24 points per track.
        for (int i = 0; i < 12; ++i) {
            Frames(5);
            track.push_back(f.model->InverseTransformPoint(f.model->Find("pelvis/spine/chest/upperArm.R/lowerArm.R/hand.R")->Position()));
            track.push_back(f.model->InverseTransformPoint(f.model->Find("pelvis/spine/chest/head/head.top")->Position()));
        }
        tracks.push_back(track);
    }
    for (size_t a = 0; a < tracks.size(); ++a) {
        // Starting at a + 1 compares each pair once and never a dance with itself: six pairs for
        // four dances.
        for (size_t b = a + 1; b < tracks.size(); ++b) {
            float sum = 0;
            // Equal indices hold the same body part at the same moment of the dance, so the tracks
            // must be filled in the same order. The sum divided by 24 is the mean distance.
            for (size_t i = 0; i < tracks[a].size(); ++i) sum += glm::length(tracks[a][i] - tracks[b][i]);
            EXPECT_GT(sum / static_cast<float>(tracks[a].size()), 0.15f) << "dance " << a + 1 << " and " << b + 1;
        }
    }
}

// --- Triggers

TEST_F(AnimationTest, ATriggerSetTwiceBeforeItsTransitionFiresOnce) {
    SceneObject* truck = world.CreateObject("truck");
    auto* a = truck->AddComponent<Animator>();
    a->controller = Assets::Get<AnimatorController>("animation/truck.json");
    // The controller is assigned after the component was added, so the animator is bound again
    // before its parameters are used.
    a->Rebind();
    const int scale = Id("scale");
    a->SetTrigger(scale);
    a->SetTrigger(scale);
    int entries = 0;
    bool wasScale = false;
    // Steps one frame at a time and counts changes into Scale, not frames spent in it. A second
    // trigger left over would show as a second entry within these 1.5 s.
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        const bool isScale = a->GetCurrentStateInfo().IsName("Scale");
        if (isScale && !wasScale) ++entries;
        wasScale = isScale;
    }
    EXPECT_EQ(entries, 1);
    // GetBool on a trigger tells whether it is still waiting to be used.
    EXPECT_FALSE(a->GetBool(scale));  // consumed
    EXPECT_TRUE(a->GetCurrentStateInfo().IsName("Idle"));
    // The bump played and the truck is back at its own size.
    EXPECT_NEAR(truck->LocalScale().y, 1, 1e-4f);
}

TEST_F(AnimationTest, AnAnyStateTriggerForTheStatePlayingIsConsumedWithoutARestart) {
    auto f = MakeFigure("player");
    f.animator->SetTrigger(Id("Idle"));  // the hold sets it every frame
    Frames(30);
    // Normalised time keeps growing while a state plays, so a later reading above this one shows
    // that Idle was not started again.
    const float t = f.animator->GetCurrentStateInfo().normalizedTime;
    f.animator->SetTrigger(Id("Idle"));
    Frames(1);
    EXPECT_GT(f.animator->GetCurrentStateInfo().normalizedTime, t);
    EXPECT_FALSE(f.animator->GetBool(Id("Idle")));
    // So a throw that follows is not cut short by a stale "Idle".
    f.animator->SetTrigger(Id("Fire"));
    // Twelve frames are 0.2 s: time for a leftover Idle trigger to pull the figure out of Fire,
    // had one remained.
    Frames(12);
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Fire"));
}

// --- Events

struct BlowProbe : Component {
    struct Hit {
        int direction;
        float normalizedTime;
    };
    std::vector<Hit> hits;
    void BossHitCannon(int direction) {
        hits.push_back({direction, GetComponent<Animator>()->GetCurrentStateInfo().normalizedTime});
    }
    // The text has to match the method name in the clip's event; otherwise the animator finds no
    // receiver and the hit list stays empty.
    static void Describe(FieldTable<BlowProbe>& t) { t.Method("BossHitCannon", &BlowProbe::BossHitCannon); }
};
BLASTLINE_COMPONENT(BlowProbe);

struct AttackCase {
    int attack;
    int direction;  // the clip's ForceDirection argument
    float blowTime;
};
[[maybe_unused]] static void PrintTo(const AttackCase& c, std::ostream* os) { *os << "attack " << c.attack << " direction " << c.direction; }

class BlowTest : public AnimationTest, public ::testing::WithParamInterface<AttackCase> {};

// Starts an attack out of the run, lets it pass into the dance and then looks at the recorded
// hits.
TEST_P(BlowTest, TheBlowFiresOncePerAttackAtItsTime) {
    const AttackCase c = GetParam();
    auto f = MakeFigure("boss");
    // Placed on the model because that object carries the Animator, which the probe looks up on
    // its own object.
    auto* probe = f.model->AddComponent<BlowProbe>();
    f.animator->SetBool(Id("Run"), true);
    Frames(30);
    // What the boss's attack does: stop running, pick an attack and the dance that follows.
    f.animator->SetBool(Id("Run"), false);
    f.animator->SetInteger(Id("Attack"), c.attack);
    // Set together with Attack, so the way on is known by the time the attack ends; the last check
    // expects Dance3.
    f.animator->SetInteger(Id("Dance"), 3);
    Frames(3);
    ASSERT_TRUE(f.animator->GetCurrentStateInfo().IsName("Attack" + std::to_string(c.attack)));
    Frames(300);
    // Must stay an ASSERT: the lines below index the first hit, which an empty list does not have.
    ASSERT_EQ(probe->hits.size(), 1u);
    EXPECT_EQ(probe->hits[0].direction, c.direction);
    const float frame = 1.0f / 60 / f.animator->GetCurrentStateInfo().length;
    EXPECT_GE(probe->hits[0].normalizedTime, c.blowTime);
    EXPECT_LT(probe->hits[0].normalizedTime, c.blowTime + 1.5f * frame);
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Dance3"));
}

INSTANTIATE_TEST_SUITE_P(Animator, BlowTest,
                         ::testing::Values(AttackCase{1, 1, 0.45f}, AttackCase{2, 2, 0.5f}));

// --- State info

struct RateCase {
    float moveSpeed;      // the run's speed parameter
    float animatorSpeed;  // the animator as a whole
};
[[maybe_unused]] static void PrintTo(const RateCase& c, std::ostream* os) { *os << "speed " << c.moveSpeed << " animator " << c.animatorSpeed; }

class StateInfoTest : public AnimationTest, public ::testing::WithParamInterface<RateCase> {};

// The two rates multiply: a move speed of 1.6 at animator speed 1 gives 2.4 passes in 45 frames,
// and 2 with 2 gives 6. Values above 1 also show that the time is not wrapped for a looping clip.
TEST_P(StateInfoTest, ReportsTheClipLengthAndATimeThatGrowsWithSpeed) {
    const RateCase c = GetParam();
    auto f = MakeFigure("player");
    f.animator->SetFloat(Id("MoveSpeed"), c.moveSpeed);
    f.animator->speed = c.animatorSpeed;
    // Play enters the state directly, so no fade or transition delay has to be allowed for in the
    // expected time.
    ASSERT_TRUE(f.animator->Play("Run"));
    Frames(45);
    const AnimatorStateInfo info = f.animator->GetCurrentStateInfo();
    EXPECT_TRUE(info.loop);
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    // Unwrapped: 0.75 s at rate r over a 0.5 s clip is 1.5 r passes.
    EXPECT_NEAR(info.normalizedTime, 1.5f * c.moveSpeed * c.animatorSpeed, 1e-3f);
    EXPECT_NEAR(info.speed, c.moveSpeed * c.animatorSpeed, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Animator, StateInfoTest,
                         ::testing::Values(RateCase{1, 1}, RateCase{1.6f, 1}, RateCase{1, 0.5f}, RateCase{2, 2}));

TEST_F(AnimationTest, TheGameClockDrivesAnimatorsScaledTime) {
    auto f = MakeFigure("player");
    f.animator->Play("Run");
    world.Time().SetTimeScale(0.4f);
    Frames(60);
    // Sixty frames are 1 s of real time and 0.4 s of game time, which is 0.8 of a pass through the
    // 0.5 s clip.
    EXPECT_NEAR(f.animator->GetCurrentStateInfo().normalizedTime, 0.4f * 1.0f / 0.5f, 1e-3f);
}

// --- Bad input

TEST_F(AnimationTest, UnknownParametersAreIgnoredWithOneWarning) {
    auto f = MakeFigure("enemy");
    Log::Capture log;
    f.animator->SetTrigger(Id("NoSuchTrigger"));
    f.animator->SetBool(Id("AlsoMissing"), true);
    Frames(3);
    // Two different missing names are set, yet one warning is expected for both together.
    EXPECT_EQ(log.Count("has no parameter"), 1u);
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Idle"));
}

// No probe is added here, so the blow has nobody to call. The attack is played twice to show that
// the warning is not repeated and the state machine still returns to Idle.
TEST_F(AnimationTest, AnEventWithoutAReceiverWarnsOnceAndPlaysOn) {
    auto f = MakeFigure("boss");
    Log::Capture log;
    for (int attack = 0; attack < 2; ++attack) {
        f.animator->Play("Attack1");
        Frames(100);
    }
    EXPECT_EQ(log.Count("has no receiver"), 1u);
    EXPECT_TRUE(f.animator->GetCurrentStateInfo().IsName("Idle"));
}

// --- Cross-fades

TEST_F(AnimationTest, AFadeInterruptedMidWayGoesOnFromThePoseOnScreen) {
    auto f = MakeFigure("player");
    SceneObject* arm = f.model->Find("pelvis/spine/chest/upperArm.R");
    SceneObject* thigh = f.model->Find("pelvis/upperLeg.L");
    f.animator->Play("Run");
    Frames(20);
    f.animator->SetTrigger(Id("Fire"));  // a 0.05 s fade into the throw
    // Two frames are about 0.033 s, still inside the 0.05 s fade, so the pose now is a blend of
    // run and throw.
    Frames(2);
    ASSERT_TRUE(f.animator->IsInTransition());
    const Quat armBefore = arm->LocalRotation(), thighBefore = thigh->LocalRotation();
    f.animator->SetTrigger(Id("Jump2"));  // cuts in before the throw has faded in
    Frames(1);
    ASSERT_TRUE(f.animator->GetCurrentStateInfo().IsName("Jump2"));
    // Angle between two rotations. The absolute value is needed because q and -q are the same
    // rotation, and min keeps rounding from handing acos a value above 1, which would give NaN.
    const auto degrees = [](const Quat& a, const Quat& b) {
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
    };
    // A new fade that started from the pure run or throw pose, and not from the blend, would make
    // the limbs jump in this single frame.
    EXPECT_LT(degrees(arm->LocalRotation(), armBefore), 0.5f);
    EXPECT_LT(degrees(thigh->LocalRotation(), thighBefore), 0.5f);
    Frames(30);
    EXPECT_FALSE(f.animator->IsInTransition());
}

TEST_F(AnimationTest, ASceneCanStartAnAnimatorInAnyState) {
    auto rig = Assets::Get<Template>("rigs/player.json");
    Log::Capture log;
    for (const char* state : {"Dance3", "NoSuchState"}) {
        // Edits a copy, because the loaded template is shared with whoever else asks for the same
        // asset.
        Template t = *rig;
        ComponentDesc& animatorDesc = t.root.components.front();
        ASSERT_EQ(animatorDesc.type->name, "Animator");
        // Adds the field as if the scene file had named it, together with the file and pointer
        // used for error messages.
        animatorDesc.fields.push_back(
            FieldValue{animatorDesc.type->FindField("startState"), std::make_shared<const Json>(state), "test", "/components/0/startState"});
        SceneObject* model = world.Instantiate(t);
        Frames(1);
        EXPECT_TRUE(model->GetComponent<Animator>()->GetCurrentStateInfo().IsName(
            std::string(state) == "Dance3" ? "Dance3" : "Idle"));
    }
    // Only the second pass asks for a missing state; it warns and falls back to Idle.
    EXPECT_EQ(log.Count("has no state \"NoSuchState\""), 1u);
}

// --- The ragdoll

TEST_F(AnimationTest, ADeadPuppetOwnsTheBonesAndTheAnimatorKeepsOff) {
    auto dead = MakeFigure("enemy", {0, 0, 0});
    auto alive = MakeFigure("enemy", {5, 0, 0});
    for (auto* f : {&dead, &alive}) {
        f->animator->SetBool(Id("Move"), true);
    }
    Frames(20);
    auto* puppet = dead.model->GetComponent<Puppet>();
    ASSERT_NE(puppet, nullptr);
    ASSERT_EQ(puppet->bones.size(), 12u);
    // Taken while both figures run, so the same height serves as the reference for the living one
    // as well.
    const float startY = dead.model->Find("pelvis")->Position().y;
    puppet->SetState(PuppetState::Dead);
    Frames(60);
    // No ground here: the ragdoll falls, and the run pose never pulls the pelvis back up.
    EXPECT_LT(dead.model->Find("pelvis")->Position().y, startY - 1.0f);
    EXPECT_NEAR(alive.model->Find("pelvis")->Position().y, startY, 0.1f);
    EXPECT_TRUE(dead.animator->GetCurrentStateInfo().IsName("Run"));  // the state machine runs on
}
