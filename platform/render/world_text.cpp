/*
 * Copies a label's fields and its object's transform into a TextItem for the render queue, or adds
 * nothing when the text is empty or fully transparent.
 */
#include "platform/render/world_text.h"

#include <algorithm>

#include "platform/scene/scene_object.h"

namespace platform {

void WorldText::Describe(FieldTable<WorldText>& t) {
    t.Field("text", &WorldText::text)
        .Field("size", &WorldText::size, Above(0))
        .Field("color", &WorldText::color)
        .Field("faceCamera", &WorldText::faceCamera)
        .Field("outline", &WorldText::outline)
        .Field("outlineColor", &WorldText::outlineColor)
        .Field("anchor", &WorldText::anchor);
}

void WorldText::Submit(RenderQueue& queue) const {
    if (text.empty() || color.a <= 0) return;
    const Vec3 s = Object().LossyScale();
    TextItem item;
    item.text = text;
    item.position = Object().Position();
    item.rotation = Object().Rotation();
    item.faceCamera = faceCamera;
    // The largest axis counts, by magnitude so that a mirrored object keeps a positive size: size
    // 0.5 at scale (1, -3, 2) gives 1.5.
    item.size = size * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    item.color = color;
    item.outlineColor = outlineColor;
    // An outline alpha of 0.85 on text at alpha 0.5 is drawn at 0.425.
    item.outlineColor.a *= color.a;
    item.outline = outline;
    item.anchor = anchor;
    queue.texts.push_back(std::move(item));
}

BLASTLINE_COMPONENT(WorldText);

}  // namespace platform
