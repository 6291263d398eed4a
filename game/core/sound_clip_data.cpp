/*
 * Turns a JSON table of sound names into clips indexed by sound id, passing a pointer to the
 * faulty entry along with each complaint.
 */
#include "game/core/sound_clip_data.h"

#include <nlohmann/json.hpp>

namespace game {

std::shared_ptr<const SoundClipData> SoundClipData::LoadAsset(const platform::AssetSource& src) {
    const platform::Json j = src.ReadJson();
    if (!j.is_object()) src.Fail("", "expected {\"audios\": {sound name: clip path}}");
    platform::RequireKnownKeys(j, {"audios"}, src.path, "");
    if (!j.contains("audios") || !j["audios"].is_object())
        src.Fail("/audios", "expected the sounds by name: {\"death\": \"sounds/death.json\", ...}");
    auto data = std::make_shared<SoundClipData>();
    data->assetPath = src.path;
    // Every id gets a slot before the loop: a table naming only "death" still gives 13 entries,
    // with the clip at index 2 and null elsewhere.
    data->audios.assign(SOUND_NAMES.size(), nullptr);
    for (const auto& [name, clip] : j["audios"].items()) {
        const std::string ptr = "/audios/" + name;
        size_t id = 0;
        while (id < SOUND_NAMES.size() && name != SOUND_NAMES[id]) ++id;
        // Fail must not return here, as id is now one past the end of audios.
        if (id == SOUND_NAMES.size()) src.Fail(ptr, "the game plays no sound named \"" + name + "\"");
        if (!clip.is_string()) src.Fail(ptr, "expected a clip path");
        data->audios[id] = platform::Assets::Get<platform::AudioClip>(clip.get<std::string>(), src.path, ptr);
    }
    return data;
}

}  // namespace game
