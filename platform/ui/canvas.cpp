/*
 * Registers a canvas with the world's Ui while it is enabled, and works out the pixels per
 * reference unit by which Ui::LayoutCanvas divides the screen size.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace platform {

void Canvas::Describe(FieldTable<Canvas>& t) {
    t.Field("referenceSize", &Canvas::referenceSize)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("match", &Canvas::match)
        .Field("sortOrder", &Canvas::sortOrder);
}
BLASTLINE_COMPONENT(Canvas);

void Canvas::OnEnable() {
    if (Ui* ui = GetWorld().Service<Ui>()) ui->AddCanvas(*this);
}

// Ui holds raw Canvas pointers, so one left in its list would dangle once the canvas is destroyed.
void Canvas::OnDisable() {
    if (Ui* ui = GetWorld().Service<Ui>()) ui->RemoveCanvas(*this);
}

float Canvas::ScaleFor(Vec2 screen) const {
    // The floors of 1 keep a zero size from reaching log2 or the layout's division as zero.
    const float rw = std::max(referenceSize.x, 1.0f);
    const float rh = std::max(referenceSize.y, 1.0f);
    const float sx = std::max(screen.x, 1.0f) / rw;
    const float sy = std::max(screen.y, 1.0f) / rh;
    switch (scaleMode) {
        case CanvasScaleMode::Fit: return std::min(sx, sy);
        case CanvasScaleMode::Fill: return std::max(sx, sy);
        case CanvasScaleMode::MatchWidthOrHeight: {
            // Blend in log space so that half way between doubling the width and
            // doubling the height is the same scale either way round.
            const float m = std::clamp(match, 0.0f, 1.0f);
            // With sx 2, sy 1 and match 0.5 this is 2^0.5, about 1.41.
            return std::exp2(std::log2(sx) * (1 - m) + std::log2(sy) * m);
        }
    }
    return std::min(sx, sy);
}

}  // namespace platform
