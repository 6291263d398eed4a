#include "game/weapons/trajectory.h"

#include "game/characters/level_actors.h"
#include "game/characters/player_controller.h"
#include "game/core/object_pool_manager.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/world.h"

namespace game {

using platform::Vec3;

void Trajectory::Describe(platform::FieldTable<Trajectory>& t) {
    t.Field("initOffset", &Trajectory::initOffset)
        .Field("speceficMultiplier", &Trajectory::speceficMultiplier)
        .Field("isPlayer", &Trajectory::isPlayer);
}
BLASTLINE_COMPONENT(Trajectory);

void Trajectory::OnCreate() {
    instance_.Set(*this);
    _lineRenderer = GetComponent<platform::LineRenderer>();
    rb = GetComponent<platform::Body>();
    hitpointHeight = 1.0f;
    _linePoints.reserve(static_cast<size_t>(std::max(_lineSegmentCount, 0)));
}

// The thrower starts charging: no old arc, and a fresh marker (none when the pool is spent).
void Trajectory::OnEnable() {
    if (platform::LineRenderer* line = _lineRenderer.Get()) line->SetPositionCount(0);
    platform::SceneObject* marker = nullptr;
    if (ObjectPoolManager* pool = ObjectPoolManager::Instance())
        marker = pool->GetObject(PoolId::LANDING_MARKER);
    hitpoint = marker;
    if (marker) marker->SetActive(true);
}

void Trajectory::OnFrame() {
    const float f = ThrowerForce() * speceficMultiplier;
    UpdateTrajectory(initOffset * f, rb.Get(), Object().Position());
    SerHitpointPosition();
}

void Trajectory::OnDisable() {
    if (platform::SceneObject* marker = hitpoint.Get()) marker->SetActive(false);
    hitpoint = nullptr;
}

float Trajectory::ThrowerForce() const {
    if (isPlayer) {
        const PlayerController* player = PlayerController::Instance();
        return player ? player->fireForce : 0.0f;
    }
    return LevelActors::CannonForce();
}

// The flight of a body of the arc's mass given F over one physics step, under plain
// gravity; point i is where it is i/N of the way through its return to launch height.
void Trajectory::UpdateTrajectory(const Vec3& force, platform::Body* body, const Vec3& start) {
    const float m = body && body->mass > 0 ? body->mass : 1.0f;
    const float dt = Time().FixedDeltaTime();
    const auto* physics = GetWorld().Service<platform::Physics>();
    const float g = physics ? physics->Gravity().y : -9.81f;
    velocity = force / m * dt;
    flightDuration = g != 0 ? 2.0f * velocity.y / g : 0.0f;
    stepTime = _lineSegmentCount > 0 ? flightDuration / static_cast<float>(_lineSegmentCount) : 0.0f;
    _linePoints.clear();
    for (int i = 0; i < _lineSegmentCount; ++i) {
        stepTimePassed = stepTime * static_cast<float>(i);
        const float s = stepTimePassed;
        _linePoints.push_back(start -
                              Vec3(velocity.x * s, velocity.y * s - 0.5f * g * s * s, velocity.z * s));
    }
    if (platform::LineRenderer* line = _lineRenderer.Get()) {
        line->SetPositionCount(static_cast<int>(_linePoints.size()));
        line->SetPositions(_linePoints);
    }
}

void Trajectory::SerHitpointPosition() {
    const platform::LineRenderer* line = _lineRenderer.Get();
    if (!line) return;
    const Vec3 last = line->GetPosition(line->PositionCount() - 1);
    tempPos = Vec3(last.x, hitpointHeight, last.z);
    if (platform::SceneObject* marker = hitpoint.Get()) marker->SetPosition(tempPos);
}

}  // namespace game
