#pragma once
// Ease curves and loop kinds of tweens. An ease maps the fraction of a leg that
// has passed (0..1) to the fraction of the way from the start value to the end
// value (0..1; every curve here stays inside that range).

#include <array>

#include "platform/scene/fields.h"

namespace platform {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,  // the default ease of every tween: fast start, gentle arrival
    InOutQuad,
    InCubic,
    OutCubic,
    InOutSine,
};

// The ease a tween has unless told otherwise.
inline constexpr Ease DEFAULT_EASE = Ease::OutQuad;

// How a tween with more than one loop plays its loops.
enum class LoopType {
    Restart,  // every loop runs start -> end (jumping back to the start)
    Yoyo,     // odd loops run start -> end, even loops end -> start
};

// Eased fraction for a leg fraction t; t is clamped to 0..1 first.
float Evaluate(Ease ease, float t);

template <>
struct EnumNames<Ease> {
    static constexpr std::array<const char*, 7> names{"Linear",  "InQuad",   "OutQuad",  "InOutQuad",
                                                      "InCubic", "OutCubic", "InOutSine"};
};

template <>
struct EnumNames<LoopType> {
    static constexpr std::array<const char*, 2> names{"Restart", "Yoyo"};
};

}  // namespace platform
