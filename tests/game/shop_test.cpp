// The shop of looks on the game's own first level: buying, refusing, selecting,
// the look on the figure and the bombs, and what a relaunch keeps.

#include <gtest/gtest.h>

#include "game/characters/player_controller.h"
#include "game/core/object_pool_manager.h"
#include "game/core/pool_ids.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/shop/shop.h"
#include <array>
#include <cmath>
#include <stdexcept>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/render/material.h"
#include "platform/scene/assets.h"
#include "platform/render/renderer.h"
#include "platform/services/save_store.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::GameRun;

namespace {

constexpr int TEAL = 1;      // slot of the second player look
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
        const ShopItem& teal = Item(ShopItem::Kind::Player, TEAL);
        const ShopItem& gold = Item(ShopItem::Kind::Player, GOLD);
        UiController::Instance()->ChangeCoin(teal.price + 10);
        run.TheShop().OnShopBtnClick();
        EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Shop);

        // Too few coins: a clear word and no change.
        run.TheShop().OnItemClick(GOLD);
        EXPECT_EQ(run.TheShop().messageText->Text(), "NOT ENOUGH COINS");
        EXPECT_EQ(UiController::Instance()->coin, teal.price + 10);
        EXPECT_FALSE(run.TheShop().State().Owns(gold, ShopCatalog::Shared()));

        // Enough: the coins go down, the look is owned, worn at once.
        run.TheShop().OnItemClick(TEAL);
        EXPECT_EQ(UiController::Instance()->coin, 10);
        EXPECT_EQ(SaveController::Instance()->Coin(), 10);
        EXPECT_TRUE(run.TheShop().State().Owns(teal, ShopCatalog::Shared()));
        EXPECT_EQ(run.TheShop().State().player, teal.id);
        EXPECT_EQ(run.PlayerColor(), teal.color);
        EXPECT_EQ(run.TheShop().messageText->Text(), "");

        // Selecting the owned default again costs nothing.
        run.TheShop().OnItemClick(0);
        EXPECT_EQ(run.TheShop().State().player, Item(ShopItem::Kind::Player, 0).id);
        EXPECT_EQ(UiController::Instance()->coin, 10);
        run.TheShop().OnItemClick(TEAL);
        run.TheShop().OnBackBtnClick();
        EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Menu);
    }
    // A relaunch: owned and worn as left, on the figure from the first frame of play.
    ShopRun again(data.Path().string());
    EXPECT_TRUE(again.TheShop().State().Owns(Item(ShopItem::Kind::Player, TEAL), ShopCatalog::Shared()));
    EXPECT_EQ(again.TheShop().State().player, Item(ShopItem::Kind::Player, TEAL).id);
    EXPECT_EQ(again.PlayerColor(), Item(ShopItem::Kind::Player, TEAL).color);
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

namespace {

// A colour of the game's data: "#rrggbb" or [r, g, b(, a)].
platform::Color DataColor(const nlohmann::json& j) {
    if (j.is_string()) {
        const unsigned v = std::stoul(j.get<std::string>().substr(1), nullptr, 16);
        return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
    }
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), 1};
}
nlohmann::json AssetJson(const std::string& path) {
    std::ifstream in(game_test::RealAssets() / path);
    return nlohmann::json::parse(in);
}
// What a component of a template's first object sets for a field.
nlohmann::json TemplateField(const std::string& path, const std::string& type, const std::string& field) {
    const nlohmann::json object = AssetJson(path);
    for (const auto& c : object.at("components"))
        if (c.at("type") == type && c.contains(field)) return c.at(field);
    throw std::runtime_error(path + " sets no " + type + "." + field);
}
// The colour a rig's figure is drawn in: its first material, wherever the rig keeps it.
const nlohmann::json* FirstMaterial(const nlohmann::json& j) {
    if (j.is_object() && j.contains("materials")) return &j.at("materials").at(0);
    if (j.is_structured())
        for (const auto& v : j)
            if (const nlohmann::json* m = FirstMaterial(v)) return m;
    return nullptr;
}
platform::Color RigColor(const std::string& path) {
    const nlohmann::json rig = AssetJson(path);
    const nlohmann::json* m = FirstMaterial(rig);
    if (!m) throw std::runtime_error(path + " draws no figure");
    return DataColor(m->at("color"));
}
// A look in full light with its glow added, as the lit program adds them (in squared light).
platform::Color Worn(const ShopItem& look) {
    auto mix = [](float c, float e) { return std::min(1.0f, std::sqrt(c * c + e * e)); };
    return {mix(look.color.r, look.emission.r), mix(look.color.g, look.emission.g), mix(look.color.b, look.emission.b), 1};
}
// How far apart two colours look (CIE 1976 distance in L*a*b*; 2.3 is just noticeable).
double DeltaE(const platform::Color& a, const platform::Color& b) {
    auto lab = [](const platform::Color& c) {
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double r = lin(c.r), g = lin(c.g), bl = lin(c.b);
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * bl,
                     z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}
constexpr double APART = 25;  // plainly another colour, at a glance in a crowd

}  // namespace

