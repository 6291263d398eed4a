#pragma once
// Primitive meshes, built in code (the game's models are made of these, one child
// object each). Sizes, in world units before the object's scale:
//   box       1 × 1 × 1, centred
//   sphere    diameter 1, centred
//   capsule   height 2, diameter 1, along Y, centred
//   cylinder  height 2, diameter 1, along Y, centred
//   cone      height 1, base diameter 1, apex up (+Y), centred
//   plane     1 × 1 in XZ, facing up (+Y)
//   quad      1 × 1 in XY, facing back (-Z, toward a camera that looks along +Z)
// Scenes name them in lower case: "mesh": "capsule".

#include <array>
#include <cstdint>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Count };

template <>
struct EnumNames<MeshShape> {
    static constexpr std::array names{"box", "sphere", "capsule", "cylinder", "cone", "plane", "quad"};
    static_assert(names.size() == static_cast<size_t>(MeshShape::Count));
};

struct MeshVertex {
    Vec3 position;
    Vec3 normal;  // unit length
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    Vec3 boundsMin{0, 0, 0};
    Vec3 boundsMax{0, 0, 0};
};

// Levels of detail of the round shapes: 0 full (24 segments around), 1 (12), 2 (8),
// 3 (6).
// Flat shapes are the same at every level. The renderer picks a level by the size a
// part has on the screen; shadows use a coarser one.
inline constexpr int MESH_LOD_COUNT = 4;

// The mesh of a shape at a level of detail, built once and kept (thread-safe).
const MeshData& PrimitiveMesh(MeshShape shape, int lod = 0);
// A shape built anew with `segments` around (at least 3), for uses the levels above do not cover.
MeshData BuildPrimitiveMesh(MeshShape shape, int segments);

}  // namespace platform
