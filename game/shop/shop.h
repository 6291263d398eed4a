#pragma once
// Shop: the shop of looks, opened from the start menu. It lists the catalog's
// player and bomb looks (ShopCatalog) on the slots of its panel; a tap on a look
// buys it (the coins go down, a sound and a haptic tick), selects an owned one, or
// says "NOT ENOUGH COINS" and changes nothing. The selected looks are put on the
// player's figure and on the pooled bombs and their bursts when a level starts and
// at once when chosen.
//
// Stored beside the game's other entries (ShopState; keys in game/core/save_keys.h):
//   ShopOwned    text  owned looks, "player:crimson,bomb:ember" (defaults implied)
//   ShopPlayer   text  id of the selected player look
//   ShopBomb     text  id of the selected bomb look
// A purchase writes the coins and the owned list in one transaction. Unknown ids
// and values of another type read as the defaults.
//
// On the canvas; its panel's slots are "Items/Slot0".. in catalog order (the
// player's looks, then the bombs'), each with "Swatch", "Name" and "Price".

#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>

#include "game/core/instance_slot.h"
#include "game/core/save_keys.h"
#include "game/shop/shop_catalog.h"
#include "platform/scene/fields.h"
#include "platform/ui/ui_graphic.h"

namespace platform {
class SaveStore;
class World;
}  // namespace platform

namespace game {

// What the player owns and wears, as stored.
struct ShopState {
    static inline const std::string OWNED_KEY = SaveKey(SaveEntries::SHOP_OWNED);
    static inline const std::string PLAYER_KEY = SaveKey(SaveEntries::SHOP_PLAYER);
    static inline const std::string BOMB_KEY = SaveKey(SaveEntries::SHOP_BOMB);

    std::set<std::string> owned;  // "player:id" / "bomb:id"; the defaults are always owned
    std::string player;           // selected ids
    std::string bomb;

    static std::string Key(ShopItem::Kind kind, const std::string& id);
    bool Owns(const ShopItem& item, const ShopCatalog& catalog) const;
    // The stored state, every unknown or unreadable part replaced by the defaults.
    static ShopState Read(const platform::SaveStore* store, const ShopCatalog& catalog);
    std::string OwnedText() const;
};

class Shop : public platform::Component {
public:
    // --- Scene values
    platform::Ref<platform::SceneObject> shopPanel;
    platform::Ref<platform::SceneObject> menuPanel;
    platform::Ref<platform::UiText> messageText;
    std::string notEnoughText = "NOT ENOUGH COINS";
    std::string ownedText = "OWNED";
    std::string selectedText = "WEARING";
    platform::Color selectedColor{1.0f, 0.54f, 0.12f, 1};  // a selected slot's plate
    platform::Color slotColor{0.06f, 0.08f, 0.16f, 0.8f};

    static Shop* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<Shop>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    void OnShopBtnClick();  // from the menu
    void OnBackBtnClick();  // back to the menu
    // A tap on slot `index` (catalog order): buy, select, or refuse.
    void OnItemClick(int index);

    const ShopState& State() const { return state_; }
    // Puts the selected looks on the player's figure and the pooled bombs.
    void ApplyLooks();

private:
    const ShopItem* ItemAt(int index) const;
    void Refresh();
    void Select(const ShopItem& item);
    void SaveSelection();
    void Say(const std::string& text);
    platform::SaveStore* Store() const;

    static inline SceneInstance<Shop> instance_;
    ShopState state_;
    int bombCopiesLooked_ = -1;  // pool copies that wear the bomb look (the pool may grow)
};

// Adds "shop": {"owned": [...], "player": id, "bomb": id} to a report, when the assets have a shop.
void AddShopToReport(platform::World& world, nlohmann::json& report);

}  // namespace game
