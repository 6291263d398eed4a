/*
 * Plays sounds through a whole engine, stepped 60 frames to the second, and judges them by what
 * comes out. The clips are sine tones made here, so loudness and pitch in the mix can be worked
 * out beforehand. AudioScene supplies the engine and one source, while an AudioCapture, made
 * before the sounds it is to list, gives the mix and the plays with their gain, pitch and start
 * time. The last two tests build engines of their own, one from a scene file and one for an OpenAL
 * device.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "platform/app/engine.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/assets.h"
#include "platform/scene/world.h"
#include "support/module_engine.h"

using namespace platform;

namespace {

// A sine clip of `seconds` at `hz`, amplitude `amp`.
std::shared_ptr<const AudioClip> Tone(const char* name, double seconds, double hz = 500, float amp = 0.5f) {
    // The clip's own rate, passed on with the samples. Frequency counts in Audio::MIX_RATE
    // instead, because it reads the mix.
    const int rate = 44100;
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return std::make_shared<AudioClip>(name, std::move(s), rate);
}

// Upward zero crossings per second of a stretch of the mix.
double Frequency(const std::vector<float>& mix, double from, double to) {
    // The stretch must lie inside the mix, as the indices are not checked against its size.
    const auto a = static_cast<size_t>(from * Audio::MIX_RATE), b = static_cast<size_t>(to * Audio::MIX_RATE);
    int crossings = 0;
    // A sine rises through zero once a cycle, so 350 crossings in half a second mean 700 Hz. One
    // crossing more or less shifts that by 2 Hz, which the callers' tolerance of 10 absorbs.
    for (size_t i = a + 1; i < b; ++i) crossings += mix[i - 1] < 0 && mix[i] >= 0;
    return crossings / (to - from);
}

struct AudioScene : testing::Test {
    // The default argument lets GoogleTest build the fixture without arguments, while
    // MutedAudioScene can still pass true before the engine exists.
    explicit AudioScene(bool mute = false) {
        EngineConfig cfg;
        cfg.mute = mute;
        engine = testsupport::MakeModuleEngine(cfg);
        audio = engine->Get<Audio>();
        object = engine->GetWorld().CreateObject("Speaker");
        source = object->AddComponent<AudioSource>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step();
    }
    // Frames until the source falls silent (at most `limit`).
    int FramesUntilSilent(int limit = 600) {
        // Steps before it looks, so the smallest answer is 1. A source that never stops gives -1,
        // which fails the caller's comparison.
        for (int n = 1; n <= limit; ++n) {
            engine->Step();
            if (!source->IsPlaying()) return n;
        }
        return -1;
    }
    // Owns the world and everything the raw pointers below refer to.
    std::unique_ptr<Engine> engine;
    Audio* audio = nullptr;
    SceneObject* object = nullptr;
    AudioSource* source = nullptr;
};

}  // namespace

TEST_F(AudioScene, HeadlessRunsUseTheNullDevice) {
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->HasDevice());
    EXPECT_EQ(engine->Report()["audio"]["device"], "null");
}

TEST_F(AudioScene, ClipEndsAfterItsLengthDividedByThePitch) {
    const auto clip = Tone("one_second", 1.0);
    struct Case {
        float pitch;
        double seconds;
    };
    for (const Case c : {Case{1.0f, 1.0}, Case{1.4f, 1.0 / 1.4}, Case{0.5f, 2.0}}) {
        source->clip = clip;
        source->pitch = c.pitch;
        source->Play();
        ASSERT_TRUE(source->IsPlaying());
        // At pitch 1.4 the clip lasts 0.714 s, about 42.9 frames; with the extra one that is 43.9,
        // so 43 or 44 passes.
        const int frames = FramesUntilSilent();
        // The first frame's clock has not moved: a clip of d seconds is silent after d * 60 + 1 frames.
        EXPECT_NEAR(frames, c.seconds * 60 + 1, 1.0) << "pitch " << c.pitch;
    }
}

TEST_F(AudioScene, PitchRaisesWhatIsHeard) {
    AudioCapture capture(*audio);
    source->clip = Tone("hum", 2.0, 500);
    source->pitch = 1.4f;
    source->Play();
    // One frame more than half a second, so the stretch measured below is filled. At 1.4 times the
    // speed, 500 Hz is heard as 700.
    Frames(31);
    EXPECT_NEAR(Frequency(capture.Mix(), 0.0, 0.5), 700, 10);
    ASSERT_EQ(capture.Plays().size(), 1u);
    EXPECT_FLOAT_EQ(capture.Plays()[0].pitch, 1.4f);
}

TEST_F(AudioScene, ListenerGainZeroSilencesAPlayingSource) {
    AudioCapture capture(*audio);
    source->clip = Tone("hum", 0.25);
    source->loop = true;
    source->volume = 0.8f;
    source->Play();
    Frames(31);
    Listener::SetGain(engine->GetWorld(), 0);
    Frames(30);
    Listener::SetGain(engine->GetWorld(), 1);
    source->volume = 0.4f;  // heard from the next frame on
    Frames(31);
    // The RMS of a sine is its amplitude over the square root of 2: 0.5 gives 0.354, so volume 0.8
    // should measure 0.283 and volume 0.4 0.141. The gain changes fall near 0.5 s and 1 s, and the
    // two later windows keep clear of them.
    const double sine = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(capture.Rms(0.0, 0.5), 0.8 * sine, 0.01);
    EXPECT_EQ(capture.Rms(0.55, 0.95), 0.0);
    EXPECT_NEAR(capture.Rms(1.05, 1.45), 0.4 * sine, 0.01);
    EXPECT_TRUE(source->IsPlaying()) << "silenced, not stopped";
    EXPECT_EQ(Listener::Gain(engine->GetWorld()), 1.0f);
}

// In the background the sound stops where it is, whatever the game's own volume
// says, and goes on from there: a loop and a one-shot started before, and a
// one-shot started while away, which waits to be heard.
TEST_F(AudioScene, InTheBackgroundNothingIsHeardAndTheSoundGoesOnFromWhereItStood) {
    AudioCapture capture(*audio);
    source->clip = Tone("run", 0.25);
    source->loop = true;
    source->Play();
    auto* other = engine->GetWorld().CreateObject("Other")->AddComponent<AudioSource>();
    other->clip = Tone("boom", 0.6, 300);
    other->Play();
    Frames(12);  // 0.2 s of the boom
    // Ids follow the order of the Play calls, so starting another voice before the boom would
    // change this number.
    const Audio::VoiceId boom = 2;  // the second voice started
    const double boomAt = audio->PlaybackSeconds(boom);
    engine->SetApplicationPaused(true);
    EXPECT_TRUE(audio->Suspended());
    other->PlayOneShot(Tone("coin", 0.1, 800));
    // The boom has about 0.4 s left and the coin lasts 0.1 s; both would be over by now if their
    // clocks ran on.
    Frames(60);  // a second away: the boom would have ended
    EXPECT_EQ(capture.Rms(0.21, 1.2), 0.0);
    EXPECT_TRUE(other->IsPlaying()) << "a clip waits, it does not run out unheard";
    EXPECT_DOUBLE_EQ(audio->PlaybackSeconds(boom), boomAt);
    EXPECT_EQ(Listener::Gain(engine->GetWorld()), 1.0f) << "the game's volume is left alone";
    engine->SetApplicationPaused(false);
    EXPECT_FALSE(audio->Suspended());
    // Only 0.05 s, short enough that the coin is still sounding when the voices are counted.
    Frames(3);
    EXPECT_GT(capture.Rms(1.21, 1.25), 0.1);
    EXPECT_EQ(audio->PlayingCount(), 3u) << "the loop, the rest of the boom and the coin";
    EXPECT_EQ(engine->Report()["application"]["pauses"], 1);
}

TEST_F(AudioScene, PlayingANewClipCutsTheOldOne) {
    AudioCapture capture(*audio);
    source->clip = Tone("win_bonus", 2.0, 400);
    source->Play();
    Frames(10);
    source->clip = Tone("win", 2.0, 900);
    source->Play();
    Frames(31);
    EXPECT_EQ(audio->PlayingCount(), 1u);
    // The second clip starts at about 0.17 s, so this window opens after the change.
    EXPECT_NEAR(Frequency(capture.Mix(), 0.2, 0.6), 900, 10);  // only the new clip is heard
    ASSERT_EQ(capture.Plays().size(), 2u);
    EXPECT_EQ(capture.Plays()[0].clip, "win_bonus");
    EXPECT_EQ(capture.Plays()[1].clip, "win");
    EXPECT_NEAR(capture.Plays()[1].time, 10.0 / 60.0, 1e-9);
    source->SetClip(Tone("other", 1.0));
    EXPECT_FALSE(source->IsPlaying()) << "a different clip stops the source";
}

TEST_F(AudioScene, LoopsPlayOnUntilStoppedOrDisabled) {
    source->clip = Tone("run", 0.2);
    source->loop = true;
    source->Play();
    // Five times the length of the clip, so only looping can keep it playing.
    Frames(60);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    object->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_FALSE(source->IsPlaying()) << "an inactive object plays nothing";
    // Asks the mixer as well as the source, so a voice left running behind a silent source would
    // show.
    EXPECT_EQ(audio->PlayingCount(), 0u);
}

TEST_F(AudioScene, DestroyedSourceFallsSilent) {
    source->clip = Tone("run", 0.2);
    source->loop = true;
    source->Play();
    // The source goes with its object, so from here on the test asks only the mixer. A looping
    // clip would not have ended by itself.
    engine->GetWorld().Destroy(object);
    Frames(2);
    EXPECT_EQ(audio->PlayingCount(), 0u);
}

TEST_F(AudioScene, OneShotsLayerOverTheSource) {
    AudioCapture capture(*audio);
    source->clip = Tone("run", 1.0, 300);
    source->volume = 0.5f;
    source->Play();
    source->PlayOneShot(Tone("coin", 0.1, 1200), 0.5f);
    EXPECT_EQ(audio->PlayingCount(), 2u);
    // 0.2 s: past the end of the 0.1 s coin, well within the 1 s clip.
    Frames(12);
    EXPECT_EQ(audio->PlayingCount(), 1u) << "the one-shot ended, the clip plays on";
    ASSERT_EQ(capture.Plays().size(), 2u);
    // The source's volume times the one-shot's own scale, 0.5 * 0.5.
    EXPECT_FLOAT_EQ(capture.Plays()[1].gain, 0.25f);
}

struct MutedAudioScene : AudioScene {
    MutedAudioScene() : AudioScene(true) {}
};

TEST_F(MutedAudioScene, MuteStartsSilentAndTheListenerGainDoesNotUndoIt) {
    AudioCapture capture(*audio);
    // Full gain is asked for after the muted start, and the play below must still come out at gain
    // 0.
    Listener::SetGain(engine->GetWorld(), 1);
    source->clip = Tone("coin", 0.5);
    source->Play();
    Frames(10);
    EXPECT_TRUE(audio->Muted());
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_EQ(capture.Plays().size(), 1u);
    EXPECT_EQ(capture.Plays()[0].gain, 0.0f);
    EXPECT_EQ(capture.Rms(0, capture.Seconds()), 0.0);
}

TEST(AudioSceneFile, SourcesReadTheirClipsAndPlayWhenEnabled) {
    EngineConfig cfg;
    cfg.scene = std::string(BLASTLINE_FIXTURE_DIR) + "/audio/sources.json";
    testsupport::ModuleEngine engine(cfg);
    ASSERT_TRUE(engine.LoadStartScene());
    World& w = engine.GetWorld();
    auto* manager = w.FindObjectByName("Manager")->GetComponent<AudioSource>();
    ASSERT_TRUE(manager->clip);
    EXPECT_EQ(manager->clip->Name(), "coin");
    EXPECT_FLOAT_EQ(manager->volume, 0.5f);
    EXPECT_FALSE(manager->IsPlaying());
    // Made after the scene has loaded, so the single play expected below is the one that
    // activation starts.
    AudioCapture capture(*engine.Get<Audio>());
    SceneObject* splash = nullptr;
    for (SceneObject* r : w.Roots())
        if (r->name == "Splash") splash = r;
    ASSERT_NE(splash, nullptr);
    // No Play call and no frame follows: activating the object has to start its clip at once.
    splash->SetActive(true);
    ASSERT_EQ(capture.Plays().size(), 1u);
    EXPECT_EQ(capture.Plays()[0].clip, "splash_1");
    EXPECT_FLOAT_EQ(capture.Plays()[0].pitch, 1.2f);
}

TEST(AudioDevice, OpenAlDevicePlaysOnTheSameClock) {
    EngineConfig cfg;
    cfg.headless = false;
    cfg.offscreen = true;  // the virtual clock, with a real device (OpenAL's null driver under ctest)
    testsupport::ModuleEngine engine(cfg);
    Audio* audio = engine.Get<Audio>();
    // Ends the test as skipped, so a machine without sound does not count as a failure.
    if (!audio->HasDevice()) GTEST_SKIP() << "no OpenAL device on this machine";
    auto* source = engine.GetWorld().CreateObject("Speaker")->AddComponent<AudioSource>();
    source->clip = Assets::Get<AudioClip>("sounds/click.json");
    source->Play();
    source->PlayOneShot(Assets::Get<AudioClip>("sounds/coin.json"));
    EXPECT_TRUE(source->IsPlaying());
    Listener::SetGain(engine.GetWorld(), 0.5f);
    // The clip's length comes from its file, so this waits for silence, for one second at most.
    for (int i = 0; i < 60 && source->IsPlaying(); ++i) engine.Step();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_NE(engine.Report()["audio"]["device"], "null");
}
