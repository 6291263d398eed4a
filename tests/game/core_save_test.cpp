/*
 * Checks how SaveController keeps typed values in the platform's SaveStore and what it makes of
 * absent or unreadable entries. A test gives a run its own folder, and a second run on that folder
 * plays the part of the next start, with a closed scope ending the first run before it. A missing
 * or wrongly typed number reads as -1, which is also what makes the controller reset the coin to 0
 * when it is created.
 */
#include <gtest/gtest.h>

#include "game/core/save_controller.h"
#include "platform/services/save_store.h"
#include "tests/game/core_run.h"

using game::SaveController;
using game_test::AtScene;
using game_test::GameRun;
using game_test::TempDir;

namespace {

// The folder carries values from one run to the next. Only its path is passed, so the caller's
// TempDir has to outlive the run.
GameRun SaveRun(const std::string& dataDir) {
    auto o = AtScene("scenes/save.json");
    o.dataDir = dataDir;
    return GameRun(o);
}

// Gives the running game's own store, not a second one opened on the same folder.
platform::SaveStore& Store(GameRun& run) { return *run.World().Service<platform::SaveStore>(); }

}  // namespace

// The keys are written out in full because saved data is found by them: changing one letter, even
// in the odd spelling, would make existing entries read as missing.
TEST(SaveController, KeysJoinTheFileNameTheSignAndTheTag) {
    EXPECT_EQ(SaveController::Key(SaveController::CoinTag), "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag");
    EXPECT_EQ(SaveController::Key(SaveController::TutorialTag),
              "Quellbarrow.qb?SpeceficSign=QuellbarrowTutorialTag");
}

TEST(SaveController, AFreshDeviceGetsCoinAndLevelZeroAndEverySwitchOn) {
    TempDir data;
    GameRun run = SaveRun(data.Path());
    SaveController& save = *SaveController::Instance();
    EXPECT_TRUE(Store(run).HasKey(SaveController::Key(SaveController::CoinTag)));
    EXPECT_TRUE(Store(run).HasKey(SaveController::Key(SaveController::LevelTag)));
    EXPECT_EQ(save.Coin(), 0);
    EXPECT_EQ(save.Level(), 0);
    EXPECT_FALSE(save.VibrateEnable());
    EXPECT_FALSE(save.SoundEnable());
    EXPECT_FALSE(save.Tutorial());
    // Nothing else is written at creation.
    EXPECT_FALSE(Store(run).HasKey(SaveController::Key(SaveController::SoundTag)));
    // The defaults of entries never written.
    EXPECT_EQ(save.getInt("Nothing"), -1);
    EXPECT_EQ(save.getFloat("Nothing"), -1.0f);
    EXPECT_FALSE(save.getBool("Nothing"));
    // Strings and maps come back as an empty optional, so a missing entry differs from an empty
    // one; for numbers, -1 has to stand for missing.
    EXPECT_FALSE(save.getString("Nothing").has_value());
    EXPECT_FALSE(save.getDicIntBool("Nothing").has_value());
}

TEST(SaveController, AnUnreadableEntryReadsAsTheDefaultAndTheCoinIsResetAtTheNextStart) {
    TempDir data;
    {
        // This store closes with its block, so the damaged entries are in place before the game's
        // controller is created.
        platform::SaveStore store(data.Path());
        store.SetString(SaveController::Key(SaveController::CoinTag), "lots");
        store.SetInt(SaveController::Key(SaveController::LevelTag), 3);
        store.SetString(SaveController::Key(SaveController::SoundTag), "yes");
    }
    {
        // The store as a later start finds it: the controller is made and reads.
        GameRun run = SaveRun(data.Path());
        SaveController& save = *SaveController::Instance();
        EXPECT_EQ(save.Coin(), 0);  // -1 at creation, so it was reset
        EXPECT_EQ(save.Level(), 3);  // a readable level is kept
        EXPECT_FALSE(save.SoundEnable());  // a text where a bool should be reads false
        // The entry holds 3 but is not converted to 3.0f: the stored type has to match the one
        // asked for.
        EXPECT_EQ(save.getFloat(SaveController::LevelTag), -1.0f);  // an int asked for as a float
        // An entry that holds -1 is treated as missing too.
        save.SetCoin(-1);
    }
    GameRun again = SaveRun(data.Path());
    EXPECT_EQ(SaveController::Instance()->Coin(), 0);
}

TEST(SaveController, ValuesComeBackUnchangedInThisRunAndTheNext) {
    TempDir data;
    {
        GameRun run = SaveRun(data.Path());
        SaveController& save = *SaveController::Instance();
        save.SetCoin(120);
        save.SetTutorial(true);
        // The value comes first and the tag second; both are text here, so a swapped pair would
        // still compile. The ampersand and quotes check that special characters survive storage.
        save.setString("Bombs & \"quotes\"", "Name");
        save.setFloat(0.25f, "Volume");
        save.setDicIntBool({{1, true}, {-4, false}}, "Racks");
        EXPECT_EQ(save.getString("Name"), "Bombs & \"quotes\"");
    }
    // The first run is gone by now, so the values below can only come from the folder.
    GameRun run = SaveRun(data.Path());
    SaveController& save = *SaveController::Instance();
    EXPECT_EQ(save.Coin(), 120);
    EXPECT_TRUE(save.Tutorial());
    EXPECT_EQ(save.getString("Name"), "Bombs & \"quotes\"");
    // 0.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(save.getFloat("Volume"), 0.25f);
    EXPECT_EQ(save.getDicIntBool("Racks"), (std::map<int, bool>{{1, true}, {-4, false}}));
}
