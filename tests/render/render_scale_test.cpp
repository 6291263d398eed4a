#include <cmath>
#include <ostream>
#include <gtest/gtest.h>

#include "platform/render/render_scale.h"

using namespace platform;

namespace {

constexpr double TARGET = 1.0 / 60;
const glm::ivec2 PHONE_CSS{390, 844};
const glm::ivec2 PHONE_3X{1170, 2532};

// A device: its display's refresh rate, and what a frame costs to draw: a fixed
// part and a part per million scene pixels (seconds). A frame lasts its cost,
// rounded up to the display's next refresh (vsync).
struct Device {
    const char* name;
    double hz;
    double fixed;
    double perMegapixel;
};
[[maybe_unused]] static void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

struct Stretch {
    int changesBefore = 0;  // changes before the settled stretch
    int changesAfter = 0;   // changes in the settled stretch
    double meanFrame = 0;   // seconds, over the settled stretch
};

double FrameSeconds(const Device& d, glm::ivec2 scene) {
    const double work = d.fixed + d.perMegapixel * double(scene.x) * double(scene.y) / 1e6;
    return std::ceil(work * d.hz - 1e-9) / d.hz;
}

// Plays `seconds`; the last `settled` of them are measured.
Stretch Play(RenderScale& scale, const Device& d, double seconds, double settled) {
    Stretch r;
    double t = 0, measured = 0;
    int frames = 0;
    while (t < seconds) {
        const double dt = FrameSeconds(d, scale.SceneSize());
        const int before = scale.Changes();
        scale.Frame(dt, TARGET);
        t += dt;
        if (t > seconds - settled) {
            measured += dt;
            ++frames;
            r.changesAfter += scale.Changes() - before;
        } else {
            r.changesBefore += scale.Changes() - before;
        }
    }
    r.meanFrame = measured / std::max(1, frames);
    return r;
}

}  // namespace

TEST(RenderScale, StartsWithinThePixelBudgetAndNeverDrawsCoarserThanItsFloor) {
    RenderScale phone;
    phone.Configure(PHONE_3X, PHONE_CSS, 0, true);
    const glm::ivec2 start = phone.SceneSize();
    EXPECT_LE(double(start.x) * start.y, RenderScale::PIXEL_BUDGET);
    EXPECT_GT(double(start.x) * start.y, RenderScale::PIXEL_BUDGET * 0.7) << "the highest step that fits";
    EXPECT_NEAR(phone.ScaleAt(phone.LowestStep()), RenderScale::MIN_DENSITY / 3, 1e-4);
    for (int k = 1; k <= phone.LowestStep(); ++k) EXPECT_LT(phone.ScaleAt(k), phone.ScaleAt(k - 1));

    RenderScale window;  // a 540 x 960 window at ratio 1: within the budget, every pixel
    window.Configure({540, 960}, {540, 960}, 0, true);
    EXPECT_EQ(window.Scale(), 1.0f);
    EXPECT_EQ(window.SceneSize(), glm::ivec2(540, 960));
    EXPECT_NEAR(window.ScaleAt(window.LowestStep()), RenderScale::MIN_DENSITY, 1e-4);

    RenderScale pinned;  // --render-scale: the nearest step, held within the floor and 1
    pinned.Configure(PHONE_3X, PHONE_CSS, 0.5f, true);
    EXPECT_NEAR(pinned.Scale(), 0.5f, 0.03f);
    pinned.Configure(PHONE_3X, PHONE_CSS, 0.1f, true);
    EXPECT_EQ(pinned.Step(), pinned.LowestStep());
    Play(pinned, {"slow", 60, 0.004, 0.1}, 10, 5);
    EXPECT_EQ(pinned.Changes(), 0) << "a pinned scale never adapts";
}

class RenderScaleOn : public ::testing::TestWithParam<Device> {};

// Whatever the display's rate, a phone whose frames run long at the start settles
// within two seconds on a step whose frames fit the 60 Hz budget, and then stays
// there: a step up that does not fit is taken back, and tried again ever more rarely.
TEST_P(RenderScaleOn, SettlesWithinTwoSecondsOnAStepThatFitsAndDoesNotFlicker) {
    const Device d = GetParam();
    RenderScale scale;
    scale.Configure(PHONE_3X, PHONE_CSS, 0, true);
    const double startFrame = FrameSeconds(d, scale.SceneSize());
    ASSERT_GT(startFrame, TARGET * RenderScale::SLOW) << "the case starts too slow";
    const Stretch settle = Play(scale, d, 2, 0.5);
    EXPECT_GE(settle.changesBefore, 1);
    EXPECT_EQ(settle.changesAfter, 0);
    EXPECT_LE(settle.meanFrame, TARGET * RenderScale::SLOW);
    const Stretch later = Play(scale, d, 120, 60);
    EXPECT_LE(later.changesBefore, 10) << "tries up back off";
    EXPECT_LE(later.changesAfter, 2) << "at most one try up (and back) a minute";
    EXPECT_LE(later.meanFrame, TARGET * 1.1);
}

INSTANTIATE_TEST_SUITE_P(Displays, RenderScaleOn,
                         ::testing::Values(Device{"60 Hz", 60, 0.004, 0.035}, Device{"120 Hz", 120, 0.004, 0.035},
                                           Device{"90 Hz, barely", 90, 0.003, 0.02}));

// A fast phone has room: from its budget step it climbs to every pixel, one step
// at a time, after frames on target; a phone that cannot reach 60 (30 Hz frames
// whatever it draws) goes to its floor and stays there.
TEST(RenderScale, ClimbsWhereThereIsRoomAndRestsOnItsFloorWhereThereIsNone) {
    RenderScale fast;
    fast.Configure(PHONE_3X, PHONE_CSS, 0, true);
    const int start = fast.Step();
    ASSERT_GT(start, 0);
    Play(fast, {"fast", 60, 0.002, 0.001}, RenderScale::UP_WAIT * start + 5, 1);
    EXPECT_EQ(fast.Step(), 0);
    EXPECT_EQ(fast.Changes(), start);

    RenderScale slow;
    slow.Configure(PHONE_3X, PHONE_CSS, 0, true);
    const Stretch r = Play(slow, {"30 Hz", 30, 0.03, 0.001}, 60, 30);
    EXPECT_EQ(slow.Step(), slow.LowestStep());
    EXPECT_EQ(r.changesAfter, 0);
}
