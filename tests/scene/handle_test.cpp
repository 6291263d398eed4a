// Handles read null once their target is gone, however it went.

#include <gmock/gmock.h>

#include "platform/scene/handle.h"
#include "scene/scene_fixture.h"

namespace scenetest {
namespace {

// Removes objects and components by different routes and checks what is left of the handles and
// calls aimed at them. World().Destroy only queues its target, so those tests step the engine
// before expecting null, while DestroyImmediate needs no step. Scene loads drop what was not
// marked to be kept.
class Handles : public SceneTest {};

TEST_F(Handles, ObjectRefReadsNullAfterDestroyAndItsSlotReuseDoesNotRevive) {
    platform::SceneObject* o = World().CreateObject("Crate");
    platform::Ref<platform::SceneObject> ref = o;
    const uint32_t slot = o->HandleIndex();
    World().DestroyImmediate(o);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    // The freed slot goes to the next object; the old handle stays null.
    platform::SceneObject* next = World().CreateObject("Next");
    // The index alone cannot tell the two objects apart, so a Ref must also notice that its slot
    // has changed occupant; otherwise the old ref would now point at Next.
    EXPECT_EQ(next->HandleIndex(), slot);
    EXPECT_FALSE(ref);
    EXPECT_EQ(platform::Ref<platform::SceneObject>(next).Get(), next);
}

TEST_F(Handles, ComponentRefReadsNullAfterTheComponentAloneIsDestroyed) {
    platform::SceneObject* o = World().CreateObject("Holder");
    platform::Ref<Recorder> rec = o->AddComponent<Recorder>();
    platform::Ref<Hurtable> other = o->AddComponent<Hurtable>();
    World().Destroy(rec.Get());
    EXPECT_TRUE(rec);  // until the end of the frame
    engine->Step();
    EXPECT_FALSE(rec);
    EXPECT_TRUE(other);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(o->Components().size(), 1u);
}

TEST_F(Handles, RefsToEveryPartOfATreeReadNullAfterTheRootGoesAndNothingLeaks) {
    // A baseline, so that only this test's own handles count; the inner block ends the Refs before
    // the second count.
    const size_t before = platform::handles::LiveCount();
    {
        platform::SceneObject* root = World().CreateObject("Root");
        platform::SceneObject* kid = World().CreateObject("Kid", root);
        platform::Ref<platform::SceneObject> kidRef = kid;
        platform::Ref<Recorder> kidRec = kid->AddComponent<Recorder>();
        World().Destroy(root);
        engine->Step();
        EXPECT_FALSE(kidRef);
        EXPECT_FALSE(kidRec);
    }
    EXPECT_EQ(platform::handles::LiveCount(), before);
    EXPECT_EQ(World().ObjectCount(), 0u);
}

TEST_F(Handles, SceneUnloadNullsRefsToObjectsThatAreNotKept) {
    Load("scenes/lifecycle.json");
    platform::Ref<platform::SceneObject> a = Find("A");
    platform::Ref<platform::SceneObject> c = Find("C");
    World().KeepAcrossScenes(c->GetComponent<Recorder>() ? c.Get() : nullptr);
    Load("scenes/second.json");
    EXPECT_FALSE(a);
    EXPECT_TRUE(c);
    EXPECT_NE(Find("Second"), nullptr);
    // The kept C and the root that the new scene brought.
    EXPECT_EQ(World().Roots().size(), 2u);
}

int g_rings = 0;
struct Bell : platform::Component {
    void Ring() { ++g_rings; }
};

TEST_F(Handles, DelayedCallOfADestroyedComponentNeverRuns) {
    g_rings = 0;
    platform::SceneObject* o = World().CreateObject("Bell");
    auto* kept = o->AddComponent<Bell>();
    auto* doomed = o->AddComponent<Bell>();
    kept->CallAfter(0.05f, &Bell::Ring);
    doomed->CallAfter(0.05f, &Bell::Ring);
    World().Destroy(doomed);
    // Ten frames of 1/60 s run well past the 0.05 s delay, so the one ring counted comes from the
    // kept Bell and the doomed one's call was dropped, not merely late.
    for (int i = 0; i < 10; ++i) engine->Step();
    EXPECT_EQ(g_rings, 1);
    EXPECT_EQ(o->Components().size(), 1u);
}

}  // namespace
}  // namespace scenetest
