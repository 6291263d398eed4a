// Haptic patterns reach a game controller as rumble pulses, in their rhythm.
// The controller is SDL's virtual joystick, so the test needs no hardware.

#include "platform/services/haptics.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct Rumble {
    Uint16 low, high;
    double at;
};

struct VirtualPad {
    std::vector<Rumble> calls;
    double now = 0;
    int index = -1;

    static int SDLCALL OnRumble(void* self, Uint16 low, Uint16 high) {
        auto* pad = static_cast<VirtualPad*>(self);
        if (low || high) pad->calls.push_back({low, high, pad->now});
        return 0;
    }

    bool Attach() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        desc.userdata = this;
        desc.Rumble = &VirtualPad::OnRumble;
        index = SDL_JoystickAttachVirtualEx(&desc);
        return index >= 0;
    }
    ~VirtualPad() {
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
};

}  // namespace

TEST(HapticsRumble, PatternsPlayTheirPulsesOnAController) {
    VirtualPad pad;
    Haptics haptics(true, [&] { return pad.now; });
    if (!pad.Attach()) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    ASSERT_TRUE(haptics.HasController());

    haptics.Play(HapticPattern::Success);
    for (; pad.now < 0.5; pad.now += 1.0 / 60) haptics.Advance();
    // Two pulses, the second stronger and after the first one's 40 ms and a 60 ms pause.
    ASSERT_EQ(pad.calls.size(), 2u);
    EXPECT_EQ(pad.calls[0].at, 0.0);
    EXPECT_GT(pad.calls[1].high, pad.calls[0].high);
    EXPECT_NEAR(pad.calls[1].at, 0.1, 1.0 / 60);

    pad.calls.clear();
    haptics.Play(HapticPattern::Failure);
    haptics.Play(HapticPattern::Selection);  // replaces the failure's remaining pulses
    for (double end = pad.now + 0.5; pad.now < end; pad.now += 1.0 / 60) haptics.Advance();
    ASSERT_EQ(pad.calls.size(), 2u);
    EXPECT_EQ(pad.calls[1].low, 0) << "a selection tick runs the sharp motor only";
    ASSERT_EQ(haptics.Records().size(), 3u);
    EXPECT_TRUE(haptics.Records()[2].rumbled);
}
