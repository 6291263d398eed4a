#pragma once
// SoundClipData: the game's table of sound clips, a data asset (assets/data/):
//
//   { "audios": ["sounds/win_bonus.json", "sounds/win.json", ...] }
//
// Each entry is a clip recipe path (rendered once by the synthesiser); the
// index is the sound id. An entry may be null for an id no one plays.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/assets.h"

namespace game {

class SoundClipData {
public:
    std::string assetPath;
    std::vector<std::shared_ptr<const platform::AudioClip>> audios;

    static std::shared_ptr<const SoundClipData> LoadAsset(const platform::AssetSource& src);
};

}  // namespace game
