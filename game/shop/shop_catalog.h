#pragma once
// ShopCatalog: the looks the shop sells, read from assets/data/shop.json:
//
//   { "player": [ {"id": "classic", "name": "CLASSIC", "price": 0, "color": "#2f6fe0",
//                  "emission": [0, 0, 0], "shininess": 0.3}, ... ],
//     "bombs":  [ {"id": "classic", "name": "CLASSIC", "price": 0, "color": "#23252b",
//                  "burst": ["#ffd95a", "#ff8026", "#f24d1a"]}, ... ] }
//
// Looks are cosmetic: a player look sets the figure's colour, glow (emission) and
// shininess; a bomb look the bomb's colour and glow and the colours of its burst.
// The first look of each list is the default, owned from the start, price 0.
// Prices are whole coins. The shop shows at most PLAYER_SLOTS and BOMB_SLOTS looks.
// Load checks every value and names the file and the JSON pointer of a bad one.

#include <string>
#include <vector>

#include "platform/scene/math.h"

namespace game {

struct ShopItem {
    enum class Kind { Player, Bomb };
    Kind kind = Kind::Player;
    std::string id;
    std::string name;
    int price = 0;
    platform::Color color = platform::Color::White();
    platform::Color emission{0, 0, 0, 1};
    float shininess = 0.3f;
    std::vector<platform::Color> burst;  // bombs: the burst's colours (empty: the burst as it is)
};

struct ShopCatalog {
    static constexpr int PLAYER_SLOTS = 6;
    static constexpr int BOMB_SLOTS = 4;
    static constexpr const char* FILE = "data/shop.json";  // under the asset root

    std::vector<ShopItem> player;
    std::vector<ShopItem> bombs;

    const ShopItem* Find(ShopItem::Kind kind, const std::string& id) const;
    const std::vector<ShopItem>& Of(ShopItem::Kind kind) const { return kind == ShopItem::Kind::Player ? player : bombs; }

    // Reads the catalog of the current asset root. Problems ("data/shop.json: /bombs/2/price: ...")
    // go to `problems`; a catalog with problems is returned empty.
    static ShopCatalog Load(std::vector<std::string>& problems);
    // The catalog of the current asset root, read once; empty (and logged) when broken.
    static const ShopCatalog& Shared();
};

}  // namespace game
