// The lifecycle of components: load order, activation, destruction, start.

#include <gmock/gmock.h>

#include "platform/scene/assets.h"
#include "scene/scene_fixture.h"

namespace scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes scene objects, templates and hand-built objects through their life and compares the
// callbacks written to a shared journal with the exact order expected. TakeJournal hands over the
// entries so far and leaves the journal empty, so a bare call discards the set-up's entries before
// the step under test. Creating, enabling and disabling show up within the call that causes them,
// while OnStart, OnFrame and queued destruction wait for engine->Step().
class Lifecycle : public SceneTest {};

TEST_F(Lifecycle, SceneLoadCreatesAndEnablesActiveObjectsInSceneOrderThenStartsBeforeFirstFrame) {
    Load("scenes/lifecycle.json");
    // a1 and a2 sit on A, c on A's child and cc on the root C. Each component is created and
    // enabled before the next one is touched, parents ahead of children; B is inactive and leaves
    // no entry.
    EXPECT_THAT(TakeJournal(), ElementsAre("a1.OnCreate", "a1.OnEnable", "a2.OnCreate", "a2.OnEnable", "c.OnCreate",
                                           "c.OnEnable", "cc.OnCreate", "cc.OnEnable"));
    engine->Step();
    // All the starts come before the first OnFrame, so a component's first frame can count on the
    // others having started.
    EXPECT_THAT(TakeJournal(), ElementsAre("a1.OnStart", "a2.OnStart", "c.OnStart", "cc.OnStart", "a1.OnFrame",
                                           "a2.OnFrame", "c.OnFrame", "cc.OnFrame"));
}

TEST_F(Lifecycle, ObjectInactiveAtLoadIsCreatedWhenFirstActivated) {
    Load("scenes/lifecycle.json");
    engine->Step();
    EXPECT_EQ(Find("B"), nullptr);  // inactive objects are not found by name
    platform::SceneObject* inactive = nullptr;
    // Roots() lists inactive objects too, so B can be reached this way.
    for (auto* r : World().Roots()) {
        if (r->name == "B") inactive = r;
    }
    ASSERT_NE(inactive, nullptr);
    TakeJournal();
    inactive->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("b.OnCreate", "b.OnEnable"));
    engine->Step();
    auto frame = TakeJournal();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.front(), "b.OnStart");
    inactive->SetActive(false);
    inactive->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("b.OnDisable", "b.OnEnable"));  // created once only
}

TEST_F(Lifecycle, DeactivationDisablesChildrenAndReactivationEnablesThemWithoutStartingAgain) {
    Load("scenes/lifecycle.json");
    engine->Step();
    platform::SceneObject* a = Find("A");
    TakeJournal();
    a->SetActive(false);
    EXPECT_THAT(TakeJournal(), ElementsAre("a1.OnDisable", "a2.OnDisable", "c.OnDisable"));
    // The child is off only through its parent; its own flag stays set, which is how it comes back
    // when A does.
    EXPECT_FALSE(a->Find("Child")->ActiveInHierarchy());
    EXPECT_TRUE(a->Find("Child")->ActiveSelf());
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("cc.OnFrame"));
    a->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("a1.OnEnable", "a2.OnEnable", "c.OnEnable"));
    engine->Step();
    // Enabling again puts a component at the back of the frame order: cc, which never left, now
    // runs ahead of A's components, unlike in the first frame.
    EXPECT_THAT(TakeJournal(), ElementsAre("cc.OnFrame", "a1.OnFrame", "a2.OnFrame", "c.OnFrame"));
}

TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrameThenDisablesAndDestroysChildrenFirst) {
    Load("scenes/lifecycle.json");
    engine->Step();
    platform::Ref<platform::SceneObject> a = Find("A");
    platform::Ref<Recorder> child = a->Find("Child")->GetComponent<Recorder>();
    TakeJournal();
    World().Destroy(a.Get());
    EXPECT_TRUE(a);  // still there for the rest of this frame
    EXPECT_THAT(TakeJournal(), IsEmpty());
    engine->Step();
    // A still gets its full last frame. Then the whole subtree is disabled from the top down
    // before anything is destroyed, and the child's component goes before its parent's.
    EXPECT_THAT(TakeJournal(), ElementsAre("a1.OnFrame", "a2.OnFrame", "c.OnFrame", "cc.OnFrame", "a1.OnDisable",
                                           "a2.OnDisable", "c.OnDisable", "c.OnDestroy", "a1.OnDestroy",
                                           "a2.OnDestroy"));
    EXPECT_FALSE(a);
    EXPECT_FALSE(child);
}

