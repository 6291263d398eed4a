#pragma once
// Every entry the game keeps in the save store, declared once: what the game calls
// it, the key it is stored under and the type of its value. The keys and types are
// the stored format, read by every later build from a save any earlier one wrote:
// an entry may be renamed here, its key and its type never change.
//
// SaveController's five are stored under "Quellbarrow.qb?SpeceficSign=" + tag; the
// shop's three (which came later) under their tags alone. SaveController, the shop,
// the save fuzzer and the tests all read the keys from this table.

#include <array>
#include <string>
#include <string_view>

namespace game {

enum class SaveType { Int, Bool, Text };

struct SaveEntry {
    std::string_view name;  // what the game calls the entry
    std::string_view tag;   // the key's own part
    bool signedKey;         // stored under SAVE_FILE_NAME + SPECEFIC_SIGN + tag, else under the tag alone
    SaveType type;
};

namespace SaveEntries {

inline constexpr std::string_view SAVE_FILE_NAME = "Quellbarrow.qb";
inline constexpr std::string_view SPECEFIC_SIGN = "?SpeceficSign=";

inline constexpr SaveEntry LEVEL{"Level", "QuellbarrowLevelTag", true, SaveType::Int};        // build index to resume
inline constexpr SaveEntry COIN{"Coin", "QuellbarrowCoinTag", true, SaveType::Int};           // coin total
inline constexpr SaveEntry VIBRATE{"VibrateEnable", "QuellbarrowVibrateTag", true, SaveType::Bool};  // true: haptics OFF
inline constexpr SaveEntry SOUND{"SoundEnable", "QuellbarrowSoundTag", true, SaveType::Bool};        // true: muted
inline constexpr SaveEntry TUTORIAL{"Tutorial", "QuellbarrowTutorialTag", true, SaveType::Bool};     // a prompt was shown
inline constexpr SaveEntry SHOP_OWNED{"ShopOwned", "BlastlineShopOwned", false, SaveType::Text};    // "player:crimson,bomb:ember"
inline constexpr SaveEntry SHOP_PLAYER{"ShopPlayer", "BlastlineShopPlayer", false, SaveType::Text};  // worn figure look
inline constexpr SaveEntry SHOP_BOMB{"ShopBomb", "BlastlineShopBomb", false, SaveType::Text};        // worn bomb look

inline constexpr std::array ALL{LEVEL, COIN, VIBRATE, SOUND, TUTORIAL, SHOP_OWNED, SHOP_PLAYER, SHOP_BOMB};

// Two entries under one key would overwrite each other's values.
consteval bool EachNameAndKeyOnce() {
    for (size_t i = 0; i < ALL.size(); ++i)
        for (size_t j = i + 1; j < ALL.size(); ++j)
            if (ALL[i].name == ALL[j].name || (ALL[i].tag == ALL[j].tag && ALL[i].signedKey == ALL[j].signedKey))
                return false;
    return true;
}
static_assert(EachNameAndKeyOnce(), "every save entry has a name and a key of its own");

}  // namespace SaveEntries

// The key an entry is stored under.
inline std::string SaveKey(const SaveEntry& e) {
    std::string key;
    if (e.signedKey) key.append(SaveEntries::SAVE_FILE_NAME).append(SaveEntries::SPECEFIC_SIGN);
    return key.append(e.tag);
}

}  // namespace game
