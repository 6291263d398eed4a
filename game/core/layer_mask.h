#pragma once
// LayerMask: a set of the 32 physics layers, as scenes write it: a list of layer
// names from assets/project.json (["Enemy", "Boss", "Prop"]) or a plain bit mask.
// An unknown layer name is a scene error naming the field.

#include <cstdint>

#include "platform/scene/fields.h"

namespace game {

struct LayerMask {
    uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u); }
};

}  // namespace game

namespace platform {
template <>
struct FieldCodec<game::LayerMask> {
    static void Read(const Json& j, game::LayerMask& v, const ReadContext& ctx);
    static void Write(const game::LayerMask& v, Json& out);
};
}  // namespace platform
