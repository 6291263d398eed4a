/*
 * Checks how interface elements turn into pixel rectangles. The tests build a small canvas tree,
 * run Ui::Layout and then read the results back through ScreenRect, the draw list or a hit query.
 * Those results belong to the latest layout, so every change of screen size, scale or slider value
 * is followed by another Layout call before anything is compared. The canvas scale formula is
 * tested separately on a bare Canvas, without an engine or a layout pass.
 */
#include <ostream>
#include <utility>
#include <gtest/gtest.h>

#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/module_engine.h"

namespace platform {
namespace {

// A canvas at the top of the world.
SceneObject* NewCanvas(World& w) {
    SceneObject* canvas = w.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    return canvas;
}

// An expected rectangle in screen pixels, with x and y at its top left corner and y growing
// downwards. Anchors, pivots and anchored positions count y upwards, so an anchor y of 1 is the
// top edge, where pixel y is 0.
struct Px {
    float x, y, w, h;
};

// The lengths in sizeDelta and anchoredPosition are canvas units, while both expected rectangles
// are pixels. On each axis the size is the anchor span plus sizeDelta, times the canvas scale and
// the local scales up the tree.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    float scale;       // the element's own local scale
    bool inScaledBox;  // a child of a 400 x 400 box at the centre with scale 0.5
    Px at540x960;      // canvas scale 0.5, canvas 1080 x 1920 units
    Px at1080x2400;    // canvas scale 1, canvas 1080 x 2400 units (a taller phone)
};
// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of LayoutCase. Without it a failure would show the struct as raw bytes.
[[maybe_unused]] static void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public testing::TestWithParam<LayoutCase> {};

// Uses EXPECT rather than ASSERT so that one failure still reports all four numbers; the label
// tells which of the caller's checks it came from.
void ExpectRect(const PixelRect& r, const Px& e, const char* screen) {
    EXPECT_NEAR(r.x, e.x, 1e-3) << screen;
    EXPECT_NEAR(r.y, e.y, 1e-3) << screen;
    EXPECT_NEAR(r.width, e.w, 1e-3) << screen;
    EXPECT_NEAR(r.height, e.h, 1e-3) << screen;
}

TEST_P(Layout, PlacesTheRectAtBothScreenSizes) {
    const LayoutCase& c = GetParam();
    testsupport::ModuleEngine engine;
    World& w = engine.GetWorld();
    SceneObject* canvas = NewCanvas(w);
    SceneObject* parent = canvas;
    // The box has no image, so it adds nothing to the draw list, and its scale of 0.5 multiplies
    // with that of the canvas: at 540x960 its 400 units become 400 * 0.5 * 0.5 = 100 pixels.
    if (c.inScaledBox) {
        parent = w.CreateObject("Box", canvas);
        parent->AddComponent<UiRect>()->sizeDelta = {400, 400};
        parent->SetLocalScale({0.5f, 0.5f, 1});
    }
    SceneObject* o = w.CreateObject("Element", parent);
    UiRect* r = o->AddComponent<UiRect>();
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    r->sizeDelta = c.sizeDelta;
    r->anchoredPosition = c.anchoredPosition;
    o->SetLocalScale({c.scale, c.scale, 1});
    // The image is what puts the element in the draw list; a UiRect alone gives only a rectangle.
    o->AddComponent<UiImage>();

    Ui& ui = *engine.Get<Ui>();
    engine.Get<Input>()->SetScreenSize(540, 960);
    ui.Layout();
    ExpectRect(r->ScreenRect(), c.at540x960, "540x960");
    // Has to be an ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(ui.DrawList().size(), 1u);
    ExpectRect(ui.DrawList()[0].rect, c.at540x960, "draw list");
    // The same tree is laid out again at a new size, so a rectangle kept from the first pass would
    // fail here.
    engine.Get<Input>()->SetScreenSize(1080, 2400);
    ui.Layout();
    ExpectRect(r->ScreenRect(), c.at1080x2400, "1080x2400");
}

// Worked example for bottom_band_stretched at 540x960: the width is 1080 - 100 = 980 units, or 490
// pixels, and x is (540 - 490) / 2 = 25. The bottom edge lies 50 units, or 25 pixels, above the
// screen's, at 935, and the height of 200 units is 100 pixels, so y is 835. The lambda turns each
// case name into a test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ui, Layout,
    testing::Values(
        LayoutCase{"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}, {0, 0}, 1, false,
                   {220, 455, 100, 50}, {440, 1150, 200, 100}},
        LayoutCase{"top_left_corner", {0, 1}, {0, 1}, {0, 1}, {300, 150}, {20, -40}, 1, false,
                   {10, 20, 150, 75}, {20, 40, 300, 150}},
        LayoutCase{"bottom_right_corner", {1, 0}, {1, 0}, {1, 0}, {100, 100}, {-10, 10}, 1, false,
                   {485, 905, 50, 50}, {970, 2290, 100, 100}},
        LayoutCase{"bottom_band_stretched", {0, 0}, {1, 0}, {.5f, 0}, {-100, 200}, {0, 50}, 1, false,
                   {25, 835, 490, 100}, {50, 2150, 980, 200}},
        LayoutCase{"full_screen_with_margin", {0, 0}, {1, 1}, {.5f, .5f}, {-40, -40}, {0, 0}, 1, false,
                   {10, 10, 520, 940}, {20, 20, 1040, 2360}},
        LayoutCase{"scaled_about_a_corner_pivot", {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200}, {0, 0}, 0.5f, false,
                   {270, 430, 100, 50}, {540, 1100, 200, 100}},
        LayoutCase{"corner_of_a_scaled_parent", {1, 1}, {1, 1}, {1, 1}, {100, 100}, {0, 0}, 1, true,
                   {295, 430, 25, 25}, {590, 1100, 50, 50}}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// Elements scaled to nothing (closed prompts) neither draw nor catch hits.
TEST(UiLayout, AnElementScaledToNothingIsNotThere) {
    testsupport::ModuleEngine engine;
    SceneObject* canvas = NewCanvas(engine.GetWorld());
    SceneObject* prompt = engine.GetWorld().CreateObject("Prompt", canvas);
    prompt->AddComponent<UiRect>()->sizeDelta = {1000, 1000};
    prompt->AddComponent<UiImage>();
    prompt->SetLocalScale({0, 0, 0});
    Ui& ui = *engine.Get<Ui>();
    ui.Layout();
    EXPECT_TRUE(ui.DrawList().empty());
    // The point is the middle of a 540x960 screen, which the prompt would cover at full size: 1000
    // units at canvas scale 0.5 reach 250 pixels to each side.
    EXPECT_FALSE(ui.IsOverInterface({270, 480}));
    // Restoring the scale proves that the miss above came from the zero scale and not from a badly
    // chosen point.
    prompt->SetLocalScale({1, 1, 1});
    ui.Layout();
    EXPECT_TRUE(ui.IsOverInterface({270, 480}));
}

// Component types the layout has to tell apart from interface elements: many more
// kinds than a scene has, and an image type of the game's own.
template <int N>
struct Filler : Component {};
// Adds no members, so only its type differs from UiImage; a lookup by exact type would miss it.
struct FramedImage : UiImage {};

// The unnamed sequence argument exists only to deduce N; the fold then adds Filler<0>, Filler<1>
// and so on, each a distinct component type.
template <int... N>
void AddFillers(SceneObject& o, std::integer_sequence<int, N...>) {
    (o.AddComponent<Filler<N>>(), ...);
}

TEST(UiLayout, ElementsAreFoundAmongAnyNumberOfOtherComponentKinds) {
    testsupport::ModuleEngine engine;
    World& w = engine.GetWorld();
    SceneObject* canvas = NewCanvas(w);
    // The first panel's image sits behind 300 other kinds; the second panel, laid out
    // after them, is an image of a type derived from UiImage.
    SceneObject* crowded = w.CreateObject("Crowded", canvas);
    // The fillers go on before the rect and the image, so a search through the components in order
    // meets all 300 first.
    AddFillers(*crowded, std::make_integer_sequence<int, 300>{});
    crowded->AddComponent<UiRect>()->sizeDelta = {200, 200};
    crowded->AddComponent<UiImage>();
    SceneObject* framed = w.CreateObject("Framed", canvas);
    framed->AddComponent<UiRect>()->sizeDelta = {100, 100};
    framed->AddComponent<FramedImage>();
    Ui& ui = *engine.Get<Ui>();
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what the first learnt
        ui.Layout();
        ASSERT_EQ(ui.DrawList().size(), 2u) << pass;
        // Comparing pointers shows that each entry refers to the very component on the panel, and
        // that siblings are drawn in creation order.
        EXPECT_EQ(ui.DrawList()[0].image, crowded->GetComponent<UiImage>()) << pass;
        EXPECT_EQ(ui.DrawList()[1].image, framed->GetComponent<FramedImage>()) << pass;
        EXPECT_NEAR(ui.DrawList()[1].rect.width, 50, 1e-3) << pass;
    }
}

// The match field matters only to MatchWidthOrHeight, where 0 follows the width and 1 the height.
// The expected scale is in pixels per canvas unit.
struct ScaleCase {
    CanvasScaleMode mode;
    float match;
    Vec2 screen;
    float scale;
};

TEST(UiLayout, CanvasScaleKeepsTheAspect) {
    // With a 1080 x 1920 reference, a 1280x720 screen has ratios of 1.185 across and 0.375 down.
    // Fit takes the smaller and Fill the larger, while a match of 0.5 gives their geometric mean,
    // sqrt(1.185 * 0.375) = 0.667, rather than the plain average of 0.78.
    const ScaleCase cases[] = {
        {CanvasScaleMode::Fit, 0, {540, 960}, 0.5f},
        {CanvasScaleMode::Fit, 0, {1280, 720}, 0.375f},
        {CanvasScaleMode::Fill, 0, {1280, 720}, 1280.0f / 1080},
        {CanvasScaleMode::MatchWidthOrHeight, 0, {1280, 720}, 1280.0f / 1080},
        {CanvasScaleMode::MatchWidthOrHeight, 1, {1280, 720}, 0.375f},
        {CanvasScaleMode::MatchWidthOrHeight, 0.5f, {1280, 720}, std::sqrt(1280.0f / 1080 * 0.375f)},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        canvas.scaleMode = c.mode;
        canvas.match = c.match;
        EXPECT_NEAR(canvas.ScaleFor(c.screen), c.scale, 1e-5) << int(c.mode) << " " << c.match;
    }
}

TEST(UiLayout, SliderFillFollowsTheValue) {
    testsupport::ModuleEngine engine;
    World& w = engine.GetWorld();
    SceneObject* canvas = NewCanvas(w);
    SceneObject* bar = w.CreateObject("Bar", canvas);
    bar->AddComponent<UiRect>()->sizeDelta = {800, 50};
    SceneObject* fillObject = w.CreateObject("Fill", bar);
    UiRect* fill = fillObject->AddComponent<UiRect>();
    fill->anchorMax = {0, 1};
    // With no size of its own, the fill is exactly as wide as its anchor span, so its width can
    // come only from the slider's value.
    fill->sizeDelta = {0, 0};
    UiSlider* slider = bar->AddComponent<UiSlider>();
    slider->fill = fill;
    // The bar is 800 units, or 400 pixels at canvas scale 0.5, so 0.25 gives 100. Values outside
    // 0..1 are held to the ends, and the closing 0.5 shows that the fill grows back after a width
    // of zero.
    struct {
        float value, width;
    } const cases[] = {{0.25f, 100}, {1, 400}, {1.7f, 400}, {-1, 0}, {0.5f, 200}};
    for (const auto& c : cases) {
        slider->SetValue(c.value);
        engine.Get<Ui>()->Layout();
        EXPECT_NEAR(fill->ScreenRect().width, c.width, 1e-3) << c.value;
        EXPECT_NEAR(fill->ScreenRect().x, bar->GetComponent<UiRect>()->ScreenRect().x, 1e-3);
    }
}

}  // namespace
}  // namespace platform
