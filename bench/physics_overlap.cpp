// OverlapSphere of the physics layer against a direct Bullet contact test, on the
// same 2,000 still volumes (boxes, balls and capsules on a grid): 1,000 queries of
// radius 2 at the same random points. Figure: the time ratio (ours / raw Bullet);
// also the heap allocations per query of ours.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/app/engine.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

#include "alloc_counter.h"

namespace {
using namespace platform;

constexpr int VOLUMES = 2000, QUERIES = 1000;
constexpr float RADIUS = 2;

Vec3 Slot(int i) { return {static_cast<float>(i % 50) * 2.0f - 50, 0.5f, static_cast<float>(i / 50) * 2.0f - 40}; }

std::vector<Vec3> Points() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-50, 50), z(-40, 40), y(0, 2);
    std::vector<Vec3> p(QUERIES);
    for (auto& v : p) v = {x(rng), y(rng), z(rng)};
    return p;
}

double g_ours = 1e30, g_raw = 1e30, g_allocsPerQuery = -1;
long g_foundOurs = 0, g_foundRaw = 0;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void Ours(benchmark::State& state) {
    EngineConfig cfg;
    Engine engine(cfg);
    World& w = engine.GetWorld();
    Physics& physics = *engine.Get<Physics>();
    for (int i = 0; i < VOLUMES; ++i) {
        SceneObject* o = w.CreateObject("V");
        o->SetPosition(Slot(i));
        switch (i % 3) {
            case 0: o->AddComponent<BoxVolume>()->size = {1, 1, 1}; break;
            case 1: o->AddComponent<SphereVolume>()->radius = 0.5f; break;
            default: {
                auto* c = o->AddComponent<CapsuleVolume>();
                c->radius = 0.3f;
                c->height = 1.0f;
            }
        }
    }
    const auto points = Points();
    std::vector<ContactVolume*> found;
    found.reserve(256);
    physics.OverlapSphere({0, 0, 0}, RADIUS, found);  // grows the buffers once
    for (auto _ : state) {
        long total = 0;
        const long allocs = benchalloc::Count();
        const auto t0 = std::chrono::steady_clock::now();
        for (const Vec3& p : points) {
            physics.OverlapSphere(p, RADIUS, found);
            total += static_cast<long>(found.size());
        }
        const auto t1 = std::chrono::steady_clock::now();
        g_allocsPerQuery = static_cast<double>(benchalloc::Count() - allocs) / QUERIES;
        g_foundOurs = total;
        g_ours = std::min(g_ours, Seconds(t0, t1));
        state.SetIterationTime(Seconds(t0, t1));
    }
}

struct Collect final : btCollisionWorld::ContactResultCallback {
    std::vector<const btCollisionObject*>* out;
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (p.getDistance() > 0) return 0;  // Bullet also reports near misses within its margins
        const btCollisionObject* other = a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        if (std::find(out->begin(), out->end(), other) == out->end()) out->push_back(other);
        return 0;
    }
    const btCollisionObject* probe = nullptr;
};

void RawBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btSphereShape ball(0.5f);
    btCapsuleShape capsule(0.3f, 0.4f);
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < VOLUMES; ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(i % 3 == 0 ? static_cast<btCollisionShape*>(&box) : i % 3 == 1 ? static_cast<btCollisionShape*>(&ball) : &capsule);
        const Vec3 p = Slot(i);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    world.updateAabbs();
    btSphereShape probeShape(RADIUS);
    btCollisionObject probe;
    probe.setCollisionShape(&probeShape);
    const auto points = Points();
    std::vector<const btCollisionObject*> found;
    found.reserve(256);
    Collect cb;
    cb.out = &found;
    cb.probe = &probe;
    for (auto _ : state) {
        long total = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const Vec3& p : points) {
            found.clear();
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.contactTest(&probe, cb);
            total += static_cast<long>(found.size());
        }
        const auto t1 = std::chrono::steady_clock::now();
        g_foundRaw = total;
        g_raw = std::min(g_raw, Seconds(t0, t1));
        state.SetIterationTime(Seconds(t0, t1));
    }
    for (auto& o : objects) world.removeCollisionObject(o.get());
}

BENCHMARK(RawBullet)->Iterations(3)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Iterations(3)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("volumes found: ours %ld, raw Bullet %ld\n", g_foundOurs, g_foundRaw);
    std::printf("figure: overlap_vs_bullet %.3f ratio\n", g_ours / g_raw);
    std::printf("figure: overlap_allocs %.2f count\n", g_allocsPerQuery);
    return 0;
}
