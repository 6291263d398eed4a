// World and local poses: parent changes keep the world pose; Euler angles convert both ways.

#include <ostream>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/scene_fixture.h"

namespace scenetest {
namespace {

using platform::EulerToQuat;
using platform::Quat;
using platform::QuatToEuler;
using platform::Vec3;

// The same rotation (q and -q are one rotation).
::testing::AssertionResult SameRotation(const Quat& a, const Quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between them; abs makes
    // the opposite sign count as equal.
    const float d = std::abs(glm::dot(a, b));
    // A limit of 1 - 1e-5 lets through a difference of about half a degree.
    if (d > 1 - 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ, |dot| = " << d;
}

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    // The tolerance is on the distance between the points, not on each coordinate.
    if (glm::length(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Poses of the parent a child leaves and of the one it moves to. The cases keep scales even on all
// axes: an uneven scale above a turned child gives a shear, which a position, rotation and scale
// cannot hold, so the world pose could not be kept exactly.
struct ParentCase {
    const char* name;
    Vec3 oldParentPos, oldParentEuler, oldParentScale;
    Vec3 newParentPos, newParentEuler, newParentScale;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
[[maybe_unused]] static void PrintTo(const ParentCase& c, std::ostream* os) { *os << c.name; }

class ParentChange : public SceneTest, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(ParentChange, KeepsWorldPositionRotationAndScale) {
    const ParentCase& c = GetParam();
    auto* oldParent = World().CreateObject("Old");
    oldParent->SetLocalPosition(c.oldParentPos);
    oldParent->SetLocalEuler(c.oldParentEuler);
    oldParent->SetLocalScale(c.oldParentScale);
    auto* newParent = World().CreateObject("New");
    newParent->SetLocalPosition(c.newParentPos);
    newParent->SetLocalEuler(c.newParentEuler);
    newParent->SetLocalScale(c.newParentScale);
    auto* child = World().CreateObject("Child", oldParent);
    // These are local to the old parent, so the child's world pose already mixes both before the
    // change.
    child->SetLocalPosition({1, 2, 3});
    child->SetLocalEuler({10, 20, 30});

    // Copies taken before the move. In the case "scaled" the position is (1, 1, 1) + 2 * (1, 2, 3)
    // = (3, 5, 7); under the new parent, turned by 180 and scaled by 0.5, the local position must
    // become (-6, 10, -14) to stay there.
    const Vec3 pos = child->Position();
    const Quat rot = child->Rotation();
    const Vec3 scale = child->LossyScale();
    child->SetParent(newParent);
    EXPECT_TRUE(Near(child->Position(), pos));
    EXPECT_TRUE(SameRotation(child->Rotation(), rot));
    EXPECT_TRUE(Near(child->LossyScale(), scale));
    EXPECT_EQ(child->Parent(), newParent);
    // With no parent, local and world are the same space, so the local pose must take over the
    // world values.
    child->SetParent(nullptr);
    EXPECT_TRUE(Near(child->Position(), pos));
    EXPECT_TRUE(Near(child->LocalPosition(), pos));
    EXPECT_TRUE(SameRotation(child->LocalRotation(), rot));
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Poses, ParentChange,
                         ::testing::Values(ParentCase{"moved", {5, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, -4}, {0, 0, 0}, {1, 1, 1}},
                                           ParentCase{"turned", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {2, 3, 4}, {45, 0, 30}, {1, 1, 1}},
                                           ParentCase{"scaled", {1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, {0, 180, 0}, {0.5f, 0.5f, 0.5f}},
                                           ParentCase{"everything", {3, -1, 2}, {30, 60, 90}, {3, 3, 3}, {-2, 5, 1}, {-20, 270, 15}, {1.5f, 1.5f, 1.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, ParentChangeWithoutKeepingTheWorldPoseKeepsTheLocalOne) {
    auto* parent = World().CreateObject("P");
    parent->SetLocalPosition({10, 0, 0});
    auto* child = World().CreateObject("C");
    child->SetLocalPosition({1, 0, 0});
    // With false the local (1, 0, 0) stays as it is, so the world position goes from 1 to 10 + 1 =
    // 11 along X.
    child->SetParent(parent, false);
    EXPECT_TRUE(Near(child->Position(), {11, 0, 0}));
    EXPECT_TRUE(Near(parent->InverseTransformPoint(child->Position()), {1, 0, 0}));
    parent->SetParent(child);  // a cycle is refused
    EXPECT_EQ(parent->Parent(), nullptr);
}

TEST_F(SceneTest, WorldSettersWriteTheLocalPoseUnderATurnedParent) {
    auto* parent = World().CreateObject("P");
    parent->SetLocalPosition({0, 0, 5});
    parent->SetLocalEuler({0, 90, 0});  // the parent's forward is +X
    auto* child = World().CreateObject("C", parent);
    child->SetLocalPosition({0, 0, 2});
    // The turn takes the local (0, 0, 2) to (2, 0, 0), and the parent's (0, 0, 5) is added.
    EXPECT_TRUE(Near(child->Position(), {2, 0, 5}));
    EXPECT_TRUE(Near(child->Forward(), {1, 0, 0}));
    child->SetPosition({0, 0, 0});
    // From the parent, the world origin lies at (0, 0, -5); turning that back by 90 degrees about
    // Y gives (5, 0, 0).
    EXPECT_TRUE(Near(child->LocalPosition(), {5, 0, 0}));
    child->SetRotation(platform::QuatIdentity());
    // To face +Z in the world, the child's local rotation must undo the parent's turn.
    EXPECT_TRUE(Near(child->Forward(), {0, 0, 1}));
}

// The expected forward pins down axis order and signs; a round trip alone would also pass if both
// conversions were wrong in the same way.
struct EulerCase {
    Vec3 degrees;
    Vec3 forward;  // rotation * (0, 0, 1)
};
[[maybe_unused]] static void PrintTo(const EulerCase& c, std::ostream* os) { *os << "euler " << "(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ")"; }

// Pure arithmetic, so no engine is set up.
class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ConvertsBackToTheSameRotationWithAnglesInRange) {
    const EulerCase& c = GetParam();
    const Quat q = EulerToQuat(c.degrees);
    EXPECT_TRUE(Near(q * platform::VEC_FORWARD, c.forward));
    const Vec3 back = QuatToEuler(q);
    for (int i = 0; i < 3; ++i) {
        // The range is half open: 0 is allowed, 360 must come back as 0.
        EXPECT_GE(back[i], 0.0f);
        EXPECT_LT(back[i], 360.0f);
    }
    // Rotations are compared, not angles, since several triples give one rotation: 450 about Y
    // comes back as 90, and (180, 0, 0) equals (0, 180, 180).
    EXPECT_TRUE(SameRotation(EulerToQuat(back), q));
}

// Forward is (sin y * cos x, -sin x, cos y * cos x), so a positive X angle looks down and Z drops
// out. At X = -90 the view is straight up, where Y and Z turn about one axis and cannot be told
// apart; 89.9 comes close to the same spot on the other side.
INSTANTIATE_TEST_SUITE_P(
    Angles, EulerRoundTrip,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 1}}, EulerCase{{0, 90, 0}, {1, 0, 0}},
                      EulerCase{{90, 0, 0}, {0, -1, 0}}, EulerCase{{0, 0, 90}, {0, 0, 1}},
                      EulerCase{{0, -90, 0}, {-1, 0, 0}}, EulerCase{{0, 450, 0}, {1, 0, 0}},
                      EulerCase{{10, 20, 30}, {0.3368241f, -0.1736482f, 0.9254166f}},
                      EulerCase{{-90, 45, 0}, {0, 1, 0}}, EulerCase{{89.9f, 10, 5}, {0.0003030f, -0.9999985f, 0.0017185f}},
                      EulerCase{{180, 0, 0}, {0, 0, -1}}, EulerCase{{350, 190, 370}, {-0.1710101f, 0.1736482f, -0.9698463f}}));


// --- Kept world transforms follow every change above them.

// The world transform worked out afresh from the local ones, root first.
struct FreshWorld {
    platform::Mat4 matrix{1.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
};
// Recurses up to the root and combines on the way back down, reading only parents and local
// values, so stale world values cannot leak into the expected result.
FreshWorld Fresh(const platform::SceneObject& o) {
    FreshWorld w = o.Parent() ? Fresh(*o.Parent()) : FreshWorld{};
    // Read right to left: scale first, then turn, then move.
    const platform::Mat4 local = glm::translate(platform::Mat4(1.0f), o.LocalPosition()) *
                                 glm::mat4_cast(o.LocalRotation()) * glm::scale(platform::Mat4(1.0f), o.LocalScale());
    // A root takes its local values as they are, without a multiplication, because the results are
    // compared bit for bit in effect.
    w.matrix = o.Parent() ? w.matrix * local : local;
    w.rotation = o.Parent() ? w.rotation * o.LocalRotation() : o.LocalRotation();
    // Scales multiply axis by axis and ignore the rotations between them, which is what LossyScale
    // is held to.
    w.scale = o.Parent() ? w.scale * o.LocalScale() : o.LocalScale();
    return w;
}

// Top holds middle, middle holds leaf; other is a separate root to move things under. The world
// owns all four.
struct Chain {
    platform::SceneObject *top, *middle, *leaf, *other;
};
// A plain function pointer is enough because the lambdas below capture nothing; they reach the
// objects through the Chain.
struct CacheCase {
    const char* name;
    void (*change)(Chain&);
};
[[maybe_unused]] static void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

class KeptWorldTransform : public SceneTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(KeptWorldTransform, MatchesAFreshOneAfterAChangeAbove) {
    Chain c;
    c.top = World().CreateObject("Top");
    c.middle = World().CreateObject("Middle", c.top);
    c.leaf = World().CreateObject("Leaf", c.middle);
    c.other = World().CreateObject("Other");
    c.top->SetPosition({1, 2, 3});
    c.top->SetEuler({0, 30, 0});
    c.middle->SetLocalPosition({0, 1, 0});
    // Scaled above the leaf, so the leaf's offset (0.5, 0, 1) reaches the middle's parent space
    // doubled.
    c.middle->SetLocalScale({2, 2, 2});
    c.leaf->SetLocalPosition({0.5f, 0, 1});
    c.leaf->SetLocalEuler({10, 0, 5});
    c.other->SetPosition({-4, 0, 7});
    c.other->SetEuler({0, -60, 20});
    // Read everything once, so that what follows has kept values to go stale.
    for (auto* o : {c.top, c.middle, c.leaf, c.other}) {
        (void)o->WorldToLocal();
        (void)o->Rotation();
        (void)o->LossyScale();
    }
    // Between the reads above and the checks below, only the case's own steps touch the objects.
    GetParam().change(c);
    const FreshWorld fresh = Fresh(*c.leaf);
    // Exactly the numbers worked out afresh: a run stays the same with or without kept values.
    EXPECT_EQ(c.leaf->LocalToWorld(), fresh.matrix);
    // Equal only if the kept inverse comes from the current matrix by the same calculation, with
    // no tolerance.
    EXPECT_EQ(c.leaf->WorldToLocal(), glm::inverse(fresh.matrix));
    // Follows the same route as a position worked out through the parent, as another order of
    // operations could round differently. Parent is asked again here because a case may have put
    // the leaf under the top.
    EXPECT_EQ(c.leaf->Position(), Vec3(Fresh(*c.leaf->Parent()).matrix * platform::Vec4(c.leaf->LocalPosition(), 1)));
    EXPECT_EQ(c.leaf->Rotation(), fresh.rotation);
    EXPECT_EQ(c.leaf->LossyScale(), fresh.scale);
}

// Each case changes something at or above the leaf, by a setter or a new parent, and some read in
// between so that values are renewed halfway.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeptWorldTransform,
    ::testing::Values(CacheCase{"top moved", [](Chain& c) { c.top->SetPosition({5, 0, 0}); }},
                      CacheCase{"top turned", [](Chain& c) { c.top->SetEuler({0, 90, 45}); }},
                      CacheCase{"middle scaled", [](Chain& c) { c.middle->SetLocalScale({1, 3, 1}); }},
                      CacheCase{"middle moved, then top", [](Chain& c) {
                                    c.middle->SetLocalPosition({2, 0, 0});
                                    // Nothing reads the leaf between the two changes, so it must
                                    // show both at its next read.
                                    c.top->SetPosition({0, 0, -3});
                                }},
                      CacheCase{"middle put under another", [](Chain& c) { c.middle->SetParent(c.other); }},
                      CacheCase{"middle put under another as it stands", [](Chain& c) { c.middle->SetParent(c.other, false); }},
                      CacheCase{"leaf put under the top", [](Chain& c) { c.leaf->SetParent(c.top, false); }},
                      CacheCase{"top put under another, then moved", [](Chain& c) {
                                    c.top->SetParent(c.other, false);
                                    // Other was not above the leaf when its values were first
                                    // kept; its move must now pass through top and middle.
                                    c.other->SetPosition({0, 9, 0});
                                }},
                      // A move keeps the rotations and scales below; what changes after it must still reach them.
                      CacheCase{"top moved, the leaf read, then the middle turned", [](Chain& c) {
                                    c.top->SetPosition({0, 4, 0});
                                    (void)c.leaf->WorldToLocal();
                                    // The read has just renewed the leaf's matrix, so this turn
                                    // must make it stale once more, along with the rotation.
                                    c.middle->SetLocalEuler({0, 0, 70});
                                }},
                      CacheCase{"top moved, turned, the leaf read, then scaled", [](Chain& c) {
                                    c.top->SetPosition({3, 0, 1});
                                    c.top->SetEuler({20, 0, 0});
                                    (void)c.leaf->Rotation();
                                    (void)c.leaf->LocalToWorld();
                                    // Rotation and matrix were renewed by the reads, the scale was
                                    // not; the new uneven scale must still reach both the matrix
                                    // and LossyScale.
                                    c.top->SetLocalScale({1, 0.5f, 2});
                                }}));

}  // namespace
}  // namespace scenetest