TEST_F(Lifecycle, DelayedDestroyCountsScaledSeconds) {
    Load("scenes/lifecycle.json");
    platform::Ref<platform::SceneObject> c = Find("C");
    World().Time().SetTimeScale(0.5f);
    World().Destroy(c.Get(), 0.5f);  // one real second at half speed
    // Each 1/60 s frame adds 1/120 of a scaled second, so 59 frames fall just short of 0.5 and the
    // 60th reaches it.
    for (int i = 0; i < 59; ++i) engine->Step();
    EXPECT_TRUE(c);
    engine->Step();
    EXPECT_FALSE(c);
}

TEST_F(Lifecycle, InstantiateRunsCreateAndEnableBeforeReturningAndStartsNextFrame) {
    Load("scenes/lifecycle.json");
    engine->Step();
    TakeJournal();
    auto tmpl = platform::Assets::Get<platform::Template>("templates/enemy.json");
    platform::SceneObject* e = World().Instantiate(*tmpl, {4, 0, 2}, platform::EulerToQuat({0, 180, 0}));
    EXPECT_THAT(TakeJournal(), ElementsAre("enemy.OnCreate", "enemy.OnEnable"));
    EXPECT_EQ(e->Position(), platform::Vec3(4, 0, 2));
    // A half turn about y and a spawn height of 0 do not change how high Body sits; the tolerance
    // allows for rounding in the rotation.
    EXPECT_NEAR(e->Find("Body")->Position().y, 1.0f, 1e-5f);
    EXPECT_EQ(e->GetComponent<Hurtable>()->hitpoints, 5);
    engine->Step();
    auto frame = TakeJournal();
    EXPECT_EQ(frame.front(), "enemy.OnStart");
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeIsCreatedAtOnceAndFoundByInterface) {
    platform::SceneObject* o = World().CreateObject("Dummy");
    auto* h = o->AddComponent<Hurtable>();
    auto* r = o->AddComponent<Recorder>();
    r->label = "late";  // OnCreate ran with the default label already
    EXPECT_THAT(TakeJournal(), ElementsAre("?.OnCreate", "?.OnEnable"));
    IHurtable* i = o->GetComponent<IHurtable>();
    // The interface part may lie at another address than the Hurtable itself, so both sides are
    // compared as IHurtable pointers.
    ASSERT_EQ(i, static_cast<IHurtable*>(h));
    i->Hurt();
    EXPECT_EQ(h->hitpoints, 2);
    EXPECT_EQ(o->GetComponent<AllKinds>(), nullptr);
}

