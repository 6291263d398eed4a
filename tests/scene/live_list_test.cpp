// The world's live lists of a kind: a search hands out the same components in the
// same order as a walk over the scene would, through every change of the tree, and
// costs no walk once the kind has been searched for.

#include <gmock/gmock.h>

#include <functional>

#include "scene/scene_fixture.h"

namespace scenetest {
namespace {

class LiveLists : public SceneTest {
protected:
    // What a walk over the whole scene finds: live components, hierarchy order.
    template <class T>
    std::vector<T*> Walked() {
        std::vector<T*> all, live;
        for (SceneObject* r : World().Roots()) r->GetComponentsInChildren<T>(all);
        for (T* t : all) {
            if (dynamic_cast<Component*>(t)->IsActiveAndEnabled()) live.push_back(t);
        }
        return live;
    }
    Recorder* Add(SceneObject* o, const char* label) {
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
    std::vector<std::string> Labels(const std::vector<Recorder*>& list) {
        std::vector<std::string> out;
        for (Recorder* r : list) out.push_back(r->label);
        return out;
    }
};

struct TreeChange {
    const char* what;
    std::function<void(platform::World&)> apply;
};

SceneObject* Named(platform::World& w, const char* name) { return w.FindObjectByName(name); }

TEST_F(LiveLists, SearchesMatchAWalkThroughEveryChangeOfTheTree) {
    // Searched before the scene exists (the list is kept from the first component on)
    // and after (the list starts from a walk): both must stay in step.
    EXPECT_TRUE(World().FindAll<Recorder>().empty());
    SceneObject* a = World().CreateObject("A");
    Add(a, "a1");
    Add(a, "a2");
    Add(World().CreateObject("A1", a), "a1child");
    Add(World().CreateObject("A2", a), "a2child");
    Add(World().CreateObject("B"), "b");
    Add(World().CreateObject("C"), "c")->Object().AddComponent<Hurtable>();
    EXPECT_EQ(World().FindAll<Hurtable>().size(), 1u);

    const std::vector<TreeChange> changes = {
        {"a child made after later roots sits under its parent",
         [](platform::World& w) { w.CreateObject("A3", Named(w, "A"))->AddComponent<Recorder>()->label = "a3"; }},
        {"a component enabled again goes back to its place",
         [](platform::World& w) {
             Recorder* first = Named(w, "A")->GetComponent<Recorder>();
             first->SetEnabled(false);
             first->SetEnabled(true);
         }},
        {"a root moved under a child", [](platform::World& w) { Named(w, "C")->SetParent(Named(w, "A1")); }},
        {"a child moved to the front of its siblings", [](platform::World& w) { Named(w, "A2")->SetSiblingIndex(0); }},
        {"a subtree deactivated", [](platform::World& w) { Named(w, "A")->SetActive(false); }},
        {"and activated again",
         [](platform::World& w) {
             for (SceneObject* r : w.Roots()) {
                 if (r->name == "A") r->SetActive(true);
             }
         }},
        {"a moved object taken back out to the roots", [](platform::World& w) { Named(w, "C")->SetParent(nullptr); }},
        {"a component taken off and put back goes last on its object",
         [](platform::World& w) {
             SceneObject* o = Named(w, "A");
             auto owned = o->TakeComponent(*o->GetComponent<Recorder>());
             o->AddComponent(std::move(owned));
         }},
        {"an object destroyed", [](platform::World& w) { w.DestroyImmediate(Named(w, "A1")); }},
        {"a root destroyed", [](platform::World& w) { w.DestroyImmediate(Named(w, "B")); }},
    };
    for (const TreeChange& change : changes) {
        change.apply(World());
        EXPECT_EQ(Labels(World().FindAll<Recorder>()), Labels(Walked<Recorder>())) << change.what;
        EXPECT_EQ(World().FindAll<Hurtable>(), Walked<Hurtable>()) << change.what;
        EXPECT_EQ(World().FindAll<IHurtable>(), Walked<IHurtable>()) << change.what;
    }
    EXPECT_THAT(Labels(World().FindAll<Recorder>()), ::testing::ElementsAre("a2", "a1", "a2child", "a3", "c"));
    EXPECT_EQ(World().FindFirst<Recorder>()->label, "a2");
}

TEST_F(LiveLists, OnlyTheFirstSearchForAKindAndSearchesByNameWalkTheScene) {
    Load("scenes/lifecycle.json");
    World().FindAll<Recorder>();
    SceneObject* a = Find("A");
    const uint64_t before = World().SceneWalks();
    for (int i = 0; i < 3; ++i) {
        engine->Step();
        EXPECT_EQ(World().FindAll<Recorder>().size(), 4u);
        EXPECT_NE(World().FindFirst<Recorder>(), nullptr);
    }
    a->SetActive(false);
    EXPECT_EQ(World().FindAll<Recorder>().size(), 1u);
    EXPECT_EQ(World().SceneWalks(), before);
    Find("C");
    EXPECT_EQ(World().SceneWalks(), before + 1);
}

}  // namespace
}  // namespace scenetest
