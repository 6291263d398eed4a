#pragma once
// Ease curves and loop kinds of tweens. An ease maps the fraction of a leg that
// has passed (0..1) to the fraction of the way from the start value to the end
// value (0..1; every curve here stays inside that range).

#include <array>
#include <cmath>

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

// Eased fraction for a leg fraction t; t is clamped to 0..1 first. Inline: it
// runs once per tween per frame.
inline float Evaluate(Ease ease, float t) {
    // The ends are exact for every curve, so a finished tween lands on its end value.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * 3.14159265358979f));
    }
    return t;
}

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
