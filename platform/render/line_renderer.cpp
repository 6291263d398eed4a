/*
 * Holds a polyline's points and turns them into one queue item per submission. Edits change only
 * the component's own points and colours; Submit copies them into the queue, in world space, where
 * the sprite batch later reads them as a ribbon or dots.
 */
#include "platform/render/line_renderer.h"

#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

void LineRenderer::Describe(FieldTable<LineRenderer>& t) {
    t.Field("points", &LineRenderer::points)
        .Field("width", &LineRenderer::width, AtLeast(0))
        .Field("color", &LineRenderer::color)
        .Field("endColor", &LineRenderer::endColor)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("dotSpacing", &LineRenderer::dotSpacing, AtLeast(0))
        .Field("dotSpeed", &LineRenderer::dotSpeed)
        .Field("dotOutline", &LineRenderer::dotOutline);
}

void LineRenderer::SetPositionCount(int count) {
    // Without this a negative count would become a huge size in the cast below.
    if (count < 0) count = 0;
    const Vec3 fill = points.empty() ? Vec3(0) : points.back();
    points.resize(static_cast<size_t>(count), fill);
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) return Vec3(0);
    return points[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, const Vec3& p) {
    if (index < 0 || index >= PositionCount()) return;
    points[static_cast<size_t>(index)] = p;
}

void LineRenderer::SetColor(const Color& c) {
    color = c;
    endColor = c;
}

void LineRenderer::Submit(RenderQueue& queue) const {
    if (points.size() < 2 || width <= 0) return;
    LineItem item;
    // Taken before the points are appended, and kept as an index because growing the array may
    // move it.
    item.first = queue.linePoints.size();
    item.count = points.size();
    if (useWorldSpace) {
        queue.linePoints.insert(queue.linePoints.end(), points.begin(), points.end());
    } else {
        const Mat4 m = Object().LocalToWorld();
        for (const Vec3& p : points) queue.linePoints.push_back(Vec3(m * Vec4(p, 1)));
    }
    item.width = width;
    item.color = color;
    item.endColor = endColor;
    item.dotSpacing = dotSpacing;
    item.dotOutline = dotOutline;
    if (dotSpacing > 0 && dotSpeed != 0) {
        // Wrapped in double before narrowing, so precision holds as the clock grows: 10 seconds at
        // speed 0.5 with spacing 0.3 gives 0.2. A negative speed gives a negative offset, which
        // ForEachDot wraps upward.
        item.dotOffset = static_cast<float>(std::fmod(Time().UnscaledTimeSeconds() * dotSpeed, double(dotSpacing)));
    }
    queue.lines.push_back(std::move(item));
}

BLASTLINE_COMPONENT(LineRenderer);

}  // namespace platform
