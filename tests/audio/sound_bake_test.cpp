#include "platform/audio/sound_bake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/audio/audio_clip.h"
#include "platform/scene/assets.h"
#include "platform/app/engine.h"
#include "platform/scene/scene_error.h"
#include "support/module_engine.h"
#include "support/temp_dir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the baked-sound folder (and the asset root) at a scratch folder for one test.
class BakedSounds : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Member initialisers run before SetUp, so this and oldRoot still hold the original settings.
    fs::path oldFolder = sound_bake::Folder();
    fs::path oldRoot = Assets::Root();
    // Serves as the content of the file and as the text behind the key, so the two must match byte
    // for byte.
    const char* recipe = R"({"length": 0.05, "layers": [{"wave": "sine", "freq": 440, "duration": 0.05}]})";

    void SetUp() override {
        fs::create_directories(dir.Path() / "assets/sounds");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load opens it.
        std::ofstream(dir.Path() / "assets/sounds/beep.json") << recipe;
        fs::create_directories(dir.Path() / "baked");
        sound_bake::SetFolder(dir.Path() / "baked");
        Assets::SetRoot(dir.Path() / "assets");
        Assets::ClearCache();
    }
    void TearDown() override {
        sound_bake::SetFolder(oldFolder);
        Assets::SetRoot(oldRoot);
        // Clips loaded from the scratch folder must not be handed to later tests that use the same
        // path.
        Assets::ClearCache();
    }
    fs::path BakedFile() const { return sound_bake::FileFor(dir.Path() / "baked", "sounds/beep.json", recipe); }
    std::vector<float> Rendered() const { return AudioClip::FromRecipeText(recipe, "sounds/beep.json")->Samples(); }
};

TEST_F(BakedSounds, ALoadReadsTheSamplesBakedFromTheSameText) {
    // Marked samples, so that the test sees they came from the file.
    const std::vector<float> marked(100, 0.25f);
    // A constant 0.25 is no 440 Hz sine, so finding these samples proves that the file was read.
    ASSERT_TRUE(sound_bake::Write(BakedFile(), sound_bake::Key(recipe), 22050, marked));
    const auto clip = Assets::Get<AudioClip>("sounds/beep.json");
    EXPECT_EQ(clip->Samples(), marked);
    EXPECT_EQ(clip->SampleRate(), 22050);
    EXPECT_EQ(clip->Name(), "beep");
    EXPECT_EQ(clip->assetPath, "sounds/beep.json");

    // An edited recipe has another key and file name: it is rendered, not read.
    std::ofstream(dir.Path() / "assets/sounds/beep.json") << recipe << "\n";
    // Without this the clip loaded above would come back from the cache. The added newline leaves
    // the JSON's meaning alone but changes its text, and the key is made from the text.
    Assets::ClearCache();
    EXPECT_EQ(Assets::Get<AudioClip>("sounds/beep.json")->Samples(), Rendered());
    EXPECT_NE(sound_bake::Key(recipe), sound_bake::Key(std::string(recipe) + "\n"));
}

TEST_F(BakedSounds, ADamagedOrForeignFileIsNeverTrusted) {
    const std::vector<float> marked(100, 0.25f);
    struct Case {
        const char* what;
        uint64_t key;
        size_t keepBytes;  // 0: the whole file
        bool spoilMagic;
    };
    // 32 + 99 * 4 = 428 bytes leave room for 99 of the 100 four-byte samples behind the first 32
    // bytes; 20 bytes end before a single sample.
    for (const Case& c : {Case{"cut short", sound_bake::Key(recipe), 32 + 99 * 4, false},
                          Case{"header only", sound_bake::Key(recipe), 20, false},
                          Case{"baked from another text", sound_bake::Key("{}"), 0, false},
                          Case{"not a baked sound", sound_bake::Key(recipe), 0, true}}) {
        // Written under the name that a load of this recipe looks for, so it is the content that
        // must give the file away. In the third case just the stored key is wrong.
        ASSERT_TRUE(sound_bake::Write(BakedFile(), c.key, 44100, marked));
        std::string bytes = ReadFile(BakedFile());
        if (c.keepBytes) bytes.resize(c.keepBytes);
        if (c.spoilMagic) bytes[0] = 'X';
        std::ofstream(BakedFile(), std::ios::binary | std::ios::trunc) << bytes;
        Assets::ClearCache();
        // A refused file is no error for the caller: the load falls back to rendering.
        EXPECT_EQ(Assets::Get<AudioClip>("sounds/beep.json")->Samples(), Rendered()) << c.what;
    }
    // No folder at all: rendered as well.
    sound_bake::SetFolder("");
    Assets::ClearCache();
    EXPECT_EQ(Assets::Get<AudioClip>("sounds/beep.json")->Samples(), Rendered());
}

