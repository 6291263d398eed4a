#include "platform/tween/ease.h"

#include <cmath>

namespace platform {

float Evaluate(Ease ease, float t) {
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

}  // namespace platform
