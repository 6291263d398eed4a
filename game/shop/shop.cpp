/*
 * Sells and applies looks for the player's figure and for the bombs. At start the saved ownership
 * and selection are read into one state, checked against the shared catalog, and from then on the
 * slots are drawn and the materials coloured from that state. A tap on a slot either wears an
 * owned look or buys it; both paths change the state first, then store it, redraw the slots and
 * recolour the scene. Opening and closing the panel also moves the interface between its menu and
 * shop status.
 */
#include "game/shop/shop.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/characters/player_controller.h"
#include "game/core/audio_manager.h"
#include "game/core/game_events.h"
#include "game/core/object_pool_manager.h"
#include "game/core/pool_ids.h"
#include "game/core/vibration_manager.h"
#include "game/presentation/ui_controller.h"
#include "platform/render/material.h"
#include "platform/render/particle_burst.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/services/save_store.h"
#include "platform/ui/ui_graphic.h"

namespace game {

using platform::SceneObject;
using Kind = ShopItem::Kind;

namespace {

// No store, no such key and a failed read all give the same empty text, so callers need no error
// path of their own.
std::string ReadText(const platform::SaveStore* store, const std::string& key) {
    if (!store) return {};
    try {
        return store->HasKey(key) ? store->GetString(key) : std::string();
    } catch (const std::exception&) {
        return {};  // another type, or unreadable: the default
    }
}

void Wear(platform::Material& m, const ShopItem& item) {
    m.color = item.color;
    m.emission = item.emission;
    m.shininess = item.shininess;
}

// A swatch is a ball lit as the figure is: the look's colour, glow and shine, as worn.
void ShowAsWorn(platform::UiImage& swatch, const ShopItem& item) {
    swatch.SetColor(item.color);
    swatch.ball = true;
    swatch.emission = item.emission;
    swatch.shininess = item.shininess;
}

}  // namespace

// ---------------------------------------------------------------- state

std::string ShopState::Key(Kind kind, const std::string& id) {
    return (kind == Kind::Player ? "player:" : "bomb:") + id;
}

// The first look of each kind is owned without an entry in `owned`, so moving another look to the
// front of the catalog changes which one is free.
bool ShopState::Owns(const ShopItem& item, const ShopCatalog& catalog) const {
    const auto& list = catalog.Of(item.kind);
    if (!list.empty() && list.front().id == item.id) return true;  // the default
    return owned.count(Key(item.kind, item.id)) > 0;
}

// Ownership has to be parsed before the selections, because a saved selection counts only if the
// look is owned. For example, "player:a,hat:b,c" with look a in the catalog leaves just
// "player:a": "hat" is no kind and "c" has no colon.
ShopState ShopState::Read(const platform::SaveStore* store, const ShopCatalog& catalog) {
    ShopState s;
    std::stringstream list(ReadText(store, OWNED_KEY));
    for (std::string entry; std::getline(list, entry, ',');) {
        // The split is at the first colon, so an id may contain a colon, but never a comma, which
        // ends the entry.
        const auto colon = entry.find(':');
        if (colon == std::string::npos) continue;
        const std::string kind = entry.substr(0, colon);
        const std::string id = entry.substr(colon + 1);
        const Kind k = kind == "player" ? Kind::Player : Kind::Bomb;
        // Every kind other than "player" has become Bomb by now, so the text itself must be tested
        // again or "hat:x" could pass as a bomb. Ids the catalog no longer has are dropped here,
        // and the next SaveSelection stores the list without them.
        if ((kind == "player" || kind == "bomb") && catalog.Find(k, id)) s.owned.insert(Key(k, id));
    }
    // A selection that is unknown or not owned falls back to the first look of its kind, or to an
    // empty id when the catalog has none of that kind.
    auto selected = [&](const std::string& key, Kind kind) {
        const std::string id = ReadText(store, key);
        const ShopItem* item = catalog.Find(kind, id);
        if (item && s.Owns(*item, catalog)) return id;
        const auto& all = catalog.Of(kind);
        return all.empty() ? std::string() : all.front().id;
    };
    s.player = selected(PLAYER_KEY, Kind::Player);
    s.bomb = selected(BOMB_KEY, Kind::Bomb);
    return s;
}

// Writes the comma-separated form that Read parses; no comma follows the last entry.
std::string ShopState::OwnedText() const {
    std::string out;
    for (const std::string& k : owned) out += (out.empty() ? "" : ",") + k;
    return out;
}

// ---------------------------------------------------------------- the component

void Shop::Describe(platform::FieldTable<Shop>& t) {
    t.Field("shopPanel", &Shop::shopPanel)
        .Field("menuPanel", &Shop::menuPanel)
        .Field("messageText", &Shop::messageText)
        .Field("notEnoughText", &Shop::notEnoughText)
        .Field("ownedText", &Shop::ownedText)
        .Field("selectedText", &Shop::selectedText)
        .Field("selectedColor", &Shop::selectedColor)
        .Field("slotColor", &Shop::slotColor)
        .Method("OnShopBtnClick", &Shop::OnShopBtnClick)
        .Method("OnBackBtnClick", &Shop::OnBackBtnClick)
        .Method("OnItemClick", &Shop::OnItemClick);
}
BLASTLINE_COMPONENT(Shop);

BLASTLINE_HEARS(Reporting, Shop, [](const Reporting& e) { AddShopToReport(e.world, e.report); });

void Shop::OnCreate() { instance_.Set(*this); }

platform::SaveStore* Shop::Store() const { return GetWorld().Service<platform::SaveStore>(); }

void Shop::OnStart() {
    // The state must be read first: the two calls below take the worn looks from it.
    state_ = ShopState::Read(Store(), ShopCatalog::Shared());
    Refresh();
    ApplyLooks();
}

// The bomb pool is built before the first frame and may grow later: new copies get the look too.
void Shop::OnFrame() {
    const ObjectPoolManager* pools = ObjectPoolManager::Instance();
    if (pools && pools->PoolsBuilt() && pools->PoolSize(PoolId::EXPLOSIVE) != bombCopiesLooked_) ApplyLooks();
}

// Slots are numbered through both kinds: bombs start at PLAYER_SLOTS however few player looks
// exist. With 6 player slots and 4 player looks, index 5 becomes -1 and gives null, while index 7
// becomes 1, the second bomb.
const ShopItem* Shop::ItemAt(int index) const {
    const ShopCatalog& c = ShopCatalog::Shared();
    if (index < 0) return nullptr;
    if (index < static_cast<int>(c.player.size())) return &c.player[static_cast<size_t>(index)];
    index -= ShopCatalog::PLAYER_SLOTS;
    if (index >= 0 && index < static_cast<int>(c.bombs.size())) return &c.bombs[static_cast<size_t>(index)];
    return nullptr;
}

void Shop::OnShopBtnClick() {
    if (UiController* ui = UiController::Instance()) {
        // Opens from the menu status only, so a click during play leaves the status and the panels
        // alone.
        if (ui->gameStatus != GameStatus::Menu) return;
        ui->ChangeGamestatus(GameStatus::Shop);
    }
    if (SceneObject* m = menuPanel.Get()) m->SetActive(false);
    if (SceneObject* p = shopPanel.Get()) p->SetActive(true);
    Say("");
    Refresh();
}

void Shop::OnBackBtnClick() {
    if (UiController* ui = UiController::Instance()) ui->ChangeGamestatus(GameStatus::Menu);
    if (SceneObject* p = shopPanel.Get()) p->SetActive(false);
    if (SceneObject* m = menuPanel.Get()) m->SetActive(true);
}

void Shop::OnItemClick(int index) {
    const ShopItem* item = ItemAt(index);
    if (!item) return;
    const ShopCatalog& catalog = ShopCatalog::Shared();
    if (state_.Owns(*item, catalog)) {
        Select(*item);
        Say("");
        return;
    }
    UiController* ui = UiController::Instance();
    // A total equal to the price is enough: 100 coins buy a look at 100, 99 do not. Without a
    // UiController there are no coins to take, so the purchase is refused.
    if (!ui || ui->coin < item->price) {
        Say(notEnoughText);
        return;
    }
    // The coins and the item land together, or neither does.
    state_.owned.insert(ShopState::Key(item->kind, item->id));
    (item->kind == Kind::Player ? state_.player : state_.bomb) = item->id;
    // The state already holds the new look here, since SaveSelection writes whatever the state
    // contains. Without a store the payment still runs, and the purchase lasts as long as this
    // component.
    auto pay = [&] {
        ui->ChangeCoin(-item->price);
        SaveSelection();
    };
    if (platform::SaveStore* store = Store()) store->Atomically(pay);
    else pay();
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(AudioManager::SOUND_COIN);
    if (VibrationManager* haptics = VibrationManager::Instance()) haptics->DoVibrate(VibrationManager::HAPTIC_BUTTON);
    Say("");
    Refresh();
    ApplyLooks();
}

// Does not check ownership; the caller must have done so.
void Shop::Select(const ShopItem& item) {
    (item.kind == Kind::Player ? state_.player : state_.bomb) = item.id;
    SaveSelection();
    Refresh();
    ApplyLooks();
}

// The owned list and both selections are written as one unit, because Read tests each selection
// against that list.
void Shop::SaveSelection() {
    platform::SaveStore* store = Store();
    if (!store) return;
    store->Atomically([&] {
        store->SetString(ShopState::OWNED_KEY, state_.OwnedText());
        store->SetString(ShopState::PLAYER_KEY, state_.player);
        store->SetString(ShopState::BOMB_KEY, state_.bomb);
    });
}

void Shop::Say(const std::string& text) {
    if (platform::UiText* t = messageText.Get()) t->SetText(text);
}

// Each slot shows its look's name, the look as worn and its price (or that it is owned or worn).
void Shop::Refresh() {
    SceneObject* panel = shopPanel.Get();
    if (!panel) return;
    const ShopCatalog& catalog = ShopCatalog::Shared();
    for (int i = 0; i < ShopCatalog::PLAYER_SLOTS + ShopCatalog::BOMB_SLOTS; ++i) {
        SceneObject* slot = panel->Find("Items/Slot" + std::to_string(i));
        if (!slot) continue;
        const ShopItem* item = ItemAt(i);
        // Slots beyond the catalog's looks are hidden, and shown again if a look fills them.
        slot->SetActive(item != nullptr);
        if (!item) continue;
        const bool worn = (item->kind == Kind::Player ? state_.player : state_.bomb) == item->id;
        if (auto* plate = slot->GetComponent<platform::UiImage>()) plate->SetColor(worn ? selectedColor : slotColor);
        if (SceneObject* s = slot->Find("Swatch"))
            if (auto* img = s->GetComponent<platform::UiImage>()) ShowAsWorn(*img, *item);
        if (SceneObject* n = slot->Find("Name"))
            if (auto* t = n->GetComponent<platform::UiText>()) t->SetText(item->name);
        // Worn wins over owned, and owned over the price: a look priced 250 shows "250" only until
        // it is bought.
        if (SceneObject* p = slot->Find("Price"))
            if (auto* t = p->GetComponent<platform::UiText>())
                t->SetText(worn ? selectedText : state_.Owns(*item, catalog) ? ownedText : std::to_string(item->price));
    }
}

void Shop::ApplyLooks() {
    const ShopCatalog& catalog = ShopCatalog::Shared();
    if (const ShopItem* look = catalog.Find(Kind::Player, state_.player)) {
        if (PlayerController* player = PlayerController::Instance()) {
            if (platform::Renderer* r = player->renderer.Get()) {
                if (auto m = r->Material()) Wear(*m, *look);
            }
        }
    }
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    const ShopItem* bomb = catalog.Find(Kind::Bomb, state_.bomb);
    // Returning here leaves bombCopiesLooked_ untouched, so OnFrame calls again once the pools are
    // built. Past this point the size is recorded, which stops those calls until the pool's size
    // changes.
    if (!pools || !pools->PoolsBuilt() || !bomb) return;
    bombCopiesLooked_ = pools->PoolSize(PoolId::EXPLOSIVE);
    for (int i = 0; i < bombCopiesLooked_; ++i) {
        SceneObject* copy = pools->Copy(PoolId::EXPLOSIVE, i);
        auto* r = copy ? copy->GetComponent<platform::Renderer>() : nullptr;
        if (auto m = r ? r->Material() : nullptr) Wear(*m, *bomb);
    }
    if (bomb->burst.empty()) return;
    for (int i = 0; i < pools->PoolSize(PoolId::EXPLOSION); ++i) {
        SceneObject* copy = pools->Copy(PoolId::EXPLOSION, i);
        if (auto* p = copy ? copy->GetComponent<platform::ParticleBurst>() : nullptr) p->colors = bomb->burst;
    }
}

// ---------------------------------------------------------------- report

void AddShopToReport(platform::World& world, nlohmann::json& report) {
    // Reads the store afresh instead of asking the component, so the report shows what is saved.
    // The free first looks are added by hand because the owned set need not list them.
    const ShopCatalog& catalog = ShopCatalog::Shared();
    if (catalog.player.empty()) return;
    const ShopState s = ShopState::Read(world.Service<platform::SaveStore>(), catalog);
    nlohmann::json owned = nlohmann::json::array();
    owned.push_back(ShopState::Key(Kind::Player, catalog.player.front().id));
    if (!catalog.bombs.empty()) owned.push_back(ShopState::Key(Kind::Bomb, catalog.bombs.front().id));
    for (const std::string& k : s.owned) owned.push_back(k);
    report["shop"] = {{"owned", owned}, {"player", s.player}, {"bomb", s.bomb}};
}

}  // namespace game
