// Scene files: templates with overrides, the field tables, the strict loader and
// the scene manager's loads.

#include <ostream>
#include <gmock/gmock.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/scene/handle.h"
#include "platform/scene/project.h"
#include "platform/services/log.h"
#include "platform/scene/scene_check.h"
#include "scene/scene_fixture.h"

namespace scenetest {
namespace {

using platform::Json;
using platform::Vec3;

class SceneFiles : public SceneTest {};

TEST_F(SceneFiles, TemplateUseTakesOverridesOfKeysComponentFieldsAndChildren) {
    Load("scenes/uses.json");
    platform::SceneObject* boss = Find("Boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->tag, "Enemy");
    EXPECT_EQ(boss->layer, 2);
    EXPECT_EQ(boss->Position(), Vec3(1, 2, 3));
    std::vector<Hurtable*> hurtables;
    boss->GetComponents(hurtables);
    ASSERT_EQ(hurtables.size(), 1u);          // matched by type, not added twice
    EXPECT_EQ(hurtables[0]->hitpoints, 5);    // from the template
    EXPECT_FLOAT_EQ(hurtables[0]->armour, 0.9f);  // overridden
    ASSERT_NE(boss->GetComponent<Base>(), nullptr);
    EXPECT_FLOAT_EQ(boss->GetComponent<Base>()->speed, 4);
    ASSERT_EQ(boss->ChildCount(), 2);
    EXPECT_EQ(boss->Child(0)->name, "Body");
    EXPECT_EQ(boss->Child(1)->name, "Sword");
    // The template's child sits in the turned, moved root.
    const Vec3 body = boss->Child(0)->Position();
    EXPECT_NEAR(body.x, 1, 1e-5f);
    EXPECT_NEAR(body.y, 3, 1e-5f);
    EXPECT_NEAR(body.z, 3, 1e-5f);
    // A plain use keeps the template's own values; the template itself is unchanged.
    platform::SceneObject* plain = Find("Enemy");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->GetComponent<Hurtable>()->armour, 0.5f);
    EXPECT_EQ(plain->ChildCount(), 1);
}

// Compares what a field table wrote back with what the scene said: numbers to
// float precision, Euler angles as written (the fixture's angles are in range).
void ExpectSameJson(const Json& written, const Json& given, const std::string& where) {
    if (given.is_number() && written.is_number()) {
        EXPECT_NEAR(written.get<double>(), given.get<double>(), 1e-4) << where;
    } else if (given.is_array() && written.is_array()) {
        ASSERT_EQ(written.size(), given.size()) << where;
        for (size_t i = 0; i < given.size(); ++i) ExpectSameJson(written[i], given[i], where + "/" + std::to_string(i));
    } else if (given.is_object() && written.is_object()) {
        for (auto it = given.begin(); it != given.end(); ++it) {
            ASSERT_TRUE(written.contains(it.key())) << where << "/" << it.key();
            ExpectSameJson(written[it.key()], it.value(), where + "/" + it.key());
        }
    } else {
        EXPECT_EQ(written, given) << where;
    }
}

TEST_F(SceneFiles, EveryFieldOfEveryTestComponentReadsFromJsonAndWritesBackTheSame) {
    Load("scenes/kinds.json");
    const Json scene = platform::Assets::ParseJsonFile(platform::Assets::Root() / "scenes/kinds.json", "kinds");
    const Json& blocks = scene["objects"][0]["components"];
    platform::SceneObject* holder = Find("Holder");
    ASSERT_EQ(holder->Components().size(), blocks.size());
    std::set<std::string> covered;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const platform::Component& c = *holder->Components()[i];
        const platform::TypeInfo* type = c.Type();
        ASSERT_NE(type, nullptr);
        Json given = blocks[i];
        ASSERT_EQ(given["type"], type->name);
        given.erase("type");
        // The fixture gives every registered field, so a new field without a codec path shows here.
        for (const auto& f : type->fields) EXPECT_TRUE(given.contains(f.name)) << type->name << "." << f.name;
        ExpectSameJson(platform::WriteComponentFields(c), given, "/" + type->name);
        covered.insert(type->name);
    }
    EXPECT_THAT(covered, ::testing::IsSupersetOf({"Recorder", "AllKinds", "Hurtable", "Derived"}));
    // The references point at the objects the paths name.
    auto* kinds = holder->GetComponent<AllKinds>();
    EXPECT_EQ(kinds->target.Get(), holder->Find("Point"));
    EXPECT_EQ(kinds->recorder.Get(), holder->GetComponent<Recorder>());
    EXPECT_EQ(kinds->waypoints[1].Get(), Find("Other"));
    EXPECT_EQ(kinds->prefab->root.name, "Enemy");
    EXPECT_EQ(kinds->mood, Mood::Angry);
}

struct BrokenCase {
    const char* scene;
    const char* file;     // the file the error names
    const char* pointer;  // and where in it
    const char* message;  // a fragment of the message
};
[[maybe_unused]] static void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.scene; }

