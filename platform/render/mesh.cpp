#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {
namespace {

constexpr float PI = 3.14159265358979f;
// Segments around a round shape per level of detail: the first is smooth at any
// size on a phone; the last is for parts a few dozen pixels tall, and for shadows.
constexpr int LOD_SEGMENTS[MESH_LOD_COUNT] = {24, 12, 8, 6};

struct Builder {
    explicit Builder(int segments_) : segments(segments_) {}
    const int segments;  // around a round shape
    MeshData m;
    uint32_t Vertex(Vec3 p, Vec3 n) {
        m.vertices.push_back({p, glm::normalize(n)});
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // A flat face with corners in any rotational order and one normal.
    void Face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) { Quad(Vertex(a, n), Vertex(b, n), Vertex(c, n), Vertex(d, n)); }
    // Rings of latitude, each `segments` vertices around (no seam copies: the
    // shapes carry no texture coordinates); a ring of no radius is one pole vertex.
    template <class F>
    void Lathe(int rings, F point) {
        std::vector<std::pair<uint32_t, bool>> starts;  // first vertex, is a pole
        for (int r = 0; r <= rings; ++r) {
            Vec3 p, n;
            point(r, 0.0f, p, n);
            const bool pole = p.x * p.x + p.z * p.z < 1e-10f;
            starts.emplace_back(static_cast<uint32_t>(m.vertices.size()), pole);
            for (int s = 0; s < (pole ? 1 : segments); ++s) {
                point(r, float(s) / float(segments) * 2 * PI, p, n);
                Vertex(p, n);
            }
        }
        const auto seg = static_cast<uint32_t>(segments);
        for (size_t r = 0; r + 1 < starts.size(); ++r) {
            const auto [a, aPole] = starts[r];
            const auto [b, bPole] = starts[r + 1];
            for (uint32_t s = 0; s < seg; ++s) {
                const uint32_t s1 = (s + 1) % seg;
                if (aPole && bPole) break;
                if (aPole) Tri(a, b + s, b + s1);
                else if (bPole) Tri(a + s, a + s1, b);
                else Quad(a + s, a + s1, b + s1, b + s);
            }
        }
    }
    void Disc(float y, float radius, Vec3 n) {
        const uint32_t centre = Vertex({0, y, 0}, n);
        const auto first = static_cast<uint32_t>(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = float(s) / segments * 2 * PI;
            Vertex({std::cos(a) * radius, y, std::sin(a) * radius}, n);
        }
        for (uint32_t s = 0; s < uint32_t(segments); ++s) Tri(centre, first + s, first + s + 1);
    }
};

// The view is left-handed: a triangle faces the viewer when its corners run
// counter-clockwise on screen, which in these axes means cross(b - a, c - a)
// points away from the viewer. Rather than get every generator's order right by
// hand, each triangle is turned to agree with its vertices' normals.
void OrientAndBound(MeshData& m) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3& a = m.vertices[m.indices[i]].position;
        const Vec3& b = m.vertices[m.indices[i + 1]].position;
        const Vec3& c = m.vertices[m.indices[i + 2]].position;
        const Vec3 n = m.vertices[m.indices[i]].normal + m.vertices[m.indices[i + 1]].normal +
                       m.vertices[m.indices[i + 2]].normal;
        if (glm::dot(glm::cross(b - a, c - a), n) > 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
    // Degenerate triangles at the poles are harmless; drop none so indices stay simple.
    m.boundsMin = m.boundsMax = m.vertices.empty() ? Vec3(0) : m.vertices[0].position;
    for (const auto& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

MeshData BuildBox(int segments) {
    Builder b(segments);
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            Vec3 n(0), u(0), v(0);
            n[axis] = float(sign);
            u[(axis + 1) % 3] = h;
            v[(axis + 2) % 3] = h;
            const Vec3 c = n * h;
            b.Face(c - u - v, c + u - v, c + u + v, c - u + v, n);
        }
    }
    return b.m;
}

MeshData BuildSphere(int segments) {
    Builder b(segments);
    const int rings = std::max(4, segments / 2);  // even, so the equator is a ring
    b.Lathe(rings, [&](int r, float a, Vec3& p, Vec3& n) {
        const float lat = PI * float(r) / rings - PI / 2;
        n = {std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a)};
        p = n * 0.5f;
    });
    return b.m;
}