// Without a baked file (the web page has none) a clip is checked at load and rendered
// when first heard, or by the Audio system, one a frame, once the first frame is out.
TEST_F(BakedSounds, AClipFromItsRecipeWaitsForItsFirstUseOrASpareFrame) {
    sound_bake::SetFolder("");
    while (AudioClip::RenderOneWaiting()) {
    }
    std::ofstream(dir.Path() / "assets/sounds/boop.json") << recipe;
    std::ofstream(dir.Path() / "assets/sounds/bad.json") << R"({"layers": [{"wave": "hum"}]})";
    const auto beep = Assets::Get<AudioClip>("sounds/beep.json");
    const auto boop = Assets::Get<AudioClip>("sounds/boop.json");
    EXPECT_FALSE(beep->Rendered());
    EXPECT_FALSE(boop->Rendered());
    EXPECT_THROW(Assets::Get<AudioClip>("sounds/bad.json"), SceneError);  // still the load's error

    EXPECT_EQ(boop->SampleCount(), Rendered().size());  // asked for: rendered there and then
    EXPECT_TRUE(boop->Rendered());
    EXPECT_FALSE(beep->Rendered());

    EngineConfig cfg;
    cfg.headless = true;
    auto engine = testsupport::MakeModuleEngine(cfg);
    engine->Step();  // the first frame renders nothing
    EXPECT_FALSE(beep->Rendered());
    engine->Step();
    EXPECT_TRUE(beep->Rendered());
    EXPECT_EQ(beep->Samples(), Rendered());
    EXPECT_EQ(boop->Samples(), Rendered());
    EXPECT_FALSE(AudioClip::RenderOneWaiting());
}

// The build bakes every recipe of the game; what it baked must be what the
// synthesiser renders now (a stale bake would play old sounds).
TEST(BakedGameSounds, EveryRecipeIsBakedAsItRendersNow) {
    const fs::path folder = sound_bake::Folder();
    ASSERT_FALSE(folder.empty());
    int recipes = 0;
    for (const auto& e : fs::directory_iterator(Assets::Root() / "sounds")) {
        if (e.path().extension() != ".json") continue;
        ++recipes;
        const std::string path = "sounds/" + e.path().filename().string();
        const std::string text = ReadFile(e.path());
        // The file name and the key both come from the recipe's present text, so a recipe edited
        // after the bake finds no match and stops the test with the hint below.
        const auto baked = sound_bake::Read(sound_bake::FileFor(folder, path, text), sound_bake::Key(text));
        ASSERT_TRUE(baked) << path << " has no baked file in " << folder << " (build the baked_sounds target)";
        const auto rendered = AudioClip::FromRecipeText(text, path);
        EXPECT_EQ(baked->sampleRate, rendered->SampleRate()) << path;
        // Compared without tolerance: the bake has to hold exactly what the synthesiser gives now.
        EXPECT_EQ(baked->samples, rendered->Samples()) << path;
    }
    // An empty sounds folder would pass the loop without checking anything.
    EXPECT_GT(recipes, 0);
}

}  // namespace
