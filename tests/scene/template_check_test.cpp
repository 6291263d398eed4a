// Templates are checked whole when they load: every value decoded and within its
// range, the type's own rules, the references inside the template, how deep
// objects and templates nest. A template that loads builds.

#include <ostream>
#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/scene/assets.h"
#include "platform/scene/handle.h"
#include "platform/services/log.h"
#include "scene/scene_fixture.h"
#include "support/temp_dir.h"

namespace scenetest {
namespace {

using ::testing::HasSubstr;

// An engine over a fresh asset folder that each test writes its files into.
class TemplateCheck : public ::testing::Test {
protected:
    // The project file is copied in before the engine is built over the folder. Only the asset
    // folder differs from the config the other scene tests use.
    void SetUp() override {
        std::filesystem::copy_file(BLASTLINE_FIXTURE_DIR "/scene/project.json", dir.Path() / "project.json");
        platform::EngineConfig cfg = FixtureConfig();
        cfg.assetDir = dir.Str();
        engine = std::make_unique<platform::Engine>(cfg);
    }
    // Creates the parent folders first, because an ofstream does not make them. The stream is a
    // temporary that closes at the end of its statement, so the whole text is in the file before a
    // test loads it. Writing the same path again replaces the old text.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((dir.Path() / path).parent_path());
        std::ofstream(dir.Path() / path) << text;
    }
    // The error of loading template `path`, or "" when it loads.
    std::string LoadError(const std::string& path) {
        // Only a SceneError becomes text to compare; an exception of another type leaves this
        // method and fails the test.
        try {
            platform::Assets::Get<platform::Template>(path);
        } catch (const platform::SceneError& e) {
            return e.what();
        }
        return "";
    }

    // Declared before the engine, so that the engine is destroyed first and the folder object
    // outlives it.
    testsupport::TempDir dir;
    std::unique_ptr<platform::Engine> engine;
};

// The name becomes the last part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct BrokenValue {
    const char* name;
    const char* components;  // the template's component list
    const char* error;       // file, pointer and message
};
[[maybe_unused]] static void PrintTo(const BrokenValue& c, std::ostream* os) { *os << c.name; }

class TemplateValues : public TemplateCheck, public ::testing::WithParamInterface<BrokenValue> {};

TEST_P(TemplateValues, LoadingRefusesTheTemplateNamingItsFileAndTheValue) {
    // The case's components go on the root, so its pointers start at /components. The child Kid
    // carries no components, which gives a reference something that exists but has no Recorder.
    Write("templates/t.json", std::string(R"({"name": "T", "children": [{"name": "Kid"}], "components": )") +
                                  GetParam().components + "}");
    EXPECT_THAT(LoadError("templates/t.json"), HasSubstr(GetParam().error));
}

