// What tweens act on: targets that go away, colours and alphas, values through
// getters and setters, and the inputs that are refused.

#include <ostream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/services/log.h"
#include "tween/tween_fixture.h"
#include "support/module_engine.h"

namespace tweentest {
namespace {

// ------------------------------------------------------------------ targets that go away

struct Doomed {
    // The handle stays usable after the target is gone, so the test can ask whether the tween is
    // still active.
    Tween tween;
    // Takes away whatever the tween depends on: a scene object, its parent, or the last strong
    // reference to a material.
    std::function<void()> destroy;
};

struct GoneCase {
    const char* name;
    // A case may count writes that arrive while the flag is set. The test raises the flag after
    // the frame in which the target is destroyed.
    std::function<Doomed(Tweens&, World&, int& writesAfter, bool& gone)> make;
};
[[maybe_unused]] static void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

// The second parameter: the tween is killed with complete after its target went,
// before the tween phase has noticed.
class GoneTest : public TweenTest, public ::testing::WithParamInterface<std::tuple<GoneCase, bool>> {};

TEST_P(GoneTest, TweenEndsSilentlyWhenItsTargetGoes) {
    const auto& [c, killWithComplete] = GetParam();
    int writesAfter = 0;
    bool gone = false;
    int callbacks = 0;
    Doomed d = c.make(*tw, W(), writesAfter, gone);
    // Three loops of one second keep the tween busy for 180 frames, well past the destruction. The
    // 200 frames stepped later would be enough to complete it and run the callback if it had not
    // ended with its target.
    d.tween.SetLoops(3).OnComplete([&] { ++callbacks; });
    Step(10);
    ASSERT_TRUE(d.tween.IsActive());
    d.destroy();
    Step();  // destruction happens at the end of the frame
    gone = true;
    // On a live target this would write the end value and run the callback; with the target gone
    // it may do neither.
    if (killWithComplete) d.tween.Kill(true);
    Step(200);
    EXPECT_FALSE(d.tween.IsActive());
    EXPECT_EQ(tw->ActiveCount(), 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(writesAfter, 0);
}

const GoneCase GONE_CASES[] = {
    GoneCase{"MovedObject",
             [](Tweens& tw, World& w, int&, bool&) {
                 SceneObject* o = w.CreateObject("gate");
                 return Doomed{tw.Move(*o, {1, 2, 3}, 1), [&w, o] { w.Destroy(o); }};
             }},
    GoneCase{"ScaledChild",
             [](Tweens& tw, World& w, int&, bool&) {
                 // Only the parent is destroyed, so the tween has to notice that its target went
                 // along with it.
                 SceneObject* root = w.CreateObject("popup");
                 SceneObject* child = w.CreateObject("text", root);
                 return Doomed{tw.Scale(*child, 2.0f, 1), [&w, root] { w.Destroy(root); }};
             }},
    GoneCase{"ImageFade",
             [](Tweens& tw, World& w, int&, bool&) {
                 SceneObject* o = w.CreateObject("cover");
                 Swatch* s = o->AddComponent<Swatch>();
                 return Doomed{tw.Fade(*s, 1, 1), [&w, o] { w.Destroy(o); }};
             }},
    GoneCase{"MaterialOfADestroyedRenderer",
             [](Tweens& tw, World& w, int& writes, bool& gone) {
                 // Counts colour writes only while the flag is set, so the normal writes of the
                 // first frames do not fail the test.
                 struct Counted : Paint {
                     int* writes;
                     bool* gone;
                     void SetColor(const Color& c) override {
                         if (*gone) ++*writes;
                         Paint::SetColor(c);
                     }
                 };
                 auto paint = std::make_shared<Counted>();
                 paint->writes = &writes;
                 paint->gone = &gone;
                 SceneObject* o = w.CreateObject("enemy");
                 Swatch* renderer = o->AddComponent<Swatch>();
                 // The tween holds the material only through its owner; the test keeps it alive.
                 Tween t = tw.ColorTo(*paint, Color::White(), 1, renderer);
                 // Capturing paint keeps the material alive after its owner is destroyed. A late
                 // write then lands in a live object and is counted.
                 return Doomed{t, [&w, o, paint] { w.Destroy(o); }};
             }},
    GoneCase{"WeaklyHeldMaterial",
             [](Tweens& tw, World&, int&, bool&) {
                 auto paint = std::make_shared<Paint>();
                 // A shared pointer held by another shared pointer: copies of the destroy function
                 // share the inner one, so resetting it through any copy drops the last strong
                 // reference. The local paint has gone by then, and the tween holds only a weak
                 // pointer.
                 auto keep = std::make_shared<std::shared_ptr<Paint>>(paint);
                 Tween t = tw.ColorTo(std::weak_ptr<ColorTarget>(paint), Color::White(), 1);
                 return Doomed{t, [keep] { keep->reset(); }};
             }},
    GoneCase{"OwnedValue", [](Tweens& tw, World& w, int& writes, bool& gone) {
                 SceneObject* o = w.CreateObject("camera");
                 Swatch* owner = o->AddComponent<Swatch>();
                 // Adding the bool counts 1 for a write after the owner went and 0 for one before.
                 Tween t = tw.Value([] { return Vec3(0); }, [&writes, &gone](const Vec3&) { writes += gone; },
                                    Vec3(1, 2, 3), 1, owner);
                 return Doomed{t, [&w, o] { w.Destroy(o); }};
             }}};

// Pairs each case with both ways of ending, so every target kind also runs through the kill with
// complete.
INSTANTIATE_TEST_SUITE_P(Targets, GoneTest,
                         ::testing::Combine(::testing::ValuesIn(GONE_CASES), ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a case apart, since test names
                             // within a suite must be unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_KilledWithComplete" : "");
                         });

// ------------------------------------------------------------------ colours

TEST_F(TweenTest, WhiteFlashOfTwoYoyoLoopsReturnsToThePreviousColour) {
    SceneObject& enemy = Make("enemy");
    Swatch* renderer = enemy.AddComponent<Swatch>();
    Paint material;  // red
    // Each loop takes six frames: green is at 0.5 after three, at 1 after six and back at 0 after
    // twelve. The final comparison is exact, so the last write must be the start colour itself.
    tw->ColorTo(material, Color::White(), 0.1f, renderer).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    Step(3);
    EXPECT_NEAR(material.color.g, 0.5f, 1e-4f);
    Step(3);
    EXPECT_NEAR(material.color.g, 1.0f, 1e-4f);
    Step(6);
    EXPECT_EQ(material.color, Color(1, 0, 0, 1));
}

TEST_F(TweenTest, FadeDrivesAlphaOnlyAndLeavesTheColourToOthers) {
    SceneObject& cover = Make("cover");
    Swatch* image = cover.AddComponent<Swatch>();  // alpha 0.5
    W().Time().SetTimeScale(0);                    // a paused game
    tween::Fade(*image, 1.0f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    // Half of the 0.5 s fade takes alpha from 0.5 to 0.75. It moves only because the fade runs on
    // unscaled time.
    Step(15);
    EXPECT_NEAR(image->color.a, 0.75f, 1e-4f);
    // A fade that kept the whole colour from its start would put red back to 0.2 on the next
    // frame.
    image->color.r = 0.9f;  // someone else tints the image meanwhile
    Step(15);
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);
    EXPECT_FLOAT_EQ(image->color.r, 0.9f);
    EXPECT_FLOAT_EQ(image->color.b, 0.6f);
}

// ------------------------------------------------------------------ values

TEST_F(TweenTest, CameraOffsetValueTweenRunsOnUnscaledTime) {
    SceneObject& rig = Make("rig");
    Swatch* owner = rig.AddComponent<Swatch>();
    Vec3 followOffset{0, 5, -10};
    float fov = 60;
    // The getter and setter refer to locals of this test, which therefore have to live for as long
    // as the engine is stepped.
    tween::Value(
        *owner, [&] { return followOffset; }, [&](const Vec3& v) { followOffset = v; }, Vec3(0, 0, 0), 1.0f)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
    // Has no SetUpdate, so it follows scaled time and serves as the contrast: at scale 0.1, 30
    // frames move it by 0.05 of its 20 degrees.
    tween::Value(
        *owner, [&] { return fov; }, [&](float v) { fov = v; }, 40.0f, 1.0f)
        .SetEase(Ease::Linear);
    W().Time().SetTimeScale(0.1f);
    Step(30);
    EXPECT_NEAR(followOffset.y, 2.5f, 1e-4f);
    EXPECT_NEAR(followOffset.z, -5.0f, 1e-4f);
    EXPECT_NEAR(fov, 59.0f, 1e-3f);  // scaled: 0.05 s of 1 s
}

TEST_F(TweenTest, OwnerlessValueTweenDiesAtASceneChangeOwnedOneStays) {
    Swatch* owner = Make("rig").AddComponent<Swatch>();
    float a = 0, b = 0;
    Tween loose = tw->Value([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f);
    Tween owned = tw->Value([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f, owner);
    Step(5);
    // Calls the hook directly, so no scene is really unloaded and the owner stays alive. What
    // separates the two tweens is just whether they have an owner.
    tw->BeforeSceneUnload();
    EXPECT_FALSE(loose.IsActive());
    EXPECT_TRUE(owned.IsActive());
}

// ------------------------------------------------------------------ refused and odd inputs

TEST_F(TweenTest, BadRequestsAreRefusedWithAClearError) {
    Log::Capture log;
    Paint bare;
    // A Paint is no component, so a plain reference gives the tween no way to learn when it goes
    // away; an owner or a weak pointer is required.
    EXPECT_FALSE(tw->ColorTo(bare, Color::White(), 1).IsActive());
    EXPECT_FALSE(tw->Fade(bare, 0, 1).IsActive());
    EXPECT_TRUE(log.Contains("owner"));
    // A null shared pointer yields a weak one that is already expired, the same state as a
    // material freed before the call.
    std::shared_ptr<Paint> gone;
    EXPECT_FALSE(tw->ColorTo(std::weak_ptr<ColorTarget>(gone), Color::White(), 1).IsActive());
    // An empty std::function throws when called, so a missing getter has to be refused when the
    // tween is made.
    EXPECT_FALSE(tw->Value(
                       std::function<float()>(), [](float) {}, 1.0f, 1.0f)
                     .IsActive());
    EXPECT_TRUE(log.Contains("getter"));
    EXPECT_EQ(tw->ActiveCount(), 0);
}

TEST_F(TweenTest, ZeroNegativeAndNanDurationsLandOnTheEndAtOnce) {
    // Dividing elapsed time by any of these gives no usable progress: zero and NaN break the
    // division and a negative length turns it round. All three must act as an instant move with
    // one completion.
    for (float seconds : {0.0f, -1.0f, std::nanf("")}) {
        SceneObject& o = Make("o");
        int done = 0;
        tw->MoveX(o, 7, seconds).OnComplete([&] { ++done; });
        Step();
        EXPECT_EQ(o.Position().x, 7.0f) << seconds;
        EXPECT_EQ(done, 1) << seconds;
    }
}

TEST(TweenService, WorldWithoutTweenSystemGivesNullHandles) {
    // The tween system is not added here, unlike in the fixture, so the free functions find
    // nothing to run on.
    Engine engine;
    Log::Capture log;
    SceneObject* o = engine.GetWorld().CreateObject("o");
    // Setters may be chained onto the null handle without a check, so game code need not test for
    // the system first.
    Tween t = tween::MoveY(*o, 3, 1).SetEase(Ease::Linear);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(tween::KillAll(engine.GetWorld()), 0);
    EXPECT_TRUE(log.Contains("no tween system"));
    engine.Step();
    EXPECT_EQ(o->Position().y, 0.0f);
}

TEST(TweenService, DefaultEngineRunsTweensThroughItsOwnSystem) {
    testsupport::ModuleEngine engine;  // with the tween system
    SceneObject* o = engine.GetWorld().CreateObject("o");
    ASSERT_NE(engine.Get<Tweens>(), nullptr);
    tween::MoveY(*o, 3, 0.5f).SetEase(Ease::Linear);
    for (int i = 0; i < 15; ++i) engine.Step();
    // Fifteen frames are half of the 0.5 s move. The tween is unfinished at that point, which is
    // why the report still counts one.
    EXPECT_NEAR(o->Position().y, 1.5f, 1e-4f);
    // The count comes from the engine's own report, so the system has to publish its active tweens
    // there.
    EXPECT_EQ(engine.Report()["tweens"], 1);
}

}  // namespace
}  // namespace tweentest
