// OverlapSphere of the physics layer against the same query written on Bullet
// directly (its broadphase's box query, then an exact sphere test against each box,
// ball and capsule found), on the same 2,000 still volumes on a grid: 1,000 queries
// of radius 2 at the same random points, rounds alternating between the two sides.
// Both must find the same volumes for every query. Figure: the time ratio (ours /
// raw Bullet); also the heap allocations per query of ours.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

#include "alloc_counter.h"

namespace {
using namespace platform;

// Both sides read these same constants. QUERIES is also the divisor of the allocations figure, so
// it has to stay equal to the number of points that Points() makes.
constexpr int VOLUMES = 2000, QUERIES = 1000;
constexpr float RADIUS = 2;

// Lays the volumes out 50 to a row, 2 apart in x and in z. Volume 123 is in column 23 of row 2, so
// it lands at (-4, 0.5, -36); the last one, 1999, lands at (48, 0.5, 38). Both sides place by this
// function, which lets the index serve as a common name for a volume.
Vec3 Slot(int i) { return {static_cast<float>(i % 50) * 2.0f - 50, 0.5f, static_cast<float>(i / 50) * 2.0f - 40}; }

// The fixed seed gives the same points in every repetition. The braces evaluate x, y, z from left
// to right, so the order of the draws is fixed too.
std::vector<Vec3> Points() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-50, 50), z(-40, 40), y(0, 2);
    std::vector<Vec3> p(QUERIES);
    for (auto& v : p) v = {x(rng), y(rng), z(rng)};
    return p;
}

// The times start huge so that the first measured round replaces them in std::min. The -1 stands
// for "not measured yet".
double g_ours = 1e30, g_raw = 1e30, g_allocsPerQuery = -1;
long g_foundOurs = 0, g_foundRaw = 0;
// It also starts at -1, which main treats like a mismatch: a run in which the comparison did not
// take place ends with exit code 1.
long g_differing = -1;  // queries whose two answers differ

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The volumes each query found, by grid slot, sorted.
using Answers = std::vector<std::vector<int>>;

// Our side: an engine holding the still volumes, and the table that turns a found volume back into
// its grid slot.
struct OursSide {
    Engine engine{EngineConfig{}};
    // Members are initialised in the order they are declared, so engine has to stay above this
    // reference, which is taken from it.
    Physics& physics = *bench::WithGameSystems(engine).Get<Physics>();
    std::vector<std::pair<const ContactVolume*, int>> slots;  // sorted by volume
    std::vector<ContactVolume*> found;

    OursSide() {
        World& w = engine.GetWorld();
        for (int i = 0; i < VOLUMES; ++i) {
            SceneObject* o = w.CreateObject("V");
            o->SetPosition(Slot(i));
            ContactVolume* v = nullptr;
            // The shape follows from i % 3, and RawSide must use the same cycle. The sizes have to
            // match as well, though the units differ: size here is the full edge, where Bullet
            // takes half of it, and height includes the round ends, where Bullet's does not.
            switch (i % 3) {
                case 0: {
                    auto* b = o->AddComponent<BoxVolume>();
                    b->size = {1, 1, 1};
                    v = b;
                    break;
                }
                case 1: {
                    auto* b = o->AddComponent<SphereVolume>();
                    b->radius = 0.5f;
                    v = b;
                    break;
                }
                default: {
                    auto* c = o->AddComponent<CapsuleVolume>();
                    c->radius = 0.3f;
                    c->height = 1.0f;
                    v = c;
                }
            }
            slots.emplace_back(v, i);
        }
        // Round looks volumes up with a binary search, which needs this order.
        std::sort(slots.begin(), slots.end());
        found.reserve(256);
        physics.OverlapSphere({0, 0, 0}, RADIUS, found);  // grows the buffers once
    }

    // Times one pass over the points. When answers is given, a second pass repeats the queries and
    // records the slots, so that the bookkeeping counts neither in the time nor in the
    // allocations.
    double Round(const std::vector<Vec3>& points, Answers* answers) {
        long total = 0;
        // Counted from before the loop to after it, then divided by the queries. Each round
        // overwrites the figure, so main prints that of the last round.
        const long long allocs = benchalloc::Count();
        const auto t0 = std::chrono::steady_clock::now();
        for (const Vec3& p : points) {
            physics.OverlapSphere(p, RADIUS, found);
            total += static_cast<long>(found.size());
        }
        const auto t1 = std::chrono::steady_clock::now();
        g_allocsPerQuery = static_cast<double>(benchalloc::Count() - allocs) / QUERIES;
        g_foundOurs = total;
        if (answers) {
            answers->clear();
            for (const Vec3& p : points) {
                physics.OverlapSphere(p, RADIUS, found);
                auto& a = answers->emplace_back();
                for (const ContactVolume* v : found) {
                    // Slots start at 0, so (v, -1) sorts just before the entry (v, slot) and
                    // lower_bound lands on that entry. This relies on each found volume being in
                    // the table.
                    a.push_back(std::lower_bound(slots.begin(), slots.end(), std::make_pair(v, -1))->second);
                }
                // The two sides may find the same volumes in a different order; sorting lets the
                // answers be compared as plain vectors.
                std::sort(a.begin(), a.end());
            }
        }
        return Seconds(t0, t1);
    }
};

