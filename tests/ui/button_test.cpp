/*
 * Plays taps and pointer moves into a running engine and checks which handler methods the
 * interface buttons call. ButtonScene loads a fixture scene; its tests then inject input, step the
 * engine so that the systems take it up, and read the counters of the scene's ClickCounter. The
 * binding tests at the end write small scenes to the temp folder instead, to see that a bad
 * onClick entry is refused at load and that arguments reach the method.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "support/module_engine.h"

namespace platform {

// The handler object of the fixture scenes: counts what the buttons call.
class ClickCounter : public Component {
public:
    int play = 0, back = 0, ghost = 0, added = 0;
    void OnPlayBtnClick() { ++play; }
    void OnBackClick() { ++back; }
    void OnGhostClick() { ++ghost; }
    void Add(int amount) { added += amount; }
    // The strings are the names that onClick entries give as "method", so renaming one here breaks
    // the scenes that use it. Add takes an int, which the entry supplies as "argument"; for
    // OnBackClick an argument is a load error.
    static void Describe(FieldTable<ClickCounter>& t) {
        t.Method("OnPlayBtnClick", &ClickCounter::OnPlayBtnClick)
            .Method("OnBackClick", &ClickCounter::OnBackClick)
            .Method("OnGhostClick", &ClickCounter::OnGhostClick)
            .Method("Add", &ClickCounter::Add);
    }
};
BLASTLINE_COMPONENT(ClickCounter);

namespace {

const std::string FIXTURES = std::string(BLASTLINE_FIXTURE_DIR) + "/ui/";

// The fixture at the engine's default 540 x 960: the canvas scale is 0.5.
struct ButtonScene : testing::Test {
    // Returns void because ASSERT_TRUE leaves its function with a bare return. Each test calls
    // this first, since the pointers below stay null until it has run.
    void Load(const std::string& inputFile = "") {
        EngineConfig cfg;
        cfg.scene = FIXTURES + "buttons.json";
        cfg.inputFile = inputFile;
        engine = testsupport::MakeModuleEngine(cfg);
        ASSERT_TRUE(engine->LoadStartScene());
        counter = engine->GetWorld().FindObjectByName("Controller")->GetComponent<ClickCounter>();
        input = engine->Get<Input>();
        ui = engine->Get<Ui>();
    }
    UiButton* Button(const char* name) {
        return engine->GetWorld().FindObjectByName(name)->GetComponent<UiButton>();
    }
    // Steps past the press, since a click comes only with the release, which is one frame later in
    // the scripted tap. The counters are settled when Tap returns.
    void Tap(Vec2 fraction) {
        input->InjectTap(input->FractionToPixels(fraction));
        for (int i = 0; i < 3; ++i) engine->Step();
    }
    // Owns the world and the systems, so the three pointers below are good only as long as this
    // engine lives.
    std::unique_ptr<Engine> engine;
    ClickCounter* counter = nullptr;
    Input* input = nullptr;
    Ui* ui = nullptr;
};

TEST_F(ButtonScene, ScriptedTapCallsTheBoundMethodOnceAndIsOverTheInterface) {
    Load(FIXTURES + "tap_play.json");
    bool overAtPress = false;
    int pressFrame = -1, clickFrame = -1;
    for (int frame = 0; frame < 20; ++frame) {
        engine->Step();
        if (input->PointerPressed()) {
            pressFrame = frame;
            overAtPress = ui->IsPointerOverInterface();
            EXPECT_EQ(counter->play, 0) << "clicked on the press";
        }
        // Keeps the first frame with the click; a second click in a later frame is caught by the
        // count after the loop.
        if (counter->play == 1 && clickFrame < 0) clickFrame = frame;
    }
    EXPECT_TRUE(overAtPress);
    EXPECT_EQ(counter->play, 1);
    EXPECT_EQ(clickFrame, pressFrame + 1);
    EXPECT_EQ(counter->back + counter->ghost, 0);
}

TEST_F(ButtonScene, AButtonThatCatchesNoHitsLetsTheTapThrough) {
    Load();
    // GhostButton lies on top of BackButton, but its image does not catch hits.
    Tap({0.5f, 280.0f / 960});
    EXPECT_EQ(counter->ghost, 0);
    EXPECT_EQ(counter->back, 1);
    EXPECT_EQ(ui->ButtonAt(input->PointerPosition()), Button("BackButton"));
}

struct OverCase {
    const char* where;
    Vec2 fraction;
    bool over;
};

TEST_F(ButtonScene, PointerOverInterfaceOnlyOverElementsThatCatchHits) {
    Load();
    const OverCase cases[] = {
        {"play button", {0.5f, 0.78f}, true},
        {"its label, which lets hits through to it", {0.5f, 0.79f}, true},
        {"the back button under the ghost", {0.2f, 0.3f}, true},
        {"empty space", {0.9f, 0.05f}, false},
        {"a button under an inactive parent", {0.5f, 0.5f}, false},
    };
    for (const auto& c : cases) {
        input->InjectMove(input->FractionToPixels(c.fraction));
        engine->Step();
        EXPECT_EQ(ui->IsPointerOverInterface(), c.over) << c.where;
    }
    Tap({0.5f, 0.5f});
    EXPECT_EQ(counter->ghost, 0) << "a hidden button clicked";
}

TEST_F(ButtonScene, NonInteractableButtonsSwallowThePressWithoutClicking) {
    Load();
    UiButton* play = Button("PlayButton");
    play->SetInteractable(false);
    Tap({0.5f, 0.78f});
    EXPECT_EQ(counter->play, 0);
    // The disabled button still counts as interface, so game code asking this does not take the
    // tap for one on empty space.
    EXPECT_TRUE(ui->IsPointerOverInterface());
    play->SetInteractable(true);
    Tap({0.5f, 0.78f});
    EXPECT_EQ(counter->play, 1);
}

TEST_F(ButtonScene, AClickNeedsThePressAndTheReleaseOnTheSameButton) {
    Load();
    const Vec2 onPlay = input->FractionToPixels({0.5f, 0.78f});
    const Vec2 onBack = input->FractionToPixels({0.5f, 0.3f});
    const Vec2 nowhere = input->FractionToPixels({0.9f, 0.05f});
    // Pressed on Play, dragged off and let go elsewhere: nothing.
    input->InjectPress(onPlay);
    engine->Step();
    EXPECT_TRUE(Button("PlayButton")->IsPressed());
    input->InjectMove(nowhere);
    engine->Step();
    EXPECT_FALSE(Button("PlayButton")->IsPressed());
    // Let go on Back, which was not the button pressed, so neither counter may move. The sum at
    // the end covers this sequence and the next.
    input->InjectRelease(onBack);
    engine->Step();
    // Pressed on empty space and let go on Play: nothing either.
    input->InjectPress(nowhere);
    input->InjectRelease(onPlay);
    for (int i = 0; i < 2; ++i) engine->Step();
    EXPECT_EQ(counter->play + counter->back, 0);
}

TEST_F(ButtonScene, CodeListenersRunAfterSceneBindingsAndDieWithTheirOwner) {
    Load();
    UiButton* play = Button("PlayButton");
    std::string order;
    // Picks its text from the counter at the time it runs. On the first tap the scene binding has
    // already made play 1, which gives "code-after-binding;". On the second tap play is already 2,
    // so the other text, "code-first;", is the expected one even though the binding ran first
    // again.
    play->AddListener([&] { order += counter->play == 1 ? "code-after-binding;" : "code-first;"; });
    // The ClickCounter added here serves only as the listener's owner; its counts are not read.
    // Once it is destroyed, "owned;" no longer appears on the second tap, while the listener
    // without an owner still runs.
    SceneObject* owner = engine->GetWorld().CreateObject("Owner");
    play->AddListener(*owner->AddComponent<ClickCounter>(), [&] { order += "owned;"; });
    Tap({0.5f, 0.78f});
    engine->GetWorld().Destroy(owner);
    engine->Step();
    Tap({0.5f, 0.78f});
    EXPECT_EQ(order, "code-after-binding;owned;code-first;");
    EXPECT_EQ(counter->play, 2);
}

TEST_F(ButtonScene, DrawOrderIsHierarchyOrderAndSkipsHiddenElements) {
    Load();
    engine->Step();
    std::vector<std::string> drawn;
    for (const UiDrawItem& d : ui->DrawList()) {
        const Component* c = d.image ? static_cast<const Component*>(d.image) : d.text;
        drawn.push_back(c->Object().name + (d.kind == UiDrawItem::Kind::Text ? ":text" : ""));
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"PlayButton", "Label:text", "BackButton", "GhostButton"}));
    const UiDrawItem& play = ui->DrawList()[0];
    EXPECT_FLOAT_EQ(play.cornerRadius, 20);       // 40 reference units at scale 0.5
    EXPECT_FLOAT_EQ(ui->DrawList()[1].fontSize, 40);
}

// --- Broken bindings are load errors naming the file and the entry.

struct BadBinding {
    const char* name;
    const char* handler;
    // Appended to the path of the onClick entry. The row with no "method" key gives ": " instead,
    // so the error has to point at the entry itself, with nothing after its index.
    const char* pointer;
    const char* message;
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
[[maybe_unused]] static void PrintTo(const BadBinding& c, std::ostream* os) { *os << c.name; }

class BrokenBinding : public testing::TestWithParam<BadBinding> {};

TEST_P(BrokenBinding, FailsTheLoadWithFileAndPointer) {
    const BadBinding& c = GetParam();
    // The path checked below follows the order here: Canvas is objects/1, B its children/0,
    // UiButton components/1 and the handler onClick/0.
    const std::string scene = std::string(R"({"objects": [
        {"name": "Controller", "components": [{"type": "ClickCounter"}, {"type": "UiImage"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "B", "components": [{"type": "UiImage"}, {"type": "UiButton", "onClick": [)") +
                              c.handler + "]}]}]}]}";
    const std::string path = (std::filesystem::path(testing::TempDir()) / (std::string("bind_") + c.name + ".json")).string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the load opens it.
    std::ofstream(path) << scene;
    testsupport::ModuleEngine engine;
    const auto err = engine.Scenes().LoadPathNow(path);
    ASSERT_TRUE(err.has_value()) << "loaded a broken binding";
    const std::string what = err->what();
    EXPECT_NE(what.find(path), std::string::npos) << what;
    EXPECT_NE(what.find(std::string("/objects/1/children/0/components/1/onClick/0") + c.pointer), std::string::npos)
        << what;
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
    // A failed load leaves no root objects behind, not even Controller, whose own entry is valid.
    EXPECT_TRUE(engine.GetWorld().Roots().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ui, BrokenBinding,
    testing::Values(
        BadBinding{"no_type", R"({"object": "/Controller", "component": "Nope", "method": "OnBackClick"})",
                   "/component", "no component type \"Nope\""},
        BadBinding{"no_method", R"({"object": "/Controller", "component": "ClickCounter", "method": "OnFly"})",
                   "/method", "ClickCounter has no method \"OnFly\""},
        BadBinding{"no_object", R"({"object": "/Nobody", "component": "ClickCounter", "method": "OnBackClick"})",
                   "/object", "no object at this path"},
        BadBinding{"wrong_object", R"({"object": "/Canvas", "component": "ClickCounter", "method": "OnBackClick"})",
                   "/object", "has no ClickCounter"},
        BadBinding{"stray_argument",
                   R"({"object": "/Controller", "component": "ClickCounter", "method": "OnBackClick", "argument": 2})",
                   "/argument", "takes no argument"},
        BadBinding{"missing_method", R"({"object": "/Controller", "component": "ClickCounter"})", ": ",
                   "needs its \"method\""}),
    [](const testing::TestParamInfo<BadBinding>& i) { return std::string(i.param.name); });

TEST(UiBinding, IntegerArgumentsReachTheMethod) {
    const std::string path = (std::filesystem::path(testing::TempDir()) / "bind_argument.json").string();
    std::ofstream(path) << R"({"objects": [
        {"name": "Controller", "components": [{"type": "ClickCounter"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiImage"}, {"type": "UiButton", "onClick": [
          {"object": "/Controller", "component": "ClickCounter", "method": "Add", "argument": 5},
          {"object": "/Controller", "component": "ClickCounter", "method": "Add", "argument": 2}]}]}]})";
    testsupport::ModuleEngine engine;
    ASSERT_FALSE(engine.Scenes().LoadPathNow(path).has_value());
    // Clicks directly, without input or a frame. Both entries call Add, so the total is 5 + 2 = 7;
    // a lost call or an argument used twice would give another sum.
    engine.GetWorld().FindObjectByName("Canvas")->GetComponent<UiButton>()->Click();
    EXPECT_EQ(engine.GetWorld().FindObjectByName("Controller")->GetComponent<ClickCounter>()->added, 7);
}

}  // namespace
}  // namespace platform
