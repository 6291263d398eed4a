// The same gesture throws the same at every frame rate: a hold charges the player's
// and the cannon's throw by its length in seconds, not by the frames it lasted (nor by
// where in a frame the touch went down or up); a
// runner stands as long at a waypoint at every rate.

#include <nlohmann/json.hpp>
#include <ostream>

#include "game/core/audio_manager.h"
#include "game/core/charge_tone.h"
#include "game/weapons/cannon.h"
#include "platform/audio/audio_source.h"
#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using game::Cannon;
using game::PlayerController;

constexpr int FRAME_RATES[] = {30, 60, 90, 120, 144};

enum class Launcher { Player, Cannon };

struct ChargeCase {
    Launcher launcher;
    int fps;
};
[[maybe_unused]] static void PrintTo(const ChargeCase& c, std::ostream* os) {
    *os << (c.launcher == Launcher::Player ? "player" : "cannon") << " at " << c.fps << " fps";
}

// A launcher of one of the small fixtures, ready to charge: fireForce 10, multiForce 3,
// maxForce 20 as the scene has them, or a cap far away for the hold's length.
struct Charging {
    GameRun run;
    float* force = nullptr;
    float* max = nullptr;
    platform::Vec2 aim{270, 480};  // off the interface

    Charging(Launcher launcher, int fps)
        : run([&] {
              RunOptions o = launcher == Launcher::Player ? CrowdScene("scenes/run.json") : AtScene("cannon/duel.json");
              o.fps = fps;
              return o;
          }()) {
        run.Frames(1);
        if (launcher == Launcher::Player) {
            PlayerController* p = PlayerController::Instance();
            p->StartPlaying();
            force = &p->fireForce;
            max = &p->maxForce;
        } else {
            Cannon* c = Cannon::Instance();
            c->ToggleCannon(false);  // the player has reached the end of the path
            aim = {20, 1800};
            force = &c->fireForce;
            max = &c->maxForce;
        }
        run.Frames(1);
    }
    // The force shown in the frame before the release, after a hold of `seconds`.
    float Hold(double seconds) {
        InputOf(run).InjectPress(aim);
        run.RealSeconds(seconds);
        const float shown = *force;
        InputOf(run).InjectRelease();
        run.Frames(1);
        return shown;
    }
};

class ChargeAtRate : public ::testing::TestWithParam<ChargeCase> {};

TEST_P(ChargeAtRate, AHoldOfThreeTenthsOfASecondChargesAsAt60Fps) {
    Charging c(GetParam().launcher, GetParam().fps);
    *c.max = 1000;
    // At 60 fps: 18 held frames of 3 on top of 10.
    EXPECT_NEAR(c.Hold(0.3), 64.0f, 64.0f * 0.02f);
}

// A touch with its own moments (a window's or a page's event) charges by the time it
// was held, not by the frames that saw it: pressed a quarter into one frame and let go
// three quarters into another, it charges for exactly its length at every rate, also
// when a busy page hands each edge over a frame after the one it happened in.
TEST_P(ChargeAtRate, ATouchChargesByItsOwnMomentsNotByTheFramesThatSawIt) {
    for (int late : {0, 1}) {
        Charging c(GetParam().launcher, GetParam().fps);
        *c.max = 1000;
        platform::Input& in = InputOf(c.run);
        double now = 0;  // the input clock, read at each frame start
        in.SetClock([&] { return now; });
        const double frame = 1.0 / GetParam().fps;
        auto step = [&] {
            now += frame;
            c.run.Frames(1);
        };
        step();
        const double press = now + 0.25 * frame, hold = 0.3 + 0.5 * frame;
        for (int i = 0; i < late; ++i) step();
        in.InjectPress(c.aim, press);
        while (now + frame * (1 - late) < press + hold) step();
        in.InjectRelease(c.aim, press + hold);
        step();
        EXPECT_TRUE(in.PointerReleased());
        EXPECT_NEAR(*c.force, 10.0f + 3.0f * 60.0f * static_cast<float>(hold), 0.05f) << (late ? "read late" : "on time");
    }
}

