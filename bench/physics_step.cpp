// The physics layer against Bullet used directly, on the same scene: 500 dynamic
// balls dropped on a floor, 200 kinematic capsules walked through them by their
// transforms, 50 triggers; 1,000 steps of 0.02 s, with the touching pairs collected
// after each step. Figures: the time ratio (ours / raw Bullet) and heap allocations
// per steady step of ours.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

#include "alloc_counter.h"

namespace {
using namespace platform;

// Shared by both sides; the scene sizes are set twice, in Ours and in RawBullet, and have to be
// changed together.
constexpr int DYNAMIC = 500, KINEMATIC = 200, TRIGGERS = 50, STEPS = 1000;
constexpr float DT = 0.02f;

// Layers of 25 by 10 balls, 1.2 apart, with the second layer 1.1 higher. Ball 260 is in column 10,
// row 0 of layer 1, so it starts at (-3, 1.6, -6). With a radius of 0.5 no two balls overlap at
// the start, and the lowest ones just touch the floor's top at y = 0.
Vec3 BallStart(int i) { return {static_cast<float>(i % 25) * 1.2f - 15, 0.5f + static_cast<float>(i / 250) * 1.1f, static_cast<float>((i / 25) % 10) * 1.2f - 6}; }
// The place depends on the walker and the step alone, so both sides walk the same paths. The phase
// grows by 0.01 a step, and x stays within 14 and z within 6 of the middle, well inside the floor.
Vec3 WalkerAt(int i, int step) {
    const float phase = static_cast<float>(i) * 0.37f + static_cast<float>(step) * DT * 0.5f;
    return {std::sin(phase) * 14, 1, std::cos(phase * 1.3f) * 6};
}
// Ten to a row, 3 apart: x runs from -15 to 12 and z from -6 to 6, across the ground the walkers
// cover.
Vec3 TriggerAt(int i) { return {static_cast<float>(i % 10) * 3 - 15, 1, static_cast<float>(i / 10) * 3 - 6}; }

// Huge starting values, so that the first round replaces them in std::min.
double g_ours = 1e30, g_raw = 1e30;
double g_allocsPerStep = -1;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One round of ours: the seconds of its steps.
double Ours() {
    {
        // Each round builds its own engine, so it starts from the same scene and not from where
        // the last round left the balls. Building it and tearing it down stay outside the timed
        // part.
        EngineConfig cfg;
        Engine engine(cfg);
        bench::WithGameSystems(engine);
        World& w = engine.GetWorld();
        Physics& physics = *engine.Get<Physics>();
        SceneObject* floor = w.CreateObject("Floor");
        floor->SetPosition({0, -0.5f, 0});
        // A volume without a Body; its counterpart in RawBullet is a body of mass 0. The size is
        // in full edges, twice the half extents given to Bullet there.
        floor->AddComponent<BoxVolume>()->size = {60, 1, 60};
        for (int i = 0; i < DYNAMIC; ++i) {
            SceneObject* o = w.CreateObject("Ball");
            o->SetPosition(BallStart(i));
            o->AddComponent<Body>();
            o->AddComponent<SphereVolume>()->radius = 0.5f;
        }
        std::vector<SceneObject*> walkers;
        for (int i = 0; i < KINEMATIC; ++i) {
            SceneObject* o = w.CreateObject("Walker");
            o->SetPosition(WalkerAt(i, 0));
            o->AddComponent<Body>()->isKinematic = true;
            auto* c = o->AddComponent<CapsuleVolume>();
            c->radius = 0.3f;
            // The full height with the round ends, so Bullet's capsule gets 1.8 - 2 * 0.3 = 1.2.
            c->height = 1.8f;
            walkers.push_back(o);
        }
        for (int i = 0; i < TRIGGERS; ++i) {
            SceneObject* o = w.CreateObject("Zone");
            o->SetPosition(TriggerAt(i));
            auto* b = o->AddComponent<BoxVolume>();
            b->isTrigger = true;
            b->size = {1.5f, 2, 1.5f};
        }
        // The first step is left out of the time, as it is in RawBullet.
        physics.PhysicsStep(DT);
        long allocsAtHalf = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 1; s <= STEPS; ++s) {
            // Counting starts in the middle of the run, when the scene has had time to settle. The
            // count is read before step 500 runs, so steps 500 to 1000 fall in it: 501 steps,
            // hence the + 1 in the divisor below.
            if (s == STEPS / 2) allocsAtHalf = benchalloc::Count();
            // Moving the walkers is part of the timed work on both sides.
            for (int i = 0; i < KINEMATIC; ++i) walkers[static_cast<size_t>(i)]->SetPosition(WalkerAt(i, s));
            physics.PhysicsStep(DT);
        }
        const auto t1 = std::chrono::steady_clock::now();
        g_allocsPerStep = static_cast<double>(benchalloc::Count() - allocsAtHalf) / (STEPS - STEPS / 2 + 1);
        return Seconds(t0, t1);
    }
}

