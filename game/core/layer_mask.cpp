/*
 * Converts a layer mask between its scene JSON and its 32 bits, looking layer names up in the
 * current project settings in both directions.
 */
#include "game/core/layer_mask.h"

#include <nlohmann/json.hpp>

#include "platform/scene/project.h"

namespace platform {

void FieldCodec<game::LayerMask>::Read(const Json& j, game::LayerMask& v, const ReadContext& ctx) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        // The cast keeps the low 32 bits, so -1 sets every layer.
        v.value = static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    if (!j.is_array()) ctx.Fail("expected a list of layer names or a bit mask");
    const auto project = ProjectSettings::Current();
    uint32_t mask = 0;
    for (const Json& name : j) {
        if (!name.is_string()) ctx.Fail("expected a layer name");
        const int index = project->LayerIndex(name.get<std::string>());
        if (index < 0) ctx.Fail("unknown layer \"" + name.get<std::string>() + "\"");
        mask |= 1u << index;
    }
    v.value = mask;
}

void FieldCodec<game::LayerMask>::Write(const game::LayerMask& v, Json& out) {
    const auto project = ProjectSettings::Current();
    Json names = Json::array();
    for (int i = 0; i < 32; ++i) {
        if (!v.Contains(i)) continue;
        // A set bit whose layer has no name cannot be listed, so the whole mask goes out as one
        // number: bits 0 and 5 with layer 5 unnamed give 33.
        if (project->layers[static_cast<size_t>(i)].empty()) {
            out = v.value;
            return;
        }
        names.push_back(project->layers[static_cast<size_t>(i)]);
    }
    out = std::move(names);
}

}  // namespace platform