TEST_P(ChargeAtRate, ALongHoldSettlesOnTheCap) {
    Charging c(GetParam().launcher, GetParam().fps);
    const float growth = 3.0f * 60.0f / static_cast<float>(GetParam().fps);  // one frame's
    InputOf(c.run).InjectPress(c.aim);
    float highest = 0;
    for (int i = 0; i < GetParam().fps; ++i) {
        c.run.Frames(1);
        highest = std::max(highest, *c.force);
    }
    EXPECT_EQ(*c.force, 20.0f);
    EXPECT_LT(highest, 20.0f + growth);  // the frame that passed the cap, by less than a frame's growth
}

// The charge tone reads the force: the same hold sounds the same pitch at every rate,
// the full charge at the top of its range; the release stops it.
TEST_P(ChargeAtRate, TheChargeTonesPitchFollowsTheForceAndStopsAtTheRelease) {
    Charging c(GetParam().launcher, GetParam().fps);
    // The fixtures' levels have no sound table: give them one with the tone.
    platform::SceneObject* sounds = c.run.World().CreateObject("Sounds");
    sounds->AddComponent<platform::AudioSource>();
    sounds->AddComponent<game::AudioManager>()->soundClipData =
        platform::Assets::Get<game::SoundClipData>("data/sounds.json");
    const float from = *c.force;
    InputOf(c.run).InjectPress(c.aim);
    c.run.RealSeconds(0.1);
    platform::SceneObject* holder = c.run.Named("ChargeTone");
    ASSERT_NE(holder, nullptr);
    auto* tone = holder->GetComponent<platform::AudioSource>();
    ASSERT_NE(tone, nullptr);
    EXPECT_TRUE(tone->IsPlaying());
    EXPECT_TRUE(tone->loop);
    const float early = tone->pitch;
    EXPECT_FLOAT_EQ(early, game::ChargeTone::PitchFor(*c.force, from, *c.max));
    EXPECT_GT(early, game::ChargeTone::PITCH_LOW);
    c.run.RealSeconds(1);  // past the cap
    EXPECT_FLOAT_EQ(tone->pitch, game::ChargeTone::PITCH_HIGH);
    InputOf(c.run).InjectRelease();
    c.run.Frames(1);
    EXPECT_FALSE(tone->IsPlaying());
    EXPECT_EQ(c.run.Engine().Report()["juice"]["chargeTones"], 1);
}

// A runner that reaches a waypoint stands for a sixtieth of a second and runs on with
// the rest of its frame: in the crowd fixture the player starts on the path's first
// waypoint (moveSpeed 4), so a sixth of a second later it has run 4 × (1/6 − 1/60) =
// 0.6 at every rate, as at 60 fps, where the frame that sees the arrival is spent on it.
class WaypointAtRate : public ::testing::TestWithParam<int> {};

TEST_P(WaypointAtRate, ARunnerStandsASixtiethOfASecondAtAWaypoint) {
    RunOptions o = CrowdScene("scenes/run.json");
    o.fps = GetParam();
    GameRun run(o);
    run.Frames(1);
    PlayerController* player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->Object().Position(), platform::Vec3(0));  // on the first waypoint
    player->StartPlaying();
    run.Frames(GetParam() / 6);
    EXPECT_EQ(player->waypointIndex, 1);
    EXPECT_NEAR(player->Object().Position().z, 0.6f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rates, WaypointAtRate, ::testing::ValuesIn(FRAME_RATES),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

std::vector<ChargeCase> ChargeCases() {
    std::vector<ChargeCase> cases;
    for (Launcher l : {Launcher::Player, Launcher::Cannon})
        for (int fps : FRAME_RATES) cases.push_back({l, fps});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rates, ChargeAtRate, ::testing::ValuesIn(ChargeCases()), [](const auto& info) {
    return std::string(info.param.launcher == Launcher::Player ? "Player" : "Cannon") + std::to_string(info.param.fps);
});

}  // namespace
}  // namespace game_test

