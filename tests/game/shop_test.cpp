// The shop of looks on the game's own first level: buying, refusing, selecting,
// the look on the figure and the bombs, and what a relaunch keeps.

#include <gtest/gtest.h>

#include "game/characters/player_controller.h"
#include "game/core/object_pool_manager.h"
#include "game/core/pool_ids.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/shop/shop.h"
#include <fstream>

#include "platform/render/material.h"
#include "platform/scene/assets.h"
#include "platform/render/renderer.h"
#include "platform/services/save_store.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::GameRun;

namespace {

constexpr int CRIMSON = 1;   // slot of the second player look
constexpr int GOLD = 4;      // an expensive one
constexpr int EMBER = 6 + 1; // slot of the second bomb look

game_test::RunOptions FirstLevel(const std::string& dataDir) {
    game_test::RunOptions o;
    o.assets = game_test::RealAssets();
    o.level = 0;
    o.dataDir = dataDir;
    return o;
}

struct ShopRun : GameRun {
    explicit ShopRun(const std::string& dataDir) : GameRun(FirstLevel(dataDir)) { RealSeconds(1.0); }
    Shop& TheShop() { return *Shop::Instance(); }
    platform::Color PlayerColor() { return PlayerController::Instance()->renderer->SharedMaterial()->color; }
    platform::Color BombColor() {
        auto* bomb = ObjectPoolManager::Instance()->Copy(PoolId::EXPLOSIVE, 0);
        return bomb->GetComponent<platform::Renderer>()->SharedMaterial()->color;
    }
};

const ShopItem& Item(ShopItem::Kind kind, int i) { return ShopCatalog::Shared().Of(kind)[static_cast<size_t>(i)]; }

}  // namespace

TEST(Shop, BuysWhatIsPaidForRefusesWhatIsNotAndKeepsItAcrossALaunch) {
    game_test::TempDir data;
    {
        ShopRun run(data.Path().string());
        ASSERT_NE(Shop::Instance(), nullptr);
        const ShopItem& crimson = Item(ShopItem::Kind::Player, CRIMSON);
        const ShopItem& gold = Item(ShopItem::Kind::Player, GOLD);
        UiController::Instance()->ChangeCoin(crimson.price + 10);
        run.TheShop().OnShopBtnClick();
        EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Shop);

        // Too few coins: a clear word and no change.
        run.TheShop().OnItemClick(GOLD);
        EXPECT_EQ(run.TheShop().messageText->Text(), "NOT ENOUGH COINS");
        EXPECT_EQ(UiController::Instance()->coin, crimson.price + 10);
        EXPECT_FALSE(run.TheShop().State().Owns(gold, ShopCatalog::Shared()));

        // Enough: the coins go down, the look is owned, worn at once.
        run.TheShop().OnItemClick(CRIMSON);
        EXPECT_EQ(UiController::Instance()->coin, 10);
        EXPECT_EQ(SaveController::Instance()->Coin(), 10);
        EXPECT_TRUE(run.TheShop().State().Owns(crimson, ShopCatalog::Shared()));
        EXPECT_EQ(run.TheShop().State().player, crimson.id);
        EXPECT_EQ(run.PlayerColor(), crimson.color);
        EXPECT_EQ(run.TheShop().messageText->Text(), "");

        // Selecting the owned default again costs nothing.
        run.TheShop().OnItemClick(0);
        EXPECT_EQ(run.TheShop().State().player, Item(ShopItem::Kind::Player, 0).id);
        EXPECT_EQ(UiController::Instance()->coin, 10);
        run.TheShop().OnItemClick(CRIMSON);
        run.TheShop().OnBackBtnClick();
        EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Menu);
    }
    // A relaunch: owned and worn as left, on the figure from the first frame of play.
    ShopRun again(data.Path().string());
    EXPECT_TRUE(again.TheShop().State().Owns(Item(ShopItem::Kind::Player, CRIMSON), ShopCatalog::Shared()));
    EXPECT_EQ(again.TheShop().State().player, Item(ShopItem::Kind::Player, CRIMSON).id);
    EXPECT_EQ(again.PlayerColor(), Item(ShopItem::Kind::Player, CRIMSON).color);
    EXPECT_EQ(UiController::Instance()->coin, 10);
}

