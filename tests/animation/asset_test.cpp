/*
 * Tests the animation loaders with bad input and the shipped files with good input. Malformed
 * controllers and clips are rows of BadFile, run through one parameterised suite per loader, and
 * each must throw a SceneError whose pointer leads to the faulty place. Two plain tests cover
 * clips that are too big and root motion over several passes. The last part builds each shipped
 * figure in a headless engine to match its controller's clips with its bones, and checks parameter
 * names and kinds straight from the controller files.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "animation/animation_fixture.h"
#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"
#include "platform/services/log.h"

using namespace platform;
using animtest::AnimationTest;

// --- Broken files get an error naming the place.

struct BadFile {
    // Has to be well-formed JSON, wrong only in content: a syntax error would make Json::parse
    // throw its own exception type, which the tests' catch for SceneError lets through.
    const char* json;
    // Compared as a whole, with array indices counted from 0.
    const char* pointer;
    // Only a fragment of the expected message, so the wording around it is free to change.
    const char* message;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a case
// would be shown as the raw bytes of its three pointers.
[[maybe_unused]] static void PrintTo(const BadFile& c, std::ostream* os) { *os << "at " << c.pointer; }

class BadControllerTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadControllerTest, NamesTheFileAndThePointer) {
    const BadFile c = GetParam();
    try {
        AnimatorController::FromJson(Json::parse(c.json), "animation/broken.json");
        // Reached only if the loader accepts the file. FAIL returns from the test and by default
        // throws nothing, so the catch below does not see it.
        FAIL() << "no error for " << c.json;
    } catch (const SceneError& e) {
        EXPECT_EQ(e.File(), "animation/broken.json");
        EXPECT_EQ(e.Pointer(), c.pointer);
        EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.what();
    }
}

// Macros, not constants, because the compiler joins adjacent string literals: a raw string, IDLE,
// a comma and RUN become one JSON text.
#define IDLE R"({"name": "Idle", "clip": "animation/clips/idle.json"})"
#define RUN R"({"name": "Run", "clip": "animation/clips/run.json"})"
// Where an element lacks something, the pointer stops at the element: a transition with neither
// conditions nor an exit time is reported at /transitions/0. A bad value is reported at its own
// key, as in /transitions/0/to. 1e39 is a valid double but lies beyond the largest float, about
// 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Controller, BadControllerTest,
    ::testing::Values(
        BadFile{R"({"states": []})", "/states", "at least one state"},
        BadFile{R"({"states": [{"name": "Idle", "clip": "animation/clips/none.json"}]})", "/states/0/clip", "none.json"},
        BadFile{R"({"states": [{"name": "Idle", "clip": "../outside.json"}]})", "/states/0/clip", "leaves assets/"},
        BadFile{R"({"states": [)" IDLE "," IDLE R"(]})", "/states/1/name", "a second state"},
        BadFile{R"({"parameters": [{"name": "Move", "type": "boolean"}], "states": [)" IDLE "]}", "/parameters/0/type",
                "unknown parameter type"},
        BadFile{R"({"states": [)" IDLE "," RUN R"(], "transitions": [{"from": "Idle", "to": "Run",
                "conditions": [{"parameter": "Move", "is": true}]}]})",
                "/transitions/0/conditions/0/parameter", "no parameter named \"Move\""},
        BadFile{R"({"parameters": [{"name": "Dance", "type": "int"}], "states": [)" IDLE "," RUN R"(],
                "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Dance", "is": true}]}]})",
                "/transitions/0/conditions/0", "bools only"},
        BadFile{R"({"parameters": [{"name": "Move", "type": "bool"}], "states": [)" IDLE "," RUN R"(],
                "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Move"}]}]})",
                "/transitions/0/conditions/0", "not a trigger"},
        BadFile{R"({"states": [)" IDLE "," RUN R"(], "transitions": [{"from": "Idle", "to": "Jump"}]})",
                "/transitions/0/to", "no such state"},
        BadFile{R"({"states": [)" IDLE "," RUN R"(], "transitions": [{"from": "Idle", "to": "Run"}]})",
                "/transitions/0", "conditions or an exit time"},
        BadFile{R"({"states": [)" IDLE R"(], "speed": 2})", "/speed", "unknown key"},
        BadFile{R"({"states": [{"name": "Run", "clip": "animation/clips/run.json", "speedParameter": "MoveSpeed"}]})",
                "/states/0/speedParameter", "no float parameter"},
        BadFile{R"({"states": [)" IDLE "," RUN R"(], "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1e39}]})",
                "/transitions/0/exitTime", "from 0 to 1000"},
        BadFile{R"({"states": [)" IDLE "," RUN R"(], "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1,
                "duration": -0.1}]})", "/transitions/0/duration", "cross-fade"},
        BadFile{R"({"parameters": [{"name": "Speed", "type": "float", "default": 1e39}], "states": [)" IDLE "]}",
                "/parameters/0/default", "found 1e+39"}));

class BadClipTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadClipTest, NamesTheFileAndThePointer) {
    const BadFile c = GetParam();
    try {
        AnimationClip::FromJson(Json::parse(c.json), "animation/clips/broken.json");
        FAIL() << "no error for " << c.json;
    } catch (const SceneError& e) {
        EXPECT_EQ(e.Pointer(), c.pointer);
        EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.what();
    }
}

// A key is a pair of time and vector, so the last parts of a pointer read key, 0 for time or 1 for
// vector, then axis: /bones/head/rotation/0/1/0 is the x of the head's first rotation key. In the
// "backwards" case the second key's time, 0.2, comes after 0.5, so the pointer ends in /1/0. The
// position 1e6 fits a float and is refused as a distance.
INSTANTIATE_TEST_SUITE_P(
    Clip, BadClipTest,
    ::testing::Values(
        BadFile{R"({"length": 0})", "/length", "above 0"},
        BadFile{R"({"length": 1, "bones": {"head": {"rotation": [[1.5, [0, 0, 0]]]}}})",
                "/bones/head/rotation/0/0", "normalised"},
        BadFile{R"({"length": 1, "bones": {"head": {"rotation": [[0.5, [0, 0, 0]], [0.2, [0, 0, 0]]]}}})",
                "/bones/head/rotation/1/0", "backwards"},
        BadFile{R"({"length": 1, "bones": {"head": {"rotation": [[0, [0, 0]]]}}})", "/bones/head/rotation/0/1",
                "[x, y, z]"},
        BadFile{R"({"length": 1, "bones": {"head": {"twist": []}}})", "/bones/head/twist", "unknown key"},
        BadFile{R"({"length": 1, "events": [{"time": 0.5}]})", "/events/0/method", "name of a method"},
        BadFile{R"({"length": 1, "events": [{"time": 0.5, "method": "Hit", "int": "Left"}]})", "/events/0/int",
                "whole number"},
        // One number beyond the float range would make every pose of the clip infinite.
        BadFile{R"({"length": 1, "bones": {"head": {"rotation": [[0, [1e39, 0, 0]]]}}})",
                "/bones/head/rotation/0/1/0", "found 1e+39"},
        BadFile{R"({"length": 1, "bones": {"head": {"position": [[0, [0, 0, 1e6]]]}}})",
                "/bones/head/position/0/1/2", "position in metres"},
        BadFile{R"({"length": 1e39})", "/length", "length in seconds"},
        BadFile{R"({"length": 1, "rootMotion": [[0, [0, 0, 0]], [1e39, [0, 0, 2]]]})", "/rootMotion/1/0",
                "normalised key time"}));

// A file may not ask for more keys, bones or events than any figure needs.
TEST(Clip, RefusesMoreThanAFigureNeeds) {
    // The loop includes 1024 and so makes 1025 keys. Their times i / 1024.0 rise from 0 to exactly
    // 1, which keeps them in order and in range, leaving the count as the only thing to refuse.
    Json keys = Json::array();
    for (int i = 0; i <= 1024; ++i) keys.push_back(Json::array({i / 1024.0, Json::array({0, 0, 0})}));
    Json bones = Json::object();
    // 257 bones, each with a single key. The names must differ, since equal ones would fall
    // together in the JSON object.
    for (int i = 0; i <= 256; ++i) bones["b" + std::to_string(i)] = {{"rotation", Json::array({keys[0]})}};
    Json events = Json::array();
    for (int i = 0; i <= 256; ++i) events.push_back({{"time", 0.5}, {"method", "Hit"}});
    const std::pair<Json, const char*> cases[] = {
        {{{"length", 1}, {"bones", {{"head", {{"rotation", keys}}}}}}, "/bones/head/rotation"},
        {{{"length", 1}, {"bones", bones}}, "/bones"},
        {{{"length", 1}, {"events", events}}, "/events"},
    };
    for (const auto& [json, pointer] : cases) {
        try {
            AnimationClip::FromJson(json, "animation/clips/big.json");
            // Does not end the test, unlike FAIL, so the remaining cases still run.
            ADD_FAILURE() << "accepted a clip too big at " << pointer;
        } catch (const SceneError& e) {
            EXPECT_EQ(e.Pointer(), pointer);
            EXPECT_NE(e.Message().find("at most"), std::string::npos) << e.what();
        }
    }
}

// --- Sampling

TEST(Clip, LoopingRootMotionAddsWholePasses) {
    // The root moves 2 along z per pass, and with a length of 1 a time in seconds is also a number
    // of passes. From 0.75 to 1.25 it covers 0.5 up to the end and 0.5 after the wrap; subtracting
    // the two wrapped positions would give 0.5 - 1.5 = -1. From 0.5 to 3.5 is three passes, 6.
    auto clip = AnimationClip::FromJson(
        Json::parse(R"({"length": 1, "loop": true, "rootMotion": [[0, [0, 0, 0]], [1, [0, 0, 2]]]})"), "c.json");
    EXPECT_NEAR(clip->RootDelta(0.25, 0.75).z, 1.0f, 1e-5f);
    EXPECT_NEAR(clip->RootDelta(0.75, 1.25).z, 1.0f, 1e-5f);  // across the wrap
    EXPECT_NEAR(clip->RootDelta(0.5, 3.5).z, 6.0f, 1e-5f);
    // Without the loop, 3.5 counts as the end, z = 2, and 0.5 is at z = 1, which leaves 1.
    clip->loop = false;
    EXPECT_NEAR(clip->RootDelta(0.5, 3.5).z, 1.0f, 1e-5f);  // a held clip stops at its end
}

// --- Every shipped controller fits the rig it is made for.

struct RigCase {
    const char* rig;
    const char* controller;
};
[[maybe_unused]] static void PrintTo(const RigCase& c, std::ostream* os) { *os << c.rig; }

// AnimationTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ShippedRigTest : public AnimationTest, public ::testing::WithParamInterface<RigCase> {};

TEST_P(ShippedRigTest, EveryClipBoneExistsOnTheRig) {
    const RigCase c = GetParam();
    Log::Capture log;
    auto f = MakeFigure(c.rig);
    f.animator->controller = Assets::Get<AnimatorController>(c.controller);
    // Has to follow the assignment above, so that the bones are matched with the clips of the
    // controller under test.
    f.animator->Rebind();
    EXPECT_FALSE(log.Contains("not under it")) << (log.Lines().empty() ? "" : log.Lines().front());
    EXPECT_EQ(f.animator->BoneCount(), 12u);  // pelvis, spine, chest, head, two segments per limb
    // The attach points exist for the weapon, the shield and the helmet.
    for (const char* point : {"hand.R", "hand.L", "head.top"}) {
        bool found = false;
        std::vector<SceneObject*> all{f.model};
        // Walks the whole model breadth-first, with the vector as its own queue. It goes by index
        // because push_back may move the storage and would invalidate iterators.
        for (size_t i = 0; i < all.size(); ++i) {
            found = found || all[i]->name == point;
            for (SceneObject* ch : all[i]->Children()) all.push_back(ch);
        }
        EXPECT_TRUE(found) << point;
    }
}

INSTANTIATE_TEST_SUITE_P(Rigs, ShippedRigTest,
                         ::testing::Values(RigCase{"player", "animation/player.json"},
                                           RigCase{"enemy", "animation/enemy.json"},
                                           RigCase{"boss", "animation/boss.json"}));

TEST(ShippedControllers, UseTheGamesParameterNames) {
    struct Expect {
        const char* controller;
        std::vector<std::pair<const char*, ParameterKind>> params;
    };
    const auto T = ParameterKind::Trigger, B = ParameterKind::Bool, I = ParameterKind::Int, F = ParameterKind::Float;
    const std::vector<Expect> cases = {
        {"animation/player.json", {{"Idle", T}, {"RunToIdle", T}, {"Charge", T}, {"Move", B}, {"Fire", T},
                                   {"Jump1", T}, {"Jump2", T}, {"Dance", I}, {"MoveSpeed", F}}},
        {"animation/enemy.json", {{"Idle", T}, {"RunToIdle", T}, {"Move", B}, {"Jump1", T}, {"Jump2", T},
                                  {"Dance", I}, {"MoveSpeed", F}}},
        {"animation/boss.json", {{"Run", B}, {"Attack", I}, {"Dance", I}, {"Impact", T}}},
        {"animation/truck.json", {{"scale", T}, {"extraction", T}}},
        {"animation/cannon.json", {{"Fire", T}}},
    };
    for (const auto& c : cases) {
        auto ctl = Assets::Get<AnimatorController>(c.controller);
        // Checks one way only: a controller may have parameters beyond those listed here.
        for (const auto& [name, kind] : c.params) {
            const int i = ctl->FindParameter(AnimatorNameId(name));
            // A missing name gives a negative index. The assertion must stop the test here, as the
            // cast below would turn that into a huge subscript.
            ASSERT_GE(i, 0) << c.controller << " lacks " << name;
            EXPECT_EQ(ctl->parameters[static_cast<size_t>(i)].kind, kind) << c.controller << " " << name;
        }
    }
    EXPECT_FLOAT_EQ(Assets::Get<AnimationClip>("animation/clips/charge.json")->length, 2.27f);
}