TEST_F(Lifecycle, TakenComponentLeavesItsObjectAliveAndComesBackWithoutBeingCreatedAgain) {
    platform::SceneObject* o = World().CreateObject("Dummy");
    auto* r = o->AddComponent<Recorder>();
    r->label = "r";
    engine->Step();
    TakeJournal();
    const platform::Ref<Recorder> handle(r);

    // Ownership passes to the test: the component is disabled but not destroyed, and lives as long
    // as this pointer holds it.
    std::unique_ptr<platform::Component> taken = o->TakeComponent(*r);
    ASSERT_EQ(taken.get(), r);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.OnDisable"));
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(o->Components().empty());
    EXPECT_EQ(handle.Get(), r);  // not destroyed: the handle still reads it
    EXPECT_EQ(o->TakeComponent(*r), nullptr);  // no longer this object's
    engine->Step();
    EXPECT_THAT(TakeJournal(), IsEmpty());  // out of the frame pass

    o->AddComponent(std::move(taken));
    EXPECT_THAT(TakeJournal(), ElementsAre("r.OnEnable"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.OnFrame"));  // started before: no second OnStart

    // Taken before its first frame: it leaves the start list too.
    auto* fresh = o->AddComponent<Recorder>();
    fresh->label = "f";
    // The pointer was emptied by the move above, so assigning to it destroys nothing; it now keeps
    // the fresh component alive to the end of the test.
    taken = o->TakeComponent(*fresh);
    TakeJournal();
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.OnFrame"));
    // A destroyed component is not handed out.
    World().Destroy(r);
    // Destroy has only queued r, so the reference is still valid here, yet the pending destruction
    // is enough for the object to refuse it.
    EXPECT_EQ(o->TakeComponent(*r), nullptr);
}

TEST_F(Lifecycle, FindsActiveObjectsByNameAndTagAndLiveComponentsOfAKind) {
    Load("scenes/lifecycle.json");
    EXPECT_EQ(World().FindObjectWithTag("Enemy"), Find("C"));
    EXPECT_EQ(Find("C")->layer, 2);
    EXPECT_EQ(Find("Child"), Find("A")->Child(0));
    EXPECT_EQ(World().FindAll<Recorder>().size(), 4u);  // b's object is inactive
    // Of a1, a2, c and cc, switching one off leaves three; deactivating A then takes its other
    // component and the child's, leaving cc alone.
    Find("A")->GetComponent<Recorder>()->SetEnabled(false);
    EXPECT_EQ(World().FindAll<Recorder>().size(), 3u);
    Find("A")->SetActive(false);
    EXPECT_EQ(Find("Child"), nullptr);
    EXPECT_EQ(World().FindAll<Recorder>().size(), 1u);
}

// A component that looks up objects while the scene is being activated.
class Finder : public platform::Component {
public:
    void OnCreate() override { Journal().push_back(GetWorld().FindObjectByName("C") ? "found C" : "no C"); }
};

TEST_F(Lifecycle, LaterObjectsOfALoadingSceneAreFindableFromOnCreate) {
    Load("scenes/second.json");
    // Run the finder as part of a scene activation: build a two-root scene by hand.
    platform::ObjectDesc finder, target;
    finder.name = "Finder";
    target.name = "C";
    auto roots = platform::BuildObjects(World(), {&finder, &target}, nullptr, false);
    roots[0]->AddComponent<Finder>();  // building: no callbacks yet
    TakeJournal();
    // Finder is the first root, so its OnCreate runs before C has had its turn; finding C shows
    // that the whole batch becomes searchable before the first callback.
    World().FinishBuild(roots);
    EXPECT_THAT(TakeJournal(), ElementsAre("found C"));
}

// Hooks overridden in a base class between Component and the component still run.
int g_frames = 0, g_steps = 0;
class Walker : public platform::Component {
public:
    void OnFrame() override { ++g_frames; }
    void OnPhysicsStep() override { ++g_steps; }
};
// Declares no hook itself, so looking only at the class's own members would miss the two it
// inherits.
class Runner : public Walker {};

TEST_F(Lifecycle, HooksOverriddenByAnIntermediateBaseAreCalled) {
    g_frames = g_steps = 0;
    World().CreateObject("R")->AddComponent<Runner>();
    std::unique_ptr<platform::Component> plain = std::make_unique<Runner>();
    // Added through a base pointer, so the static type no longer tells which hooks Runner
    // overrides; they must be found all the same.
    World().CreateObject("P")->AddComponent(std::move(plain));
    for (int i = 0; i < 3; ++i) engine->Step();
    // Two Runners times three frames.
    EXPECT_EQ(g_frames, 6);
    EXPECT_EQ(g_steps, 4);  // two steps in three frames, for each
    // Recorder's lifecycle callbacks such as OnCreate are not part of this mask; the frame bit
    // alone is set, so it is not listed for physics steps.
    static_assert(platform::Component::OverriddenHooks<Recorder>() == platform::Component::HOOK_FRAME);
}

TEST_F(Lifecycle, ChildrenKeepTheirOrder) {
    platform::SceneObject* p = World().CreateObject("P");
    for (const char* n : {"one", "two", "three"}) World().CreateObject(n, p);
    // Moving "three" from index 2 to 0 shifts the others up by one, so "two" goes from 1 to 2.
    p->Child(2)->SetSiblingIndex(0);
    std::vector<std::string> names;
    for (auto* c : p->Children()) names.push_back(c->name);
    EXPECT_THAT(names, ElementsAre("three", "one", "two"));
    EXPECT_EQ(p->Find("two")->SiblingIndex(), 2);
}

// Notes OnBuilt into the shared journal, and whether the object was live by then.
class Preparer : public platform::Component {
public:
    std::string label;
    // The suffix would give away an OnBuilt that came after OnCreate, even where the order of
    // entries alone was not checked.
    void OnBuilt() override { Journal().push_back(label + ".OnBuilt" + (created ? " after OnCreate" : "")); }
    void OnCreate() override {
        created = true;
        Journal().push_back(label + ".OnCreate");
    }
    bool created = false;
};

TEST_F(Lifecycle, BuiltObjectsArePreparedOnceBeforeAnyHookActiveOrNot) {
    platform::SceneObject* root = World().CreateObjectForBuild("Pool", nullptr);
    platform::SceneObject* waiting = World().CreateObjectForBuild("Waiting", root);
    waiting->SetActive(false);
    // No callback runs during a build, so the label is in place before OnBuilt reads it.
    root->AddComponent<Preparer>()->label = "root";
    waiting->AddComponent<Preparer>()->label = "waiting";
    World().FinishBuild(root);
    // Both objects are prepared before either is created, and Waiting is prepared although
    // inactive; its OnCreate is held back until it is activated, with no second OnBuilt then.
    EXPECT_THAT(TakeJournal(), ElementsAre("root.OnBuilt", "waiting.OnBuilt", "root.OnCreate"));
    waiting->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("waiting.OnCreate"));
}

}  // namespace
}  // namespace scenetest
