// The executable over the game's own data with one value broken: the checker
// names the file that holds it (once, however many levels use it) and exits 1,
// and playing never crashes.

#include <ostream>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_blastline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testsupport::RunBlastline;

// A copy of the game's assets in a fresh folder, to break one file of.
class BrokenData : public ::testing::Test {
protected:
    // Each test gets its own copy, because the fixture and its temporary folder are made anew for
    // it. Tests can break files freely without touching the real assets or each other.
    void SetUp() override {
        fs::copy(fs::path(BLASTLINE_FIXTURE_DIR) / ".." / ".." / "assets", Assets(), fs::copy_options::recursive);
    }
    fs::path Assets() const { return dir.Path() / "assets"; }
    // The quotes keep a path with spaces in one piece, and the trailing space lets callers append
    // further options directly.
    std::string Args() const { return "--assets '" + Assets().string() + "' "; }
    // A run without a window that ends by itself after 120 frames. Its data folder lies in the
    // temporary folder too, so nothing saved by one test reaches another.
    std::string Play(const std::string& more = "") const {
        return Args() + "--headless --frames 120 --data-dir '" + (dir.Path() / "data").string() + "' " + more;
    }
    // Sets (or with a null `value` removes) the value at `pointer` of asset `file`.
    void Change(const std::string& file, const std::string& pointer, const nlohmann::json& value) {
        std::ifstream in(Assets() / file);
        nlohmann::json j = nlohmann::json::parse(in);
        const nlohmann::json::json_pointer at(pointer);
        if (value.is_null()) {
            // Removal goes through the parent, since nlohmann erases by key or index from the
            // container. That is also why this helper can't write a JSON null as a value.
            nlohmann::json& parent = j[at.parent_pointer()];
            if (parent.is_array()) {
                // The last part of a pointer is text, while an array is erased by number. The
                // entries after it move down by one.
                parent.erase(std::stoul(at.back()));
            } else {
                parent.erase(at.back());
            }
        } else {
            // Creates a key that isn't there yet, which is how the unknown field case adds one. A
            // pointer ending in "-" appends to the array.
            j[at] = value;
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the executable is started on it.
        std::ofstream(Assets() / file) << j.dump(1);
    }
    void WriteText(const std::string& file, const std::string& text) { std::ofstream(Assets() / file) << text; }

    testsupport::TempDir dir;
};

// Searches on from one character after each hit, so overlapping finds count too: "aa" is in "aaa"
// twice. Tests use it where an error must appear exactly once, which a plain substring match can't
// show.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One way to break one asset file, with the error it must cause. Each row becomes a test of its
// own, named after the row.
struct BrokenValue {
    const char* name;
    const char* file;
    const char* pointer;  // where the value goes
    const char* value;    // JSON text; "" removes the value
    const char* error;    // what the checker says after "file: pointer: "
    // Empty when the error is reported at the changed place itself. It differs where the value is
    // gone, where the fault lies deeper inside it, or where the whole entry is blamed.
    const char* errorAt;  // the pointer it names, when not `pointer`
};
// GoogleTest finds this by argument lookup and prints the name for a failing row; without it the
// struct would be shown as raw bytes.
[[maybe_unused]] static void PrintTo(const BrokenValue& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface rather than TestWithParam, because BrokenData already derives from Test
// and a second Test base would clash.
class BrokenTemplate : public BrokenData, public ::testing::WithParamInterface<BrokenValue> {};

TEST_P(BrokenTemplate, CheckBuildNamesTheTemplateOnceAndPlayingDoesNotCrash) {
    const BrokenValue& c = GetParam();
    // An empty value text becomes a JSON null, which Change takes as a removal.
    Change(c.file, c.pointer, *c.value ? nlohmann::json::parse(c.value) : nlohmann::json());
    // Gives, for example, "templates/weapons/explosive.json: /components/0/mass: must be above 0,
    // found -10". The same text is looked for in the check and in the played run.
    const std::string named = std::string(c.file) + ": " + (*c.errorAt ? c.errorAt : c.pointer) + ": " + c.error;

    const testsupport::ExeResult check = RunBlastline(Args() + "--check-build");
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_EQ(Count(check.out, named), 1u) << check.out;

    const testsupport::ExeResult play = RunBlastline(Play());
    // Only -1 counts as a crash here. Any other code is accepted, since a run may refuse the
    // broken data or carry on without it, as long as it reports the error.
    EXPECT_NE(play.exitCode, -1) << play.out;
    EXPECT_THAT(play.out, HasSubstr(named));
}

// Rows that use list positions depend on the order in the asset files. In TwicePool, entry 3 is
// renamed to "popup", which entry 2 already is, so the later entry is blamed as a whole. In
// BadComponentOnAKeptManager, "-" appends after the single existing component, so the error is at
// index 1. Row names must be unique and made of letters and digits, as they become part of the
// test names.
INSTANTIATE_TEST_SUITE_P(
    GameData, BrokenTemplate,
    ::testing::Values(
        BrokenValue{"WrongType", "templates/weapons/explosive.json", "/components/3/explosiveTimeout", R"("three")",
                    "expected a number, found a text", ""},
        BrokenValue{"NegativeMass", "templates/weapons/explosive.json", "/components/0/mass", "-10",
                    "must be above 0, found -10", ""},
        BrokenValue{"NegativeRange", "templates/weapons/explosive.json", "/components/3/explosiveRange", "-4.5",
                    "must be at least 0, found -4.5", ""},
        // A gate's chance is in hundredths, -1 (never good) to 99 (always); a kind that does not run is a typo.
        BrokenValue{"GateChanceBeyondAlways", "templates/weapons/gate.json", "/components/2/goodUpgradeChance", "100",
                    "must be from -1 to 99, found 100", ""},
        BrokenValue{"EnemyKindStandsStill", "data/enemies/runner.json", "/MoveSpeed", "0",
                    "must be above 0, found 0", ""},
        BrokenValue{"UnknownField", "templates/weapons/explosive.json", "/components/3/explosiveRang", "4",
                    "unknown field \"explosiveRang\"", ""},
        BrokenValue{"ZeroRadius", "templates/weapons/explosive.json", "/components/1/radius", "0",
                    "must be above 0, found 0", ""},
        BrokenValue{"BadComponentOnAKeptManager", "templates/core/save_controller.json", "/components/-",
                    R"({"type": "Body", "mass": "heavy"})", "expected a number, found a text", "/components/1/mass"},
        BrokenValue{"NegativePoolSize", "templates/core/object_pooler.json", "/components/0/pools/3/amount", "-1",
                    "must be at least 0, found -1", ""},
        BrokenValue{"UnknownPool", "templates/core/object_pooler.json", "/components/0/pools/3/pool", R"("splash")",
                    "unknown value \"splash\"; one of explosive, explosion, popup, water_splash, cannon_ball, "
                    "landing_marker, confetti, coin_burst, hit_effect",
                    ""},
        BrokenValue{"TwicePool", "templates/core/object_pooler.json", "/components/0/pools/3/pool", R"("popup")",
                    "the pool \"popup\" is listed twice", "/components/0/pools/3"},
        BrokenValue{"EntryWithoutPool", "templates/core/object_pooler.json", "/components/0/pools/5/pool", "",
                    "name the entry's pool (\"pool\": \"explosive\")", "/components/0/pools/5"},
        BrokenValue{"PoolWithoutTemplate", "templates/core/object_pooler.json", "/components/0/pools/5/objectTemplate",
                    "", "the pool \"landing_marker\" needs its objectTemplate", "/components/0/pools/5"},
        BrokenValue{"MissingPoolTemplate", "templates/core/object_pooler.json", "/components/0/pools/4/objectTemplate",
                    R"("templates/core/effects/nothing.json")", "no asset file", ""},
        BrokenValue{"UnknownSound", "data/sound_clips.json", "/audios/boom", R"("sounds/explosion.json")",
                    "the game plays no sound named \"boom\"", ""},
        BrokenValue{"SoundsByPlace", "data/sound_clips.json", "/audios", R"(["sounds/win_bonus.json"])",
                    "expected the sounds by name: {\"death\": \"sounds/death.json\", ...}", ""},
        // Asset files read by hand: the run clip every runner plays, a sound every burst plays.
        BrokenValue{"ClipKeyBeyondFloats", "animation/clips/run.json", "/bones/upperLeg.R/rotation/0/1/0", "1e39",
                    "expected a rotation in degrees from -3600 to 3600, found 1e+39", ""},
        BrokenValue{"SoundNoteFarInTime", "sounds/explosion.json", "/layers/0/notes", R"([[30000, "C4", 0.1]])",
                    "expected a time in seconds from 0 to 60, found 30000", "/layers/0/notes/0/0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pools and sounds are named: two templates swapped between pools, or a pool or a
// sound left out, fail the build's check where the file names them.
TEST_F(BrokenData, SwappedOrMissingPoolsFailTheCheck) {
    const std::string pooler = "templates/core/object_pooler.json";
    // Entry 2 is the popup pool and entry 8 the hit_effect pool, so each gets a template of the
    // other's kind. Both files exist and load, so only a check of what a pool shows can notice the
    // swap.
    Change(pooler, "/components/0/pools/2/objectTemplate", "templates/weapons/hit.json");
    Change(pooler, "/components/0/pools/8/objectTemplate", "templates/core/effects/popup.json");
    testsupport::ExeResult check = RunBlastline(Args() + "--check-build");
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_EQ(Count(check.out, pooler + ": /components/0/pools/2/objectTemplate: the pool \"popup\" shows a floating "
                                        "number: its template needs a PopupEffect"),
              1u)
        << check.out;
    EXPECT_THAT(check.out, HasSubstr(pooler + ": /components/0/pools/8/objectTemplate: the pool \"hit_effect\""));

    // Works on the already changed file, where entry 2 still has the wrong template. The exit code
    // would be 1 for that alone, so it is the message below that proves the missing pool was
    // noticed.
    Change(pooler, "/components/0/pools/8", nullptr);
    check = RunBlastline(Args() + "--check-build");
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_THAT(check.out, HasSubstr(pooler + ": /components/0/pools: no pool \"hit_effect\" is listed"));
}

TEST_F(BrokenData, ASoundTheGamePlaysLeftOutOfTheTableFailsTheCheck) {
    Change("data/sound_clips.json", "/audios/death", nullptr);
    const testsupport::ExeResult check = RunBlastline(Args() + "--check-build");
    EXPECT_EQ(check.exitCode, 1) << check.out;
    // The error points at the table, because the key that was removed has no place of its own to
    // name.
    EXPECT_EQ(Count(check.out, "data/sound_clips.json: /audios: no sound \"death\"; the game plays it"), 1u) << check.out;
}

TEST_F(BrokenData, ANumberNoDoubleHoldsIsAClearErrorInEveryFileThatIsRead) {
    // 1e999 is valid JSON grammar but beyond the range of a double, so parsing itself fails. The
    // expected column 19 is where the number starts in this text.
    WriteText("input.json", R"({"events": [{"t": 1e999, "tap": [0.5, 0.5]}]})");
    const testsupport::ExeResult input = RunBlastline(Play("--input '" + (Assets() / "input.json").string() + "'"));
    EXPECT_EQ(input.exitCode, 2) << input.out;  // the run could not play what it was given
    EXPECT_THAT(input.out, HasSubstr("input.json: /events/0/t: not valid JSON (line 1, column 19): number overflow"));

    for (const char* file : {"build.json", "project.json"}) {
        std::ifstream in(Assets() / file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t list = text.find('[');
        // Inserted as text after the first bracket, since a JSON object in memory couldn't hold
        // the number. A list ["a"] becomes [1e999, "a"], so the file must have a list with at
        // least one entry.
        WriteText(file, text.substr(0, list + 1) + "1e999, " + text.substr(list + 1));
        // Checking and playing both read these files, so both must stop with the same kind of
        // message.
        for (const std::string& args : {Args() + "--check-build", Play()}) {
            const testsupport::ExeResult r = RunBlastline(args);
            EXPECT_EQ(r.exitCode, 1) << file << " " << args << "\n" << r.out;
            EXPECT_THAT(r.out, HasSubstr(std::string(file) + ": /")) << r.out;
            EXPECT_THAT(r.out, HasSubstr("number overflow parsing '1e999'")) << r.out;
        }
        // Puts the file back before the next one is broken, so that each round has a single cause
        // of failure.
        WriteText(file, text);
    }
}

TEST_F(BrokenData, DeeplyNestedAndSelfUsingFilesAreOneErrorEach) {
    std::string deep = R"({"objects": [)";
    // Every round opens an object and an array, 60000 levels in all, enough to exhaust the stack
    // of a reader that recurses without a limit. The second loop closes them in pairs, and the
    // last "]}" closes the outer object.
    for (int i = 0; i < 30000; ++i) deep += R"({"name": "N", "children": [)";
    for (int i = 0; i < 30000; ++i) deep += "]}";
    WriteText("scenes/deep.json", deep + "]}");
    // The template contains itself as a child, so expanding it without a check would never end.
    WriteText("templates/self.json", R"({"name": "S", "children": [{"use": "templates/self.json"}]})");
    WriteText("scenes/self.json", R"({"objects": [{"use": "templates/self.json"}]})");
    for (const char* scene : {"scenes/deep.json", "scenes/self.json"}) {
        const testsupport::ExeResult check = RunBlastline(Args() + "--check-scene " + scene);
        EXPECT_EQ(check.exitCode, 1) << check.out;
        // One line break in the whole output means one error line: neither a message per level nor
        // a second one that follows from the first.
        EXPECT_EQ(Count(check.out, "\n"), 1u) << check.out;
        const testsupport::ExeResult play = RunBlastline(Play(std::string("--scene ") + scene));
        // Stricter than for a broken value in a template: a scene that can't be read must end the
        // run with 1, not merely avoid a crash.
        EXPECT_EQ(play.exitCode, 1) << play.out;
    }
}

}  // namespace