// One round of Bullet used directly, with the world settings ours uses: the seconds of its steps.
double RawBullet() {
    {
        // As ours: room for 1,024 contacts in Bullet's pools.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        // Locals are destroyed in reverse order, so the world, which points to the four objects
        // above it, goes before them.
        btDefaultCollisionConfiguration config(pools);
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81f, 0));
        // As ours: Bullet refreshes the boxes of active bodies only (the walkers never sleep).
        world.setForceUpdateAllAabbs(false);
        // Bodies refer to these by position: 0 floor, 1 ball, 2 walker, 3 trigger. The order of
        // the push_back calls therefore matters. Growing the vector moves the owning pointers, not
        // the shapes, so the addresses held by the bodies stay valid.
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(30, 0.5f, 30)));
        auto floor = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, shapes.back().get()));
        // There is no motion state, so the place is set on the body itself, and before it is
        // added, because adding computes its box from the transform.
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(floor.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
        shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        btVector3 inertia;
        // A ball of mass 1 and radius 0.5 gets 0.4 * 1 * 0.25 = 0.1 on each axis; without it the
        // balls could not turn.
        shapes.back()->calculateLocalInertia(1, inertia);
        for (int i = 0; i < DYNAMIC; ++i) {
            auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, shapes[1].get(), inertia));
            const Vec3 p = BallStart(i);
            rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Bullet scales the spin by (1 - damping) to the power of the step time. With 1 -
            // damping = exp(-0.05) that is exp(-0.05 * DT) per step, a steady decay at a rate of
            // 0.05 per second.
            rb->setDamping(0, 1 - std::exp(-0.05f));
            world.addRigidBody(rb.get());
            objects.push_back(std::move(rb));
        }
        shapes.push_back(std::make_unique<btCapsuleShape>(0.3f, 1.2f));
        std::vector<btRigidBody*> walkers;
        for (int i = 0; i < KINEMATIC; ++i) {
            auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, shapes[2].get()));
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Keeps the walker active even when it seems to rest; an inactive one would no longer
            // have its box refreshed under the setting above, and would be missed at its new
            // place.
            rb->setActivationState(DISABLE_DEACTIVATION);
            const Vec3 p = WalkerAt(i, 0);
            rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Each XOR clears one bit of the full mask, so walkers meet balls and triggers but
            // neither the floor nor one another.
            world.addRigidBody(rb.get(), btBroadphaseProxy::KinematicFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^ btBroadphaseProxy::KinematicFilter);
            walkers.push_back(rb.get());
            objects.push_back(std::move(rb));
        }
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.75f, 1, 0.75f)));
        for (int i = 0; i < TRIGGERS; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes[3].get());
            // Contacts with a trigger are still found and listed, but they push nothing.
            o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
            const Vec3 p = TriggerAt(i);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // A trigger stays where it is, so its box from the moment of adding remains right and
            // needs no refresh.
            o->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(o.get(), btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter);
            objects.push_back(std::move(o));
        }
        // The touching pairs of each step, as a game needs them for its begin events.
        std::vector<std::pair<const void*, const void*>> pairs, previous;
        // Both vectors need the room, since they change places after each step.
        pairs.reserve(4096);
        previous.reserve(4096);
        long begins = 0;
        auto step = [&] {
            // With 0 substeps Bullet advances by exactly the time given, one step per call, and
            // does not gather time for fixed steps.
            world.stepSimulation(DT, 0, DT);
            pairs.clear();
            for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
                // A manifold lives as long as the two boxes overlap, so it may hold no contact
                // point at all; such a pair does not touch.
                if (man->getNumContacts() == 0) continue;
                const void* a = man->getBody0();
                const void* b = man->getBody1();
                // Bullet may name the two bodies in either order. Putting the lower address first
                // makes a pair compare equal from step to step.
                if (a > b) std::swap(a, b);
                pairs.emplace_back(a, b);
            }
            std::sort(pairs.begin(), pairs.end());
            // A pair counts as begun when the last step did not have it. The search needs previous
            // sorted, which it is because pairs is sorted before the swap below.
            for (const auto& p : pairs) begins += !std::binary_search(previous.begin(), previous.end(), p);
            previous.swap(pairs);
        };
        step();
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 1; s <= STEPS; ++s) {
            for (int i = 0; i < KINEMATIC; ++i) {
                const Vec3 p = WalkerAt(i, s);
                walkers[static_cast<size_t>(i)]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            }
            step();
        }
        const auto t1 = std::chrono::steady_clock::now();
        // Nothing else reads the count, so this keeps the compiler from dropping the work behind
        // it.
        benchmark::DoNotOptimize(begins);
        // The objects are declared after the world and so are freed before it; it must let go of
        // them first. The floor is held apart from the others and is removed on its own.
        for (auto& o : objects) world.removeCollisionObject(o.get());
        world.removeRigidBody(floor.get());
        return Seconds(t0, t1);
    }
}

// Rounds alternate (ours, raw, ours, raw ...), so that a change in the machine's
// load falls on both sides alike; each side keeps its best round.
void OursAndRawAlternating(benchmark::State& state) {
    for (auto _ : state) {
        const double ours = Ours();
        const double raw = RawBullet();
        g_ours = std::min(g_ours, ours);
        g_raw = std::min(g_raw, raw);
        // Manual time: the builds of both scenes are not part of what is reported.
        state.SetIterationTime(ours + raw);
        state.counters["ours_ms"] = ours * 1e3;
        state.counters["raw_ms"] = raw * 1e3;
    }
}

// One iteration in each of three repetitions, so each side keeps the best of three rounds.
BENCHMARK(OursAndRawAlternating)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("figure: physics_vs_bullet %.3f ratio\n", g_ours / g_raw);
    std::printf("figure: physics_step_allocs %.2f count\n", g_allocsPerStep);
    return 0;
}
