#pragma once
// What one frame draws, gathered from the components before any GL call: mesh
// instances, world texts, line ribbons, particles and the interface. Components
// (and other modules' renderers, such as the figure renderer) add themselves
// through Renderer::Submit; the GL side only reads this. Headless runs never build it.
// Texts are views of the components' own strings: the queue is drawn in the frame it
// is gathered, before any component runs again. Clearing keeps every list's room, so
// a steady frame gathers without allocating.

#include <string_view>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/math.h"

namespace platform {

struct MeshInstance {
    MeshShape mesh = MeshShape::Box;
    Mat4 world{1};
    Color color;
    Color emission{0, 0, 0, 1};
    float shininess = 0;
    bool castShadows = true;
    bool receiveShadows = true;
};

enum class TextAnchor { Center, Left, Right };

struct TextItem {
    std::string_view text;
    Vec3 position{0};        // world position of the text's anchor (its vertical centre)
    Quat rotation{1, 0, 0, 0};
    bool faceCamera = true;  // turned to the view each frame; else `rotation` with the text facing -Z
    float size = 1;          // height of a line, world units
    Color color;
    Color outlineColor{0, 0, 0, 0.8f};
    float outline = 0.15f;   // outline width as a fraction of the line height (0 = none)
    TextAnchor anchor = TextAnchor::Center;
};

// A ribbon's points are `count` points of RenderQueue::linePoints from `first`.
struct LineItem {
    size_t first = 0;
    size_t count = 0;
    float width = 0.1f;        // world units
    Color color;
    Color endColor;
    float dotSpacing = 0;      // above 0: round dots `width` across, this far apart, instead of a ribbon
    float dotOffset = 0;       // from the first point to the first dot (modulo dotSpacing)
    Color dotOutline{0, 0, 0, 0};  // a wider disc under each dot (none when see-through)
};

enum class ParticleShape { Round, Square };

struct ParticleItem {
    Vec3 position{0};
    float size = 0.1f;  // world units, edge of the square or diameter of the dot
    float spin = 0;     // radians, squares only
    Color color;
    ParticleShape shape = ParticleShape::Round;
};

// Interface, in pixels of the screen, origin top-left; drawn in order, over the 3D scene.
struct UiRectItem {
    Vec2 min{0}, max{0};
    Color color;
    float cornerRadius = 0;  // pixels
    bool ball = false;       // a lit ball of the colour with this glow and shininess (UiImage::ball)
    Color emission{0, 0, 0, 1};
    float shininess = 0;
};

struct UiTextItem {
    std::string_view text;
    Vec2 min{0}, max{0};  // the box the text is laid out in
    float size = 32;      // line height, pixels
    Color color;
    float align = 0.5f;   // 0 left, 0.5 centre, 1 right
    float valign = 0.5f;  // 0 top, 0.5 middle, 1 bottom
    bool bold = true;
    bool wrap = true;     // break lines at the box's width
    Color outlineColor{0, 0, 0, 0};
    float outline = 0;    // fraction of the line height
};

struct UiItem {
    enum class Kind { Rect, Text } kind = Kind::Rect;
    UiRectItem rect;
    UiTextItem text;
};

struct RenderQueue {
    std::vector<MeshInstance> meshes;
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;
    std::vector<ParticleItem> particles;
    std::vector<UiItem> ui;
    std::vector<LineItem> debugLines;  // drawn on top, 1 pixel wide
    std::vector<Vec3> linePoints;      // of lines and debugLines, world space

    void Clear() {
        meshes.clear();
        texts.clear();
        lines.clear();
        particles.clear();
        ui.clear();
        debugLines.clear();
        linePoints.clear();
    }
    void AddMesh(MeshShape mesh, const Mat4& world, const Material& m, bool castShadows = true,
                 bool receiveShadows = true) {
        meshes.push_back({mesh, world, m.color, m.emission, m.shininess, castShadows, receiveShadows});
    }
};

}  // namespace platform
