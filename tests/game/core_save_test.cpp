#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "game/core/save_controller.h"
#include "game/core/save_keys.h"
#include "game/shop/shop.h"
#include "game/shop/shop_catalog.h"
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

// The stored format, as every save on a device holds it: no entry's key or type may change.
TEST(SaveEntries, KeepTheKeysAndTypesSavesAreWrittenUnder) {
    namespace E = game::SaveEntries;
    using game::SaveType;
    struct Stored {
        const game::SaveEntry& entry;
        const char* key;
        SaveType type;
    };
    const Stored stored[] = {
        {E::LEVEL, "Quellbarrow.qb?SpeceficSign=QuellbarrowLevelTag", SaveType::Int},
        {E::COIN, "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag", SaveType::Int},
        {E::VIBRATE, "Quellbarrow.qb?SpeceficSign=QuellbarrowVibrateTag", SaveType::Bool},
        {E::SOUND, "Quellbarrow.qb?SpeceficSign=QuellbarrowSoundTag", SaveType::Bool},
        {E::TUTORIAL, "Quellbarrow.qb?SpeceficSign=QuellbarrowTutorialTag", SaveType::Bool},
        {E::SHOP_OWNED, "BlastlineShopOwned", SaveType::Text},
        {E::SHOP_PLAYER, "BlastlineShopPlayer", SaveType::Text},
        {E::SHOP_BOMB, "BlastlineShopBomb", SaveType::Text},
    };
    ASSERT_EQ(std::size(stored), E::ALL.size());
    for (const Stored& s : stored) {
        EXPECT_EQ(game::SaveKey(s.entry), s.key) << s.entry.name;
        EXPECT_EQ(s.entry.type, s.type) << s.entry.name;
    }
    EXPECT_EQ(SaveController::Key(SaveController::CoinTag), game::SaveKey(E::COIN));
}

// A store written by an earlier build (every entry set: level 7, 4,321 coins, every switch
// stored true, the teal figure and the ember bomb worn, the frost bomb owned) reads the same.
TEST(SaveEntries, AStoreAnEarlierBuildWroteReadsTheSame) {
    TempDir data;
    std::filesystem::copy_file(std::filesystem::path(BLASTLINE_FIXTURE_DIR) / "game/stores/every_entry.db",
                               data.Path() / platform::SaveStore::FILE_NAME);
    game_test::RunOptions o;
    o.assets = game_test::RealAssets();
    o.dataDir = data.Path().string();
    GameRun run(o);
    for (const game::SaveEntry& e : game::SaveEntries::ALL)
        EXPECT_TRUE(Store(run).HasKey(game::SaveKey(e))) << e.name;
    const SaveController& save = *SaveController::Instance();
    EXPECT_EQ(save.Level(), 7);
    EXPECT_EQ(save.Coin(), 4321);
    EXPECT_TRUE(save.VibrateEnable());
    EXPECT_TRUE(save.SoundEnable());
    EXPECT_TRUE(save.Tutorial());
    const game::ShopState shop = game::ShopState::Read(&Store(run), game::ShopCatalog::Shared());
    EXPECT_EQ(shop.player, "crimson");
    EXPECT_EQ(shop.bomb, "ember");
    EXPECT_EQ(shop.OwnedText(), "bomb:ember,bomb:frost,player:crimson");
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