class BrokenScene : public SceneTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenScene, GivesOneErrorNamingFileAndPointerAndLeavesTheRunningSceneAlone) {
    const BrokenCase& c = GetParam();
    Load("scenes/lifecycle.json");
    platform::Ref<platform::SceneObject> a = Find("A");
    const size_t objects = World().ObjectCount();
    const size_t handles = platform::handles::LiveCount();
    TakeJournal();

    auto err = engine->Scenes().LoadPathNow(c.scene);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->File(), c.file);
    EXPECT_EQ(err->Pointer(), c.pointer);
    EXPECT_THAT(err->Message(), ::testing::HasSubstr(c.message));
    EXPECT_EQ(std::string(err->what()), std::string(c.file) + ": " + (*c.pointer ? c.pointer : "/") + ": " + err->Message());

    EXPECT_TRUE(a);
    EXPECT_EQ(engine->Scenes().ActiveScenePath(), "scenes/lifecycle.json");
    EXPECT_EQ(World().ObjectCount(), objects);
    EXPECT_EQ(platform::handles::LiveCount(), handles);
    EXPECT_THAT(TakeJournal(), ::testing::IsEmpty());  // nothing of the broken scene ran

    // The checker reports the same single problem.
    auto problems = platform::CheckScene(c.scene);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenScene,
    ::testing::Values(
        BrokenCase{"broken/truncated.json", "broken/truncated.json", "/objects/0/components/0", "not valid JSON (line 1"},
        BrokenCase{"broken/unknown_component.json", "broken/unknown_component.json", "/objects/0/components/0/type",
                   "unknown component \"Sprinkler\""},
        BrokenCase{"broken/unknown_field.json", "broken/unknown_field.json", "/objects/0/components/0/lable",
                   "unknown field \"lable\""},
        BrokenCase{"broken/wrong_type.json", "broken/wrong_type.json", "/objects/0/components/0/hits",
                   "expected a whole number, found a text"},
        BrokenCase{"broken/dangling.json", "broken/dangling.json", "/objects/0/components/0/target",
                   "no object at this path \"/Nowhere\""},
        BrokenCase{"broken/missing_template.json", "broken/missing_template.json", "/objects/0/use",
                   "no asset file \"templates/nope.json\""},
        BrokenCase{"broken/leaves_assets.json", "broken/leaves_assets.json", "/objects/0/use", "leaves assets/"},
        BrokenCase{"broken/unknown_tag.json", "broken/unknown_tag.json", "/objects/0/tag", "not in project.json"},
        BrokenCase{"broken/broken_template.json", "templates/broken.json", "/components/0/armour",
                   "expected a number, found a text"},
        BrokenCase{"broken/late_child.json", "broken/late_child.json", "/objects/1/children/0/components/0/hits",
                   "expected a whole number"},
        BrokenCase{"scenes/nowhere.json", "scenes/nowhere.json", "", "no asset file"},
        BrokenCase{"../cli/scenes/good.json", "../cli/scenes/good.json", "", "leaves assets/"}),
    [](const auto& info) {
        std::string n = info.param.scene;
        for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

// A ten-megabyte tag is quoted back in a line of its start and its end, not in ten megabytes.
TEST_F(SceneFiles, AHugeValueInAnErrorKeepsItsStartAndItsEnd) {
    const platform::SceneError e("scenes/big.json", "/objects/0/tag",
                                 "\"" + std::string(10'000'000, 'T') + "\" is not in project.json");
    EXPECT_LT(std::string(e.what()).size(), 700u);
    EXPECT_THAT(e.Message(), ::testing::StartsWith("\"TTT"));
    EXPECT_THAT(e.Message(), ::testing::EndsWith("is not in project.json"));
    EXPECT_THAT(e.Message(), ::testing::HasSubstr("characters ...]"));
    EXPECT_EQ(e.Pointer(), "/objects/0/tag");
}

TEST_F(SceneFiles, ProjectSettingsGiveTagsLayersAndTheCollisionMatrix) {
    auto project = platform::ProjectSettings::Current();
    EXPECT_TRUE(project->HasTag("Player"));
    EXPECT_FALSE(project->HasTag("Boss"));
    EXPECT_EQ(project->LayerIndex("Ground"), 1);
    EXPECT_FALSE(project->LayersCollide(1, 2));
    EXPECT_FALSE(project->LayersCollide(2, 1));
    EXPECT_TRUE(project->LayersCollide(0, 2));
    EXPECT_EQ(project->LayerMask({"Ground", "Enemy"}), 0b110u);
}

TEST_F(SceneFiles, LoadSceneByBuildIndexWaitsForTheEndOfTheFrame) {
    auto& scenes = engine->Scenes();
    EXPECT_EQ(scenes.SceneCountInBuild(), 3);
    ASSERT_FALSE(scenes.LoadNow(0));
    EXPECT_EQ(scenes.ActiveBuildIndex(), 0);

    static bool sawOldSceneAfterRequest;
    sawOldSceneAfterRequest = false;
    struct Switcher : platform::Component {
        void OnFrame() override {
            GetWorld().Service<platform::SceneManager>()->LoadScene(1);
            sawOldSceneAfterRequest = GetWorld().FindObjectByName("A") != nullptr;
        }
    };
    Find("C")->AddComponent<Switcher>();
    engine->Step();
    EXPECT_TRUE(sawOldSceneAfterRequest);
    EXPECT_EQ(scenes.ActiveBuildIndex(), 1);
    EXPECT_EQ(Find("A"), nullptr);
    EXPECT_NE(Find("Second"), nullptr);
    // A load by a path of the build takes its index; another scene has none.
    Load("scenes/lifecycle.json");
    EXPECT_EQ(scenes.ActiveBuildIndex(), 0);
    Load("scenes/uses.json");
    EXPECT_EQ(scenes.ActiveBuildIndex(), -1);
    EXPECT_TRUE(scenes.LoadNow(7));
}

// A system that checks, at every point of the frame it sees, that the old scene
// is still whole while a background load is pending.
class Watcher : public platform::System {
public:
    platform::World* world = nullptr;
    platform::Ref<platform::SceneObject> old;
    int checks = 0;
    bool swappedEarly = false;
    void Look() {
        ++checks;
        if (!old || world->FindObjectByName("Second")) swappedEarly = true;
    }
    void AdvanceTweens() override { Look(); }
    void Present() override { Look(); }
    void EndFrame() override { Look(); }
};

TEST_F(SceneFiles, BackgroundLoadSwapsOnlyAtTheEndOfAFrameWhileTheOldSceneRunsOn) {
    ASSERT_FALSE(engine->Scenes().LoadNow(0));
    auto watcher = std::make_unique<Watcher>();
    Watcher* w = watcher.get();
    w->world = &World();
    w->old = Find("A");
    engine->AddSystem(std::move(watcher));
    engine->Scenes().LoadSceneAsync(1);
    EXPECT_TRUE(engine->Scenes().IsLoadPending());
    int frames = 0;
    TakeJournal();
    // Headless frames outrun the worker; give it real time between them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine->Scenes().ActiveBuildIndex() != 1 && std::chrono::steady_clock::now() < deadline) {
        engine->Step();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(engine->Scenes().ActiveBuildIndex(), 1);
    EXPECT_FALSE(w->swappedEarly);
    EXPECT_EQ(w->checks, frames * 3);
    EXPECT_FALSE(w->old);
    // Every frame before the swap ran the old scene; the new one was built at the end of the last.
    auto journal = TakeJournal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a1.OnFrame"), frames);
    EXPECT_EQ(journal.back(), "s.OnEnable");
    EXPECT_FALSE(engine->Scenes().IsLoadPending());
}

TEST_F(SceneFiles, BrokenBackgroundLoadKeepsTheCurrentScene) {
    ASSERT_FALSE(engine->Scenes().LoadNow(0));
    platform::Log::Capture capture;
    engine->Scenes().LoadSceneAsync(9);  // no such index: refused at once
    EXPECT_TRUE(capture.Contains("no scene at build index 9"));
    engine->Scenes().LoadSceneAsync(2);  // parses on the worker, fails to build at the end of a frame
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine->Scenes().IsLoadPending() && std::chrono::steady_clock::now() < deadline) {
        engine->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(engine->Scenes().IsLoadPending());
    EXPECT_EQ(capture.Count("broken/wrong_type.json: /objects/0/components/0/hits"), 1u);
    EXPECT_EQ(engine->Scenes().ActiveBuildIndex(), 0);
    EXPECT_NE(Find("A"), nullptr);
}

}  // namespace
}  // namespace scenetest