// The bounds that decide these cases: radius must be above 0, so 0 itself fails, while counts
// accepts 0 and fails only at index 2. 1e39 fits a double but not a float, whose largest value is
// about 3.4e38. Mood has three names, so 3 is one past the last number. Two names allow a pick of
// 0 or 1, so 2 passes the field's own range and fails only in the rule across fields. A bad part
// of a vector or list adds its index to the pointer.
INSTANTIATE_TEST_SUITE_P(
    Broken, TemplateValues,
    ::testing::Values(
        BrokenValue{"WrongType", R"([{"type": "Hurtable", "armour": "thick"}])",
                    "templates/t.json: /components/0/armour: expected a number, found a text"},
        BrokenValue{"UnknownField", R"([{"type": "Hurtable", "armor": 1}])",
                    "templates/t.json: /components/0/armor: unknown field \"armor\""},
        BrokenValue{"ZeroRadius", R"([{"type": "Ranged", "radius": 0}])",
                    "templates/t.json: /components/0/radius: must be above 0, found 0"},
        BrokenValue{"NegativeSizePart", R"([{"type": "Ranged", "size": [1, -2, 1]}])",
                    "templates/t.json: /components/0/size/1: must be above 0, found -2"},
        BrokenValue{"NegativeListEntry", R"([{"type": "Recorder"}, {"type": "Ranged", "counts": [4, 0, -1]}])",
                    "templates/t.json: /components/1/counts/2: must be at least 0, found -1"},
        BrokenValue{"FloatBeyondItsRange", R"([{"type": "Hurtable", "armour": 1e39}])",
                    "templates/t.json: /components/0/armour: number out of range"},
        BrokenValue{"EnumNumberBeyondItsNames", R"([{"type": "AllKinds", "mood": 3}])",
                    "templates/t.json: /components/0/mood: expected a name or a number from 0 to 2, found 3"},
        BrokenValue{"RuleAcrossFields", R"([{"type": "Ranged", "names": ["a", "b"], "pick": 2}])",
                    "templates/t.json: /components/0/pick: names no entry of names"},
        BrokenValue{"ReferenceToNothingInside", R"([{"type": "AllKinds", "target": "Nobody"}])",
                    "templates/t.json: /components/0/target: no object at this path \"Nobody\""},
        BrokenValue{"ReferenceToTheWrongComponent", R"([{"type": "Ranged", "recorder": "Kid"}])",
                    "templates/t.json: /components/0/recorder: the object at this path has no such component"},
        BrokenValue{"MissingAsset", R"([{"type": "AllKinds", "prefab": "templates/none.json"}])",
                    "templates/t.json: /components/0/prefab: no asset file \"templates/none.json\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemplateCheck, ABrokenValueInAUsedTemplateNamesThatTemplateAndAnOverrideNamesItsOwnFile) {
    // The bad value is reached through outer.json, yet the pointer counts from the root of
    // inner.json, without the /children/0 of the place that uses it.
    Write("templates/inner.json", R"({"name": "Inner", "components": [{"type": "Ranged", "counts": [-3]}]})");
    Write("templates/outer.json", R"({"name": "Outer", "children": [{"use": "templates/inner.json"}]})");
    EXPECT_THAT(LoadError("templates/outer.json"),
                HasSubstr("templates/inner.json: /components/0/counts/0: must be at least 0, found -3"));

    // The rule sees the values merged from both files and names the one that gave `pick`.
    Write("templates/names.json", R"({"name": "N", "components": [{"type": "Ranged", "names": ["a"]}]})");
    // Alone, names.json passes: pick stays 0 and there is one name. The override raises pick to 1,
    // which is no longer below the count of 1.
    Write("templates/picks.json", R"({"use": "templates/names.json", "components": [{"type": "Ranged", "pick": 1}]})");
    EXPECT_THAT(LoadError("templates/picks.json"), HasSubstr("templates/picks.json: /components/0/pick: names no"));
}

TEST_F(TemplateCheck, ALoadedTemplateBuildsEveryTimeAndAReferenceOutOfItIsLeftEmpty) {
    // Kid is looked up inside the template, so it has to resolve when the template loads. The
    // leading slash makes the other path start at the world's root, where only a built copy can
    // look, so a miss there does not stop the load.
    Write("templates/t.json", R"({"name": "T", "components": [
        {"type": "AllKinds", "recorder": "Kid", "target": "/Elsewhere"}],
        "children": [{"name": "Kid", "components": [{"type": "Recorder", "label": "kid"}]}]})");
    auto tmpl = platform::Assets::Get<platform::Template>("templates/t.json");
    // Capturing starts after the load and before the first copy, so the message checked below
    // comes from building the copy.
    platform::Log::Capture capture;
    platform::SceneObject* copy = engine->GetWorld().Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    const auto* kinds = copy->GetComponent<AllKinds>();
    // The reference leads to the copy's own child, not to an object shared between copies.
    EXPECT_EQ(kinds->recorder.Get(), copy->Child(0)->GetComponent<Recorder>());
    EXPECT_EQ(kinds->target.Get(), nullptr);
    EXPECT_TRUE(capture.Contains("templates/t.json: /components/0/target: no object at this path \"/Elsewhere\""));

    // Once the world has the object, the next copy finds it.
    engine->GetWorld().CreateObject("Elsewhere");
    // The same loaded template is used again without a reload, which shows that the outside path
    // is looked up for each copy.
    platform::SceneObject* second = engine->GetWorld().Instantiate(*tmpl);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetComponent<AllKinds>()->target.Get(), nullptr);
}

TEST_F(TemplateCheck, CheckingTakesNoHandlesAndWorksOnALoaderThread) {
    Write("templates/t.json", R"({"name": "T", "components": [{"type": "Recorder"}, {"type": "Ranged"}],
        "children": [{"name": "Kid", "components": [{"type": "Hurtable"}]}]})");
    // Counted before the load, so a handle taken while checking and still held afterwards would
    // show as a difference.
    const size_t live = platform::handles::LiveCount();
    Journal().clear();
    // A start value that is neither empty nor a load error, so the check for an empty string
    // passes only if the thread stored its result.
    std::string error = "not run";
    std::thread loader([&] { error = LoadError("templates/t.json"); });
    // The join must come before error is read, since the loader thread writes it.
    loader.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(platform::handles::LiveCount(), live);
    EXPECT_TRUE(Journal().empty());  // stand-ins get no hooks
}