// Bullet used directly: its broadphase's box query gives the candidates, and each
// candidate's own shape decides, in the shape's frame (the same exact test as ours).
struct RawSide {
    // The world keeps pointers to the four members above it, so they must be declared first and
    // thereby outlive it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // One shape of each kind is shared by all objects that use it. Bullet's capsule height covers
    // the straight part alone: 1.0 - 2 * 0.3 = 0.4.
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ball{0.5f};
    btCapsuleShape capsule{0.3f, 0.4f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<const btCollisionObject*> found;

    // Receives each object whose box meets the query's box and keeps those that pass the exact
    // test. The side, centre and radius must be set before the query starts.
    struct Candidates final : btBroadphaseAabbCallback {
        RawSide* side = nullptr;
        btVector3 centre;
        float radius = 0;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (Touches(*o, centre, radius)) side->found.push_back(o);
            return true;
        }
    };

    // Moves the sphere's centre into the shape's own frame, finds the nearest point of the shape's
    // core there, and compares squared distances, which saves the square root. Touching exactly
    // counts as a hit.
    static bool Touches(const btCollisionObject& o, const btVector3& centre, float radius) {
        const btVector3 local = o.getWorldTransform().invXform(centre);
        const btCollisionShape* s = o.getCollisionShape();
        switch (s->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                // Bullet stores a box shrunk by its collision margin; this call gives the full
                // half extents back. Clamping the centre to them yields the nearest point of the
                // box, or the centre itself when it lies inside. A centre at (2, 0, 0) gives (0.5,
                // 0, 0) and 2.25 <= 4, a hit.
                const btVector3 half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
                const btVector3 q(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                                  std::clamp(local.z(), -half.z(), half.z()));
                return (local - q).length2() <= radius * radius;
            }
            case SPHERE_SHAPE_PROXYTYPE: {
                const float r = static_cast<const btSphereShape*>(s)->getRadius() + radius;
                return local.length2() <= r * r;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* c = static_cast<const btCapsuleShape*>(s);
                const int axis = c->getUpAxis();
                const float h = c->getHalfHeight();
                btVector3 d = local;
                // Takes off the part of the offset that the capsule's middle segment covers,
                // leaving the distance to that segment. With h = 0.2, a centre at (2.2, 0.5, 0)
                // becomes (2.2, 0.3, 0): 4.93 <= 2.3 * 2.3 = 5.29, a hit.
                d[axis] -= std::clamp(local[axis], -h, h);
                const float r = c->getRadius() + radius;
                return d.length2() <= r * r;
            }
            default: return false;
        }
    }

    RawSide() {
        for (int i = 0; i < VOLUMES; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(i % 3 == 0 ? static_cast<btCollisionShape*>(&box) : i % 3 == 1 ? static_cast<btCollisionShape*>(&ball) : &capsule);
            const Vec3 p = Slot(i);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Carries the grid slot, so that Round can name a found object without a table.
            o->setUserIndex(i);
            world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
        world.updateAabbs();
        found.reserve(256);
    }
    // Members are destroyed in reverse order, so the objects would go before the world that still
    // lists them. They are taken out of it here first.
    ~RawSide() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }

    void Query(const Vec3& p, Candidates& cb) {
        found.clear();
        cb.centre = btVector3(p.x, p.y, p.z);
        const btVector3 r(RADIUS, RADIUS, RADIUS);
        // The box around the sphere also takes in corners that the sphere does not reach, which is
        // why each candidate still goes through Touches.
        broadphase.aabbTest(cb.centre - r, cb.centre + r, cb);
    }

    // Mirrors OursSide::Round step for step, with the same untimed second pass, so that the two
    // times cover the same work.
    double Round(const std::vector<Vec3>& points, Answers* answers) {
        Candidates cb;
        cb.side = this;
        cb.radius = RADIUS;
        long total = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const Vec3& p : points) {
            Query(p, cb);
            total += static_cast<long>(found.size());
        }
        const auto t1 = std::chrono::steady_clock::now();
        g_foundRaw = total;
        if (answers) {
            answers->clear();
            for (const Vec3& p : points) {
                Query(p, cb);
                auto& a = answers->emplace_back();
                for (const btCollisionObject* o : found) a.push_back(o->getUserIndex());
                std::sort(a.begin(), a.end());
            }
        }
        return Seconds(t0, t1);
    }
};

void OursAndRawAlternating(benchmark::State& state) {
    OursSide ours;
    RawSide raw;
    const auto points = Points();
    Answers oursAnswers, rawAnswers;
    // These rounds give the answers to compare and warm both sides up; their times are dropped.
    ours.Round(points, &oursAnswers);
    raw.Round(points, &rawAnswers);
    g_differing = 0;
    for (size_t q = 0; q < points.size(); ++q) g_differing += oursAnswers[q] != rawAnswers[q];
    // A ratio between sides that disagree would mean nothing, so no round is timed and main then
    // returns 1 before it prints the figures.
    if (g_differing) {
        state.SkipWithError("the two sides found different volumes");
        return;
    }
    for (auto _ : state) {
        const double o = ours.Round(points, nullptr);
        const double r = raw.Round(points, nullptr);
        g_ours = std::min(g_ours, o);
        g_raw = std::min(g_raw, r);
        // The benchmark uses manual time, so each iteration has to report its own; the figures
        // come from the two minima instead.
        state.SetIterationTime(o + r);
    }
}

// Three iterations in each of three repetitions: the best of nine rounds per side. Each repetition
// builds both scenes anew.
BENCHMARK(OursAndRawAlternating)->Iterations(3)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("volumes found: ours %ld, raw Bullet %ld; queries answered differently: %ld\n", g_foundOurs, g_foundRaw,
                g_differing);
    if (g_differing != 0) return 1;
    std::printf("figure: overlap_vs_bullet %.3f ratio\n", g_ours / g_raw);
    std::printf("figure: overlap_allocs %.2f count\n", g_allocsPerQuery);
    return 0;
}