// The crowd and the boss are red and purple, and their dead grey: a look a player buys never
// dresses the runner like them, and the fallen runner is told from the fallen crowd.
TEST(ShopCatalog, NoLookIsWornInTheCrowdsColoursNorTheDeadOnes) {
    ShopRun run(game_test::TempDir().Path().string());  // the game's own assets, loaded
    const platform::Color crowd = RigColor("rigs/enemy.json");
    const std::pair<const char*, platform::Color> others[] = {
        {"the crowd", crowd},
        {"the boss", RigColor("rigs/boss.json")},
        {"a dead runner", DataColor(TemplateField("templates/characters/enemy_runner.json", "EnemyController", "deadColor"))},
        {"a dead brute", DataColor(TemplateField("templates/characters/enemy_brute.json", "EnemyController", "deadColor"))},
        {"the dead player", PlayerController::Instance()->deadColor}};
    for (const ShopItem& look : ShopCatalog::Shared().player)
        for (const auto& [who, colour] : others)
            EXPECT_GE(DeltaE(Worn(look), colour), APART) << look.name << " looks like " << who;
    for (const ShopItem& bomb : ShopCatalog::Shared().bombs)
        EXPECT_GE(DeltaE(Worn(bomb), crowd), APART) << "the " << bomb.name << " bomb looks like the crowd";
    for (int i : {2, 3})
        EXPECT_GE(DeltaE(others[4].second, others[i].second), APART) << "the dead player looks like " << others[i].first;
}

// Each swatch is the look as worn: a lit ball with the look's colour, glow and shine.
TEST(Shop, EverySwatchShowsItsLookAsWorn) {
    ShopRun run(game_test::TempDir().Path().string());
    run.TheShop().OnShopBtnClick();
    run.Frames(1);
    const ShopCatalog& catalog = ShopCatalog::Shared();
    for (int i = 0; i < ShopCatalog::PLAYER_SLOTS + ShopCatalog::BOMB_SLOTS; ++i) {
        const bool player = i < ShopCatalog::PLAYER_SLOTS;
        const auto& list = player ? catalog.player : catalog.bombs;
        const size_t at = static_cast<size_t>(player ? i : i - ShopCatalog::PLAYER_SLOTS);
        if (at >= list.size()) continue;
        const ShopItem& look = list[at];
        auto* swatch = run.Named("ShopPanel")->Find("Items/Slot" + std::to_string(i) + "/Swatch")->GetComponent<platform::UiImage>();
        ASSERT_NE(swatch, nullptr) << look.name;
        EXPECT_TRUE(swatch->ball) << look.name;
        EXPECT_EQ(swatch->color, look.color) << look.name;
        EXPECT_EQ(swatch->emission, look.emission) << look.name;
        EXPECT_EQ(swatch->shininess, look.shininess) << look.name;
    }
}
