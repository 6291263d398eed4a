/*
 * Runs real engine frames inside a test. Each Rig owns one engine and exposes that engine's world
 * and physics system, so a test fills the scene through the helpers, advances it with Frames and
 * then inspects the outcome. The object pointers the helpers return belong to that world and must
 * not be used after the rig is gone. A Recorder added to an object logs its contact begins in
 * order of arrival.
 */
#pragma once
// A headless engine with the physics system, and helpers to build small scenes in code.

#include <functional>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"
#include "platform/scene/project.h"
#include "platform/scene/world.h"
#include "support/module_engine.h"

namespace physics_test {

using namespace platform;

// Counts the contact begins its object receives; `onTrigger`/`onCollision` run inside the handler.
class Recorder final : public Component {
public:
    // Values copied at the moment of contact, so they can be read after the other object is gone.
    // Trigger entries keep both vectors at zero.
    struct Seen {
        std::string otherTag;
        std::string otherObject;
        bool otherHasBody = false;
        Vec3 normal{0};
        Vec3 relativeVelocity{0};
    };
    std::vector<Seen> triggers;
    std::vector<Seen> collisions;
    // Both callbacks may stay empty. They run after the entry is stored, so a callback already
    // finds the current contact in the list.
    std::function<void(ContactVolume&)> onTrigger;
    std::function<void(const Collision&)> onCollision;

    void OnTriggerBegin(ContactVolume& other) override {
        triggers.push_back({other.Tag(), other.Object().name, other.AttachedBody() != nullptr, {}, {}});
        if (onTrigger) onTrigger(other);
    }
    void OnCollisionBegin(const Collision& c) override {
        collisions.push_back({c.other->Tag(), c.otherObject->name, c.otherBody != nullptr, c.normal, c.relativeVelocity});
        if (onCollision) onCollision(c);
    }
};

// Puts the asset root (and the asset cache, which does not know roots) back afterwards.
struct AssetRootGuard {
    std::filesystem::path previous = Assets::Root();
    AssetRootGuard() { Assets::ClearCache(); }
    ~AssetRootGuard() {
        Assets::SetRoot(previous);
        Assets::ClearCache();
    }
};

struct Rig {
    explicit Rig(EngineConfig cfg = {}) : engine(cfg), world(engine.GetWorld()), physics(*engine.Get<Physics>()) {}

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }

    // A static box, top face at y = top.
    SceneObject* Ground(float top = 0, const std::string& tag = "Ground", Vec3 size = {20, 1, 20}) {
        SceneObject* g = world.CreateObject("Ground");
        g->tag = tag;
        // The box is centred on its object: top 0 with size.y 1 puts the centre at y = -0.5.
        g->SetPosition({0, top - size.y / 2, 0});
        g->AddComponent<BoxVolume>()->size = size;
        return g;
    }

    SceneObject* Ball(const std::string& name, Vec3 at, float radius = 0.5f, float mass = 1) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        auto* b = o->AddComponent<Body>();
        b->mass = mass;
        o->AddComponent<SphereVolume>()->radius = radius;
        return o;
    }

    // Must stay the first member: members are built in order and destroyed in reverse, so the root
    // is saved before the engine exists and restored after it has gone.
    AssetRootGuard assetRoot;
    testsupport::ModuleEngine engine;
    World& world;
    Physics& physics;
};

inline EngineConfig WithAssets(const std::string& folder) {
    EngineConfig cfg;
    cfg.assetDir = std::string(BLASTLINE_FIXTURE_DIR) + "/physics/" + folder;
    return cfg;
}

}  // namespace physics_test
