#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "animation/animation_fixture.h"
#include "platform/animation/animation_system.h"
#include "platform/physics/puppet.h"

using namespace platform;

// A crowd in step samples each pose once and hands it to every figure of the same rig;
// figures that differ in phase, in rest pose, in a cross-fade or in death keep their
// own. Either way every bone ends exactly where the same figure alone would put it.

namespace {

// How one figure of the crowd is made different: applied right after it is built,
// and once more (with the frame number) before every frame.
struct Variant {
    const char* name;
    const char* kind;
    std::function<void(SceneObject& model, Animator& a)> setUp;
    std::function<void(SceneObject& model, Animator& a, int frame)> eachFrame;
};

const int MOVE = Animator::ParameterId("Move");
constexpr int FRAMES = 90;

void StartRunning(SceneObject&, Animator& a) { a.SetBool(MOVE, true); }

std::vector<Variant> Variants() {
    const auto none = [](SceneObject&, Animator&, int) {};
    return {
        {"in step", "enemy", StartRunning, none},
        {"in step too", "enemy", StartRunning, none},
        {"a third into its run", "enemy", [](SceneObject&, Animator& a) { a.Play("Run", 0.3f); }, none},
        {"a bent rest pose",
         "enemy",
         [](SceneObject& model, Animator& a) {
             model.Find("pelvis/spine")->SetLocalEuler({10, 0, 0});
             a.Rebind();
             a.SetBool(MOVE, true);
         },
         none},
        {"fading in and out of the run", "enemy", StartRunning,
         [](SceneObject&, Animator& a, int frame) { a.SetBool(MOVE, frame % 40 < 25); }},
        {"dead at frame 30", "enemy", StartRunning,
         [](SceneObject& model, Animator&, int frame) {
             if (frame == 30) model.GetComponent<Puppet>()->SetState(PuppetState::Dead);
         }},
        {"the player's rig", "player", StartRunning, none},
    };
}

SceneObject* Build(World& world, const Variant& v, float x) {
    SceneObject* root = world.CreateObject(v.name);
    root->SetPosition({x, 0, 0});
    auto rig = Assets::Get<Template>(std::string("rigs/") + v.kind + ".json");
    SceneObject* model = world.Instantiate(*rig, root->Position(), root->Rotation(), root);
    v.setUp(*model, *model->GetComponent<Animator>());
    return model;
}

void Play(testsupport::ModuleEngine& engine, const std::vector<const Variant*>& variants,
          const std::vector<SceneObject*>& models) {
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (size_t i = 0; i < variants.size(); ++i) {
            variants[i]->eachFrame(*models[i], *models[i]->GetComponent<Animator>(), frame);
        }
        engine.Step();
    }
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void ExpectSamePose(const SceneObject& a, const SceneObject& b, const std::string& where) {
    ASSERT_EQ(a.ChildCount(), b.ChildCount()) << where;
    EXPECT_TRUE(SameBits(a.LocalRotation(), b.LocalRotation())) << where;
    EXPECT_TRUE(SameBits(a.LocalPosition(), b.LocalPosition())) << where;
    EXPECT_TRUE(SameBits(a.LocalScale(), b.LocalScale())) << where;
    for (int i = 0; i < a.ChildCount(); ++i) ExpectSamePose(*a.Child(i), *b.Child(i), where + "/" + a.Child(i)->name);
}

}  // namespace

TEST(PoseSharing, EveryFigureOfACrowdEndsAsItWouldAlone) {
    const std::vector<Variant> variants = Variants();
    testsupport::ModuleEngine crowd;
    std::vector<const Variant*> all;
    std::vector<SceneObject*> models;
    for (size_t i = 0; i < variants.size(); ++i) {
        all.push_back(&variants[i]);
        models.push_back(Build(crowd.GetWorld(), variants[i], 3.0f * static_cast<float>(i)));
    }
    Play(crowd, all, models);
    auto* animation = crowd.GetWorld().Service<Animation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_GT(animation->SharedLastPass(), 0) << "the two figures in step share their pose";

    for (size_t i = 0; i < variants.size(); ++i) {
        testsupport::ModuleEngine alone;
        SceneObject* model = Build(alone.GetWorld(), variants[i], 3.0f * static_cast<float>(i));
        Play(alone, {&variants[i]}, {model});
        EXPECT_EQ(alone.GetWorld().Service<Animation>()->SharedLastPass(), 0);
        ExpectSamePose(*models[i], *model, variants[i].name);
    }
}

TEST(PoseSharing, FiguresOfOneRigInStepSampleOnePose) {
    testsupport::ModuleEngine engine;
    const Variant run{"runner", "enemy", StartRunning, [](SceneObject&, Animator&, int) {}};
    std::vector<const Variant*> variants;
    std::vector<SceneObject*> models;
    for (int i = 0; i < 20; ++i) {
        variants.push_back(&run);
        models.push_back(Build(engine.GetWorld(), run, 2.0f * static_cast<float>(i)));
    }
    Play(engine, variants, models);
    const auto* animation = engine.GetWorld().Service<Animation>();
    EXPECT_EQ(animation->SampledLastPass(), 1);
    EXPECT_EQ(animation->SharedLastPass(), 19);
}

TEST(PoseSharing, ASharedPoseWritesTheNumbersOfOneSampledAlone) {
    // Three runners in step share their poses; a fourth, in a world of its own, is
    // advanced by hand outside the animation pass, so it samples and normalises its
    // own. Running and fading in and out of the run, the bones stay bit for bit alike.
    const Variant run{"runner", "enemy", StartRunning,
                      [](SceneObject&, Animator& a, int frame) { a.SetBool(MOVE, frame % 40 < 25); }};
    testsupport::ModuleEngine crowd;
    std::vector<SceneObject*> models;
    for (int i = 0; i < 3; ++i) models.push_back(Build(crowd.GetWorld(), run, 2.0f * static_cast<float>(i)));
    testsupport::ModuleEngine apart;
    SceneObject* alone = Build(apart.GetWorld(), run, 0);
    Animator& own = *alone->GetComponent<Animator>();
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (SceneObject* m : models) run.eachFrame(*m, *m->GetComponent<Animator>(), frame);
        run.eachFrame(*alone, own, frame);
        crowd.Step();
        own.Advance(crowd.GetWorld().Time().DeltaTime());
    }
    EXPECT_GT(crowd.GetWorld().Service<Animation>()->SharedLastPass(), 0);
    ExpectSamePose(*models[0], *alone, "runner");
}
