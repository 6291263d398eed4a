#include <ostream>
#include <string>
#include <gtest/gtest.h>

#include "platform/render/font.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh.h"
#include "render_fixture.h"

using namespace platform;

namespace {

struct ShapeCase {
    MeshShape shape;
    Vec3 boundsMax;  // the documented size (bounds are symmetric)
};
[[maybe_unused]] static void PrintTo(const ShapeCase& c, std::ostream* os) { *os << "shape " << static_cast<int>(c.shape); }

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

// Every level of detail keeps the documented size, unit normals that point out
// of the shape, and triangles that face the viewer the way the left-handed view
// culls (cross(b - a, c - a) points away from the side the normal shows).
TEST_P(Shapes, HaveTheirSizeOutwardNormalsAndFrontFacingTriangles) {
    const ShapeCase c = GetParam();
    for (int lod = 0; lod < MESH_LOD_COUNT; ++lod) {
        const MeshData& m = PrimitiveMesh(c.shape, lod);
        ASSERT_FALSE(m.indices.empty());
        // Coarser levels are inscribed in the full shape (six segments reach cos 30°).
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(m.boundsMax[axis], c.boundsMax[axis] + 1e-4f) << "lod " << lod << " axis " << axis;
            EXPECT_GE(m.boundsMax[axis], c.boundsMax[axis] * 0.86f - 1e-4f) << "lod " << lod << " axis " << axis;
            EXPECT_NEAR(m.boundsMin[axis], -m.boundsMax[axis], 0.02f) << "lod " << lod << " axis " << axis;
        }
        if (lod == 0) {
            EXPECT_NEAR(m.boundsMax.x, c.boundsMax.x, 1e-4f);
        }
        for (const auto& v : m.vertices) {
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
            // Closed shapes: a normal never points back toward the centre.
            if (c.shape != MeshShape::Plane && c.shape != MeshShape::Quad) {
                ASSERT_GE(glm::dot(v.normal, v.position), -1e-4f);
            }
        }
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                       cc = m.vertices[m.indices[i + 2]].position;
            const Vec3 n = glm::cross(b - a, cc - a);
            if (glm::length(n) < 1e-8f) continue;  // a pole's sliver
            ASSERT_LE(glm::dot(n, m.vertices[m.indices[i]].normal), 1e-6f) << "triangle " << i / 3;
        }
    }
    EXPECT_GE(PrimitiveMesh(c.shape, 0).indices.size(), PrimitiveMesh(c.shape, MESH_LOD_COUNT - 1).indices.size());
}

