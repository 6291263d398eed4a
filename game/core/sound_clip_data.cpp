/*
 * Turns a JSON asset into a list of shared audio clips, reporting a malformed shape together with
 * the place in the document where it was found.
 */
#include "game/core/sound_clip_data.h"

#include <nlohmann/json.hpp>

namespace game {

std::shared_ptr<const SoundClipData> SoundClipData::LoadAsset(const platform::AssetSource& src) {
    const platform::Json j = src.ReadJson();
    if (!j.is_object()) src.Fail("", "expected {\"audios\": [clip paths]}");
    platform::RequireKnownKeys(j, {"audios"}, src.path, "");
    if (!j.contains("audios") || !j["audios"].is_array()) src.Fail("/audios", "expected a list of clip paths");
    auto data = std::make_shared<SoundClipData>();
    data->assetPath = src.path;
    const platform::Json& list = j["audios"];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string ptr = "/audios/" + std::to_string(i);
        if (list[i].is_null()) {
            // The empty slot is kept because position is the sound id: in [a, null, b], dropping
            // the null would move b from id 2 to 1.
            data->audios.push_back(nullptr);
        } else if (list[i].is_string()) {
            data->audios.push_back(platform::Assets::Get<platform::AudioClip>(list[i].get<std::string>(), src.path, ptr));
        } else {
            src.Fail(ptr, "expected a clip path or null");
        }
    }
    return data;
}

}  // namespace game
