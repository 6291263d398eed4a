#pragma once
// SoundClipData: the game's table of sound clips, a data asset (assets/data/):
//
//   { "audios": { "win_bonus": "sounds/win_bonus.json", "death": "sounds/death.json", ... } }
//
// Each entry names a sound of SOUND_NAMES and gives its clip recipe (rendered once by
// the synthesiser); the sound's id is its place in SOUND_NAMES, so the file's order
// means nothing. A name the game does not play is an error; a sound the table leaves
// out has no clip (--check-build wants every one in the game's table).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/core/named_table.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/assets.h"

namespace game {

// The sounds the game plays, by name, in id order (AudioManager::SOUND_*).
inline constexpr std::array<const char*, 13> SOUND_NAMES{
    "win_bonus",     // the win of a bonus level
    "win",           // the win of a normal level
    "death",         // the player's death
    "throw",         // the player's throw, on the player's own source
    "run",           // the player's running loop
    "coin",          // a purchase in the shop
    "splash_1",      // water swallowing a body: one of the two splashes at random
    "splash_2",
    "explosion",     // a burst
    "cannon_shot",   // the cannon's shot
    "gate",          // a bomb through a good gate
    "gate_swallow",  // a bad gate swallowing one
    "charge",        // the tone of a charging throw (a loop; game/core/charge_tone.h)
};

class SoundClipData {
public:
    std::string assetPath;
    std::vector<std::shared_ptr<const platform::AudioClip>> audios;  // by sound id; null where the table has none

    static std::shared_ptr<const SoundClipData> LoadAsset(const platform::AssetSource& src);
};

}  // namespace game
