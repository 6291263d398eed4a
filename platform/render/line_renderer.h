#pragma once
// LineRenderer: a polyline drawn as a flat ribbon that turns to face the camera
// (the throw's preview arc). Points are in world space unless `useWorldSpace` is
// off, then in the object's local space. The colour runs from `color` at the first
// point to `endColor` at the last. A colour target: SetColor (a tween) sets both ends.
// With `dotSpacing` set the line is drawn as a row of round dots instead, `width`
// across and facing the camera, one every `dotSpacing` along the line; `dotSpeed`
// makes them travel from the first point toward the last (on unscaled time), and
// `dotOutline` lays a wider soft disc of its colour under each, so that pale dots
// still read on pale ground.

#include <cmath>
#include <vector>

#include "platform/render/render_queue.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/tween/color_target.h"

namespace platform {

class LineRenderer : public Component, public ColorTarget {
public:
    std::vector<Vec3> points;
    float width = 0.1f;  // world units
    Color color = Color::White();
    Color endColor = Color::White();
    bool useWorldSpace = true;
    float dotSpacing = 0;  // world units between dot centres along the line; 0: a solid ribbon
    float dotSpeed = 0;    // world units a second the dots travel along the line
    Color dotOutline{0, 0, 0, 0};

    // At most this many dots are drawn of one line, however close their spacing.
    static constexpr int MAX_DOTS = 1024;

    static void Describe(FieldTable<LineRenderer>& t);

    int PositionCount() const { return static_cast<int>(points.size()); }
    // Grows with copies of the last point (the origin when empty) or cuts the tail.
    void SetPositionCount(int count);
    void SetPositions(const std::vector<Vec3>& all) { points = all; }
    // The point at index, the origin for an index outside the line.
    Vec3 GetPosition(int index) const;
    // Ignored for an index outside the line.
    void SetPosition(int index, const Vec3& p);

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override;

    void Submit(RenderQueue& queue) const;
};

// The dots of a dotted line through points[0..count): the first `offset` along the
// line from the first point (taken modulo `spacing`), then one every `spacing` of
// length, at most LineRenderer::MAX_DOTS. Calls emit(position, t) for each, t being
// where it sits between the first point (0) and the last (1) counted in points, as
// the line's colour runs. Nothing for a spacing that is not above zero.
template <class Emit>
void ForEachDot(const Vec3* points, size_t count, float spacing, float offset, Emit&& emit) {
    if (count < 2 || !(spacing > 0)) return;
    float ahead = offset - spacing * std::floor(offset / spacing);  // to the next dot
    if (!(ahead >= 0 && ahead < spacing)) ahead = 0;                 // an offset too large to wrap
    int dots = 0;
    const float last = static_cast<float>(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        const Vec3 d = points[i + 1] - points[i];
        const float length = glm::length(d);
        while (ahead <= length) {
            const float f = length > 0 ? ahead / length : 0.0f;
            emit(points[i] + d * f, (static_cast<float>(i) + f) / last);
            if (++dots >= LineRenderer::MAX_DOTS) return;
            ahead += spacing;
        }
        ahead -= length;
    }
}

}  // namespace platform
