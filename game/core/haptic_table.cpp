/*
 * Reads the haptic pattern list from a JSON asset, reporting a failure when the document is not an
 * object or has no "haptic" key.
 */
#include "game/core/haptic_table.h"

#include <nlohmann/json.hpp>

#include "platform/scene/fields.h"

namespace game {

std::shared_ptr<const HapticTable> HapticTable::LoadAsset(const platform::AssetSource& src) {
    const platform::Json j = src.ReadJson();
    if (!j.is_object() || !j.contains("haptic")) src.Fail("", "expected {\"haptic\": [pattern names]}");
    platform::RequireKnownKeys(j, {"haptic"}, src.path, "");
    auto table = std::make_shared<HapticTable>();
    table->assetPath = src.path;
    platform::ReadContext ctx(src.path, "/haptic", nullptr, nullptr);
    // A pattern's position in the array is its id, so reordering the asset changes what an id
    // plays.
    platform::FieldCodec<std::vector<platform::HapticPattern>>::Read(j["haptic"], table->haptic, ctx);
    return table;
}

}  // namespace game