MeshData BuildCapsule(int segments) {
    Builder b(segments);
    const int cap = std::max(1, segments / 4);  // rings per hemisphere
    const float radius = 0.5f, half = 0.5f;  // cylinder part from -0.5 to 0.5
    // Rings 0..cap: bottom hemisphere; cap+1..2cap+1: top hemisphere (the seam between is the body).
    b.Lathe(2 * cap + 1, [&](int r, float a, Vec3& p, Vec3& n) {
        const bool top = r > cap;
        const int k = top ? r - 1 : r;  // 0..2cap
        const float lat = PI * float(k) / (2 * cap) - PI / 2;
        n = {std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a)};
        p = n * radius + Vec3(0, top ? half : -half, 0);
    });
    return b.m;
}

MeshData BuildCylinder(int segments) {
    Builder b(segments);
    b.Lathe(1, [&](int r, float a, Vec3& p, Vec3& n) {
        n = {std::cos(a), 0, std::sin(a)};
        p = {n.x * 0.5f, r == 0 ? -1.0f : 1.0f, n.z * 0.5f};
    });
    b.Disc(1, 0.5f, {0, 1, 0});
    b.Disc(-1, 0.5f, {0, -1, 0});
    return b.m;
}

MeshData BuildCone(int segments) {
    Builder b(segments);
    // Side normals lean up by the slope (radius 0.5 over height 1).
    const float slope = 0.5f;
    b.Lathe(1, [&](int r, float a, Vec3& p, Vec3& n) {
        n = {std::cos(a), slope, std::sin(a)};
        const float radius = r == 0 ? 0.5f : 0.0f;
        p = {std::cos(a) * radius, r == 0 ? -0.5f : 0.5f, std::sin(a) * radius};
    });
    b.Disc(-0.5f, 0.5f, {0, -1, 0});
    return b.m;
}

MeshData BuildPlane(int segments) {
    Builder b(segments);
    b.Face({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
    return b.m;
}

MeshData BuildQuad(int segments) {
    Builder b(segments);
    b.Face({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return b.m;
}

}  // namespace

MeshData BuildPrimitiveMesh(MeshShape s, int segments) {
    const int n = std::max(3, segments);
    MeshData m;
    switch (s) {
        case MeshShape::Box: m = BuildBox(n); break;
        case MeshShape::Sphere: m = BuildSphere(n); break;
        case MeshShape::Capsule: m = BuildCapsule(n); break;
        case MeshShape::Cylinder: m = BuildCylinder(n); break;
        case MeshShape::Cone: m = BuildCone(n); break;
        case MeshShape::Plane: m = BuildPlane(n); break;
        case MeshShape::Quad:
        case MeshShape::Count: m = BuildQuad(n); break;
    }
    OrientAndBound(m);
    return m;
}

namespace {

MeshData Build(MeshShape s, int lod) { return BuildPrimitiveMesh(s, LOD_SEGMENTS[lod]); }

}  // namespace

const MeshData& PrimitiveMesh(MeshShape shape, int lod) {
    constexpr size_t SHAPES = size_t(MeshShape::Count);
    static std::once_flag once;
    static std::array<MeshData, SHAPES * MESH_LOD_COUNT> meshes;
    std::call_once(once, [] {
        for (size_t i = 0; i < meshes.size(); ++i) meshes[i] = Build(MeshShape(i % SHAPES), int(i / SHAPES));
    });
    const auto i = static_cast<size_t>(shape) < SHAPES ? static_cast<size_t>(shape) : size_t(MeshShape::Box);
    return meshes[size_t(std::clamp(lod, 0, MESH_LOD_COUNT - 1)) * SHAPES + i];
}

}  // namespace platform
