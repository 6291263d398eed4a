#pragma once
// SaveController: the front end of the save store. Everything the game keeps
// between runs is five entries, each under "Quellbarrow.qb?SpeceficSign=" + tag
// (the tags and types are declared once, in game/core/save_keys.h):
//
//   Level          int   build index of the level to resume (written 0 at creation when missing)
//   Coin           int   coin total (written 0 at creation when missing or unreadable)
//   VibrateEnable  bool  true turns haptics OFF; missing reads false (haptics on)
//   SoundEnable    bool  true MUTES the game; missing reads false (sound on)
//   Tutorial       bool  true once a tutorial prompt has been shown
//
// Reads never fail: a missing entry, or one that does not read as the asked type,
// yields the type's default (-1, -1.0, false, nothing). Writes go to the store at
// once. Made by Gamemanager from its template in the first level scene and kept
// for the whole run; a later copy destroys itself.

#include <map>
#include <optional>
#include <string>

#include "game/core/instance_slot.h"
#include "game/core/save_keys.h"
#include "platform/scene/fields.h"

namespace platform {
class SaveStore;
}

namespace game {

class SaveController : public platform::Component {
public:
    static inline const std::string SaveFileName{SaveEntries::SAVE_FILE_NAME};
    static inline const std::string SpeceficSign{SaveEntries::SPECEFIC_SIGN};
    static inline const std::string LevelTag{SaveEntries::LEVEL.tag};
    static inline const std::string CoinTag{SaveEntries::COIN.tag};
    static inline const std::string VibrateTag{SaveEntries::VIBRATE.tag};
    static inline const std::string SoundTag{SaveEntries::SOUND.tag};
    static inline const std::string TutorialTag{SaveEntries::TUTORIAL.tag};

    static SaveController* Instance() { return instance_.Get(); }

    // The full key of a tag: SaveFileName + SpeceficSign + tag.
    // Built once per tag and kept: the coins are saved at every kill.
    static const std::string& Key(const std::string& tag);

    void OnCreate() override;

    // --- Typed reads with fixed defaults.
    int getInt(const std::string& tag) const;      // -1 when missing or unreadable
    float getFloat(const std::string& tag) const;  // -1.0
    bool getBool(const std::string& tag) const;    // false
    std::optional<std::string> getString(const std::string& tag) const;
    std::optional<std::map<int, bool>> getDicIntBool(const std::string& tag) const;

    // --- Typed writes: the value first, the tag second.
    void setInt(int value, const std::string& tag);
    void setFloat(float value, const std::string& tag);
    void setBool(bool value, const std::string& tag);
    void setString(const std::string& value, const std::string& tag);
    void setDicIntBool(const std::map<int, bool>& value, const std::string& tag);

    // --- The five entries.
    int Level() const { return getInt(LevelTag); }
    void SetLevel(int value) { setInt(value, LevelTag); }
    int Coin() const { return getInt(CoinTag); }
    void SetCoin(int value) { setInt(value, CoinTag); }
    bool VibrateEnable() const { return getBool(VibrateTag); }
    void SetVibrateEnable(bool value) { setBool(value, VibrateTag); }
    bool SoundEnable() const { return getBool(SoundTag); }
    void SetSoundEnable(bool value) { setBool(value, SoundTag); }
    bool Tutorial() const { return getBool(TutorialTag); }
    void SetTutorial(bool value) { setBool(value, TutorialTag); }

private:
    platform::SaveStore* Store() const;
    static inline KeptInstance<SaveController> instance_;
};

}  // namespace game