INSTANTIATE_TEST_SUITE_P(Render, Shapes,
                         ::testing::Values(ShapeCase{MeshShape::Box, {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{MeshShape::Sphere, {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{MeshShape::Capsule, {0.5f, 1.0f, 0.5f}},
                                           ShapeCase{MeshShape::Cylinder, {0.5f, 1.0f, 0.5f}},
                                           ShapeCase{MeshShape::Cone, {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{MeshShape::Plane, {0.5f, 0.0f, 0.5f}},
                                           ShapeCase{MeshShape::Quad, {0.5f, 0.5f, 0.0f}}));

TEST(LineRenderer, PointsAsTheArcUsesThem) {
    testsupport::ModuleEngine e(render_test::HeadlessConfig());
    auto* line = e.GetWorld().CreateObject("Arc")->AddComponent<LineRenderer>();
    line->SetPositionCount(0);
    EXPECT_EQ(line->PositionCount(), 0);
    EXPECT_EQ(line->GetPosition(-1), Vec3(0)) << "reading an empty line is harmless";
    std::vector<Vec3> arc;
    for (int i = 0; i < 20; ++i) arc.push_back({0, float(i), float(i) * 0.5f});
    line->SetPositions(arc);
    EXPECT_EQ(line->PositionCount(), 20);
    EXPECT_EQ(line->GetPosition(line->PositionCount() - 1), Vec3(0, 19, 9.5f));
    line->SetPosition(20, Vec3(9));  // past the end: ignored
    EXPECT_EQ(line->PositionCount(), 20);
    line->SetPositionCount(22);
    EXPECT_EQ(line->GetPosition(21), Vec3(0, 19, 9.5f)) << "grows with copies of the last point";
    line->SetPositionCount(2);
    EXPECT_EQ(line->GetPosition(1), Vec3(0, 1, 0.5f));

    // Local points follow the object; a fade sets both ends.
    line->useWorldSpace = false;
    line->Object().SetPosition({10, 0, 0});
    RenderQueue q;
    line->Submit(q);
    line->Submit(q);  // a second ribbon in the same frame follows the first one's points
    ASSERT_EQ(q.lines.size(), 2u);
    EXPECT_EQ(q.lines[1].first, 2u);
    EXPECT_EQ(q.lines[1].count, 2u);
    EXPECT_EQ(q.linePoints[q.lines[1].first + 1], Vec3(10, 1, 0.5f));
    line->SetColor(Color(1, 0, 0, 0.5f));
    EXPECT_EQ(line->endColor, Color(1, 0, 0, 0.5f));
}

// Dots along a line: where they fall and how far each is along the line's colour.
struct DotCase {
    const char* name;
    std::vector<Vec3> points;
    float spacing, offset;
    std::vector<Vec3> at;  // the dots expected
    std::vector<float> t;  // their place in points, 0 first to 1 last
};

class Dots : public ::testing::TestWithParam<DotCase> {};

TEST_P(Dots, FallEverySpacingAlongTheLine) {
    const DotCase& c = GetParam();
    std::vector<Vec3> at;
    std::vector<float> t;
    ForEachDot(c.points.data(), c.points.size(), c.spacing, c.offset, [&](const Vec3& p, float f) {
        at.push_back(p);
        t.push_back(f);
    });
    ASSERT_EQ(at.size(), c.at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(glm::distance(at[i], c.at[i]), 1e-4f);
        EXPECT_NEAR(t[i], c.t[i], 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Render, Dots,
    ::testing::Values(
        // Along the length, round a corner; t counts points, as the colour runs.
        DotCase{"AroundACorner", {{0, 0, 0}, {0, 0, 1}, {2, 0, 1}}, 1, 0,
                {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, {0, 0.5f, 0.75f, 1}},
        DotCase{"ShiftedByTheOffset", {{0, 0, 0}, {0, 0, 2}}, 1, 0.25f, {{0, 0, 0.25f}, {0, 0, 1.25f}},
                {0.125f, 0.625f}},
        DotCase{"OffsetWrapsBothWays", {{0, 0, 0}, {0, 0, 2}}, 1, -2.75f, {{0, 0, 0.25f}, {0, 0, 1.25f}},
                {0.125f, 0.625f}},
        DotCase{"RepeatedPointsAreHarmless", {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}}, 1, 0,
                {{0, 0, 0}, {0, 0, 1}}, {0, 2.0f / 3.0f}},
        DotCase{"AnOffsetTooLargeToWrap", {{0, 0, 0}, {0, 0, 2}}, 0.9f, 31909958.0f,
                {{0, 0, 0}, {0, 0, 0.9f}, {0, 0, 1.8f}}, {0, 0.45f, 0.9f}},
        DotCase{"NoSpacingNoDots", {{0, 0, 0}, {0, 0, 5}}, 0, 0, {}, {}},
        DotCase{"OnePointNoDots", {{0, 0, 0}}, 1, 0, {}, {}}),
    [](const ::testing::TestParamInfo<DotCase>& info) { return std::string(info.param.name); });

TEST(LineRenderer, DotsAreCappedAndTravelWithRealTime) {
    const std::vector<Vec3> road{{0, 0, 0}, {0, 0, 1000}};
    int dots = 0;
    ForEachDot(road.data(), road.size(), 1e-6f, 0, [&](const Vec3&, float) { ++dots; });
    EXPECT_EQ(dots, LineRenderer::MAX_DOTS) << "a hair-thin spacing costs no more than the cap";

    testsupport::ModuleEngine e(render_test::HeadlessConfig());
    auto* line = e.GetWorld().CreateObject("Arc")->AddComponent<LineRenderer>();
    line->SetPositions(road);
    line->dotSpacing = 0.8f;
    line->dotSpeed = 2;
    line->dotOutline = Color(0, 0, 0, 0.4f);
    for (int i = 0; i < 45; ++i) e.Step();  // 0.75 s of real time: 1.5 m travelled, 0.7 past the last dot's start
    RenderQueue q;
    line->Submit(q);
    ASSERT_EQ(q.lines.size(), 1u);
    EXPECT_FLOAT_EQ(q.lines[0].dotSpacing, 0.8f);
    EXPECT_NEAR(q.lines[0].dotOffset, 0.7f, 1e-3f);
    EXPECT_EQ(q.lines[0].dotOutline, Color(0, 0, 0, 0.4f));
    e.GetWorld().Time().SetTimeScale(0);  // a paused game: the dots still flow
    for (int i = 0; i < 6; ++i) e.Step();  // 0.2 m on
    RenderQueue later;
    line->Submit(later);
    EXPECT_NEAR(later.lines[0].dotOffset, 0.1f, 1e-3f);
}

TEST(FontAtlas, LaysOutLinesWrapsWordsAndAligns) {
    const FontAtlas& font = FontAtlas::Get();
    ASSERT_FALSE(font.Empty()) << "DejaVu fonts are installed by the set-up script";
    const float wide = font.LineWidth("TAP TO PLAY", FontFace::Bold);
    EXPECT_GT(wide, font.LineWidth("TAP", FontFace::Bold) * 2.5f);
    EXPECT_GT(font.LineWidth("x5", FontFace::Bold), font.LineWidth("x5", FontFace::Book));

    TextLayout one = font.Layout("TAP TO PLAY", FontFace::Bold);
    EXPECT_EQ(one.lines, 1);
    EXPECT_EQ(one.quads.size(), 9u) << "spaces have no quad";
    TextLayout wrapped = font.Layout("TAP TO PLAY", FontFace::Bold, wide * 0.6f);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_LE(wrapped.size.x, wide * 0.6f);
    TextLayout hard = font.Layout("LEVEL\n3", FontFace::Bold);
    EXPECT_EQ(hard.lines, 2);
    // Centred: the short second line sits in the middle of the first.
    const GlyphQuad& three = hard.quads.back();
    EXPECT_NEAR((three.min.x + three.max.x) * 0.5f, hard.size.x * 0.5f, 0.1f);
    EXPECT_GT(three.min.y, 0.9f) << "the second line is one line lower";
    // Broken UTF-8 and unknown signs draw as '?' rather than nothing or a crash.
    EXPECT_EQ(font.Layout("\xff\xe2", FontFace::Bold).quads.size(), 2u);
    EXPECT_EQ(font.Layout("×3", FontFace::Bold).quads.size(), 2u);
}

TEST(TextLayoutCache, LaysATextOutOnceUntilItChanges) {
    const FontAtlas& font = FontAtlas::Get();
    ASSERT_FALSE(font.Empty());
    TextLayoutCache cache;
    const TextLayout& first = cache.Get("SCORE 120", FontFace::Bold, 0, 0.5f);
    EXPECT_EQ(first.quads.size(), font.Layout("SCORE 120", FontFace::Bold).quads.size());
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(&cache.Get("SCORE 120", FontFace::Bold, 0, 0.5f), &first);
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Layouts(), 1u);

    // Each of text, face, wrap width and alignment is a different layout.
    const float wide = font.LineWidth("TAP TO PLAY", FontFace::Bold);
    EXPECT_EQ(cache.Get("TAP TO PLAY", FontFace::Bold, 0, 0.5f).lines, 1);
    EXPECT_EQ(cache.Get("TAP TO PLAY", FontFace::Bold, wide * 0.6f, 0.5f).lines, 2);
    EXPECT_LT(cache.Get("TAP TO PLAY", FontFace::Book, 0, 0.5f).size.x, wide);
    const auto& left = cache.Get("LEVEL\n3", FontFace::Bold, 0, 0);
    const auto& right = cache.Get("LEVEL\n3", FontFace::Bold, 0, 1);
    EXPECT_LT(left.quads.back().min.x, right.quads.back().min.x);
    EXPECT_EQ(cache.Layouts(), 6u);

    // A text no frame asks for goes after a while; one still drawn stays.
    for (uint64_t f = 0; f <= TextLayoutCache::KEEP_FRAMES + 30; ++f) {
        cache.Get("SCORE 120", FontFace::Bold, 0, 0.5f);
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Size(), 1u);
    cache.Get("SCORE 120", FontFace::Bold, 0, 0.5f);
    EXPECT_EQ(cache.Layouts(), 6u);
}

// A counter that changes every frame: dropped layouts are taken again by new texts,
// long ones by short ones and back, and each is laid out as if it were new.
TEST(TextLayoutCache, TextsThatChangeTakeTheRoomOfDroppedOnesAndLayOutAfresh) {
    const FontAtlas& font = FontAtlas::Get();
    ASSERT_FALSE(font.Empty());
    TextLayoutCache cache;
    for (int frame = 0; frame < 600; ++frame) {
        const std::string text = frame % 3 ? std::to_string(frame) : "COINS " + std::to_string(frame * 1000003);
        const float align = frame % 2 ? 0.0f : 1.0f;
        const TextLayout& got = cache.Get(text, FontFace::Bold, 0, align);
        const TextLayout want = font.Layout(text, FontFace::Bold, 0, align);
        ASSERT_EQ(got.quads.size(), want.quads.size()) << text;
        EXPECT_EQ(got.quads.back().max, want.quads.back().max) << text;
        EXPECT_EQ(got.size, want.size) << text;
        EXPECT_EQ(got.lines, 1);
        cache.EndFrame();
        EXPECT_LE(cache.Size(), TextLayoutCache::KEEP_FRAMES + 31);
    }
}

}  // namespace