TEST(Shop, ABombLookIsWornByEveryPooledBomb) {
    game_test::TempDir data;
    ShopRun run(data.Path().string());
    const ShopItem& ember = Item(ShopItem::Kind::Bomb, 1);
    UiController::Instance()->ChangeCoin(ember.price);
    run.TheShop().OnItemClick(EMBER);
    EXPECT_EQ(run.TheShop().State().bomb, ember.id);
    EXPECT_EQ(run.BombColor(), ember.color);
    // Copies the pool adds later wear it too.
    ObjectPoolManager::Instance()->ResizePoolSize(PoolId::EXPLOSIVE);
    run.Frames(1);
    const int last = ObjectPoolManager::Instance()->PoolSize(PoolId::EXPLOSIVE) - 1;
    auto* copy = ObjectPoolManager::Instance()->Copy(PoolId::EXPLOSIVE, last);
    EXPECT_EQ(copy->GetComponent<platform::Renderer>()->SharedMaterial()->color, ember.color);
}

// Stored values the shop cannot use (another type, an unknown look, a look not owned) read as the defaults.
TEST(Shop, UnusableStoredValuesReadAsTheDefaults) {
    game_test::TempDir data;
    {
        platform::SaveStore store(data.Path());
        store.SetInt(ShopState::OWNED_KEY, 7);
        store.SetString(ShopState::PLAYER_KEY, "gold");  // not owned
        store.SetString(ShopState::BOMB_KEY, "no-such-bomb");
    }
    ShopRun run(data.Path().string());
    EXPECT_TRUE(run.TheShop().State().owned.empty());
    EXPECT_EQ(run.TheShop().State().player, Item(ShopItem::Kind::Player, 0).id);
    EXPECT_EQ(run.TheShop().State().bomb, Item(ShopItem::Kind::Bomb, 0).id);
    EXPECT_EQ(run.PlayerColor(), Item(ShopItem::Kind::Player, 0).color);
}

// The catalog names the file and the place of a bad value, as the build check prints it.
TEST(ShopCatalog, ABadValueIsNamedByFileAndPointer) {
    struct Case {
        const char* json;
        const char* problem;
    };
    const Case cases[] = {
        {R"({"player": [{"id": "a", "name": "A", "price": 0, "color": "#112233"}],
             "bombs": [{"id": "b", "name": "B", "price": 0, "color": "#112233"},
                       {"id": "c", "name": "C", "price": -5, "color": "#112233"}]})",
         "data/shop.json: /bombs/1/price: expected a whole number of coins from 0 to 1000000"},
        {R"({"player": [{"id": "a", "name": "A", "price": 10, "color": "#112233"}],
             "bombs": [{"id": "b", "name": "B", "price": 0, "color": "red"}]})",
         "data/shop.json: /player/0/price: the first look is the default, owned from the start: 0"},
        {R"({"player": [], "bombs": []})", "data/shop.json: /player: expected a list of at least one look"},
    };
    const auto root = platform::Assets::Root();
    for (const Case& c : cases) {
        game_test::TempDir dir;
        std::filesystem::create_directories(dir.Path() / "data");
        std::ofstream(dir.Path() / "data" / "shop.json") << c.json;
        platform::Assets::SetRoot(dir.Path());
        std::vector<std::string> problems;
        const ShopCatalog catalog = ShopCatalog::Load(problems);
        platform::Assets::SetRoot(root);
        ASSERT_FALSE(problems.empty()) << c.json;
        EXPECT_EQ(problems.front(), c.problem);
        EXPECT_TRUE(catalog.player.empty());
    }
    std::vector<std::string> problems;
    platform::Assets::SetRoot(game_test::RealAssets());
    const ShopCatalog real = ShopCatalog::Load(problems);
    platform::Assets::SetRoot(root);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_GE(real.player.size(), 6u);
    EXPECT_GE(real.bombs.size(), 4u);
}
