/*
 * Gives developers a blast on demand. OnStart decides once whether the component stays enabled,
 * and from then on each Space press in OnFrame shows a pooled effect and pushes the bodies around
 * this object. The effect and the push are independent: without a pool or a free copy the bodies
 * still fly, and without physics the effect still shows.
 */
#include "game/tools/test_exp.h"

#include <vector>

#include "game/core/object_pool_manager.h"
#include "game/tools/game_options.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;

void TEST_EXP::Describe(platform::FieldTable<TEST_EXP>& t) {
    t.Field("radius", &TEST_EXP::radius, platform::AtLeast(0))
        .Field("power", &TEST_EXP::power, platform::AtLeast(0))
        .Field("upwardPower", &TEST_EXP::upwardPower, platform::AtLeast(0));
}
BLASTLINE_COMPONENT(TEST_EXP);

void TEST_EXP::OnStart() {
    // A development aid: in an ordinary run it switches itself off.
    const auto* options = GetWorld().Service<GameOptions>();
    // No GameOptions service counts as an ordinary run too.
    if (!options || !options->dev) SetEnabled(false);
}

void TEST_EXP::OnFrame() {
    const auto* input = GetWorld().Service<platform::Input>();
    if (!input || !input->KeyPressed(platform::Key::Space)) return;
    const platform::Vec3 at = Object().Position();
    if (auto* pool = ObjectPoolManager::Instance()) {
        if (SceneObject* effect = pool->GetObject(PoolId::EXPLOSION)) {
            effect->SetPosition(at);
            effect->SetActive(true);
        }
    }
    auto* physics = GetWorld().Service<platform::Physics>();
    if (!physics) return;
    std::vector<platform::ContactVolume*> found;
    physics->OverlapSphere(at, radius, found);
    for (platform::ContactVolume* v : found) {
        // The query returns volumes, so one whose object carries no Body of its own is skipped.
        if (auto* body = v->Object().GetComponent<platform::Body>()) {
            body->AddExplosionForce(power, at, radius, upwardPower);
        }
    }
}

}  // namespace game
