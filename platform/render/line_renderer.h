#pragma once
// LineRenderer: a polyline drawn as a flat ribbon that turns to face the camera
// (the throw's preview arc). Points are in world space unless `useWorldSpace` is
// off, then in the object's local space. The colour runs from `color` at the first
// point to `endColor` at the last. A colour target: SetColor (a tween) sets both ends.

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

}  // namespace platform