// Wraps inner in n copies of open and close: with n = 2 the result is open open inner close close.
// Where open starts an object with a children list, the text nests n + 1 objects, counting inner.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

TEST_F(TemplateCheck, NestingDeeperThanTheLimitsIsOneErrorNotACrash) {
    // Objects inside objects, within the JSON limit.
    Write("templates/deep.json", Nested(R"({"name": "N", "children": [)", R"({"name": "Leaf"})", "]}", 70));
    EXPECT_THAT(LoadError("templates/deep.json"), HasSubstr("objects nest more than 64 deep"));
    // A template that is fine alone but too deep where it is used.
    Write("templates/forty.json", Nested(R"({"name": "N", "children": [)", R"({"name": "Leaf"})", "]}", 39));
    Write("templates/uses.json",
          Nested(R"({"name": "M", "children": [)", R"({"use": "templates/forty.json"})", "]}", 30));
    EXPECT_EQ(LoadError("templates/forty.json"), "");
    EXPECT_THAT(LoadError("templates/uses.json"), HasSubstr("nests its objects 40 deep"));
    // Far deeper text: refused before it is parsed into values.
    Write("templates/text.json", Nested(R"({"name": "N", "children": [)", "{}", "]}", 100000));
    const std::string text = LoadError("templates/text.json");
    EXPECT_THAT(text, HasSubstr("templates/text.json: /children/0/children/0/"));
    EXPECT_THAT(text, HasSubstr("values nest more than 200 deep (line 1, column"));
    // Bare lists count towards the same limit as objects do.
    Write("templates/lists.json", R"({"name": "L", "position": )" + Nested("[", "", "]", 100000) + "}");
    EXPECT_THAT(LoadError("templates/lists.json"), HasSubstr("values nest more than 200 deep"));
}

TEST_F(TemplateCheck, ATemplateThatUsesItselfOrChainsTooDeepIsOneError) {
    Write("templates/self.json", R"({"use": "templates/self.json"})");
    EXPECT_THAT(LoadError("templates/self.json"),
                HasSubstr("templates/self.json: /use: template \"templates/self.json\" uses itself"));

    // Neither file names itself, so the loop shows only when the chain of open templates is
    // followed. The message lists that chain from the first template to its repeat.
    Write("templates/a.json", R"({"name": "A", "children": [{"use": "templates/b.json"}]})");
    Write("templates/b.json", R"({"name": "B", "children": [{"use": "templates/a.json"}]})");
    EXPECT_THAT(LoadError("templates/a.json"),
                HasSubstr("uses itself: templates/a.json -> templates/b.json -> templates/a.json"));

    // Through a template field rather than a use.
    Write("templates/field.json", R"({"name": "F", "components": [{"type": "AllKinds", "prefab": "templates/field.json"}]})");
    EXPECT_THAT(LoadError("templates/field.json"), HasSubstr("uses itself"));

    // Files c0 to c18 each use the next one and c19 ends the chain. From c0 that is 20 templates,
    // over the limit of 16; from c10 it is ten. Loading c10 after the failure also shows that the
    // refused chain does not spoil the templates further down.
    for (int i = 0; i < 20; ++i) {
        const std::string next = i < 19 ? R"(, "children": [{"use": "templates/c)" + std::to_string(i + 1) + R"(.json"}])" : "";
        Write("templates/c" + std::to_string(i) + ".json", R"({"name": "C")" + next + "}");
    }
    EXPECT_THAT(LoadError("templates/c0.json"), HasSubstr("templates use templates more than 16 deep"));
    EXPECT_EQ(LoadError("templates/c10.json"), "");  // a chain of ten is fine
}

TEST_F(TemplateCheck, JsonErrorsNameTheFileThePointerAndTheLine) {
    // In the first text, column 18 of the second line is the first character of 1e999, counting
    // from one and including the leading space. That number is too large even for a double, so the
    // parser refuses it before any field sees it. In the second text the value after name is
    // absent, and the pointer still includes that key.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"name\": \"T\",\n \"position\": [0, 1e999, 0]}",
         "templates/t.json: /position/1: not valid JSON (line 2, column 18): number overflow parsing '1e999'"},
        {"{\"name\": \"T\",\n \"children\": [{\"name\": }]}", "templates/t.json: /children/0/name: not valid JSON (line 2"},
    };
    for (const auto& [text, error] : cases) {
        Write("templates/t.json", text);
        // Both texts use the same path, so the cache is emptied to have each load read the file
        // just written.
        platform::Assets::ClearCache();
        EXPECT_THAT(LoadError("templates/t.json"), HasSubstr(error)) << text;
    }
}

}  // namespace
}  // namespace scenetest
