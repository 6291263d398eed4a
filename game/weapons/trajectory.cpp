#include "game/weapons/trajectory.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/characters/player_controller.h"
#include "game/core/constant.h"
#include "game/core/object_pool_manager.h"
#include "game/core/pool_ids.h"
#include "game/weapons/cannon.h"
#include "game/weapons/explosive_item.h"
#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;
using platform::Vec3;

ProjectileFlight ProjectileFlight::Of(const SceneObject& projectile) {
    ProjectileFlight f;
    f.model.TakeBody(projectile);
    if (const auto* sphere = projectile.GetComponent<platform::SphereVolume>()) {
        const Vec3 s = glm::abs(projectile.LossyScale());
        f.radius = sphere->radius * std::max({s.x, s.y, s.z});
    }
    if (const auto* bomb = projectile.GetComponent<ExplosiveItem>()) {
        f.burstRadius = bomb->explosiveRange;
        f.fuse = bomb->explosiveTimeout;
    }
    return f;
}

void Trajectory::Describe(platform::FieldTable<Trajectory>& t) {
    t.Field("initOffset", &Trajectory::initOffset)
        .Field("speceficMultiplier", &Trajectory::speceficMultiplier, platform::AtLeast(0))
        .Field("isPlayer", &Trajectory::isPlayer)
        .Field("throwPoints", &Trajectory::throwPoints)
        .Field("projectilePool", &Trajectory::projectilePool)
        .Field("landingLayer", &Trajectory::landingLayer);
}
BLASTLINE_COMPONENT(Trajectory);

void Trajectory::OnCreate() {
    instance_.Set(*this);
    _lineRenderer = GetComponent<platform::LineRenderer>();
    rb = GetComponent<platform::Body>();
    _linePoints.reserve(static_cast<size_t>(std::max(_lineSegmentCount, 0)));
    _steps.reserve(256);
    _paths.emplace_back(_lineRenderer.Get());
}

// The thrower starts charging: no old path, and fresh markers (none when the pool is spent).
void Trajectory::OnEnable() {
    _flight = ProjectileFlight{};
    if (platform::Body* body = rb.Get()) _flight.model.mass = body->mass;
    ObjectPoolManager* pool = ObjectPoolManager::Instance();
    if (pool && pool->PoolSize(PoolOf(projectilePool)) > 0) {
        if (const SceneObject* projectile = pool->Copy(PoolOf(projectilePool), 0)) _flight = ProjectileFlight::Of(*projectile);
    }
    CountThrowPoints();
    for (const auto& path : _paths) {
        if (platform::LineRenderer* line = path.Get()) line->SetPositionCount(0);
    }
    TakeMarkers();
}

void Trajectory::OnDisable() {
    for (const auto& marker : _markers) {
        if (SceneObject* m = marker.Get()) m->SetActive(false);
    }
    _markers.clear();
    hitpoint = nullptr;
}

// One marker per throw point, as long as the pool lasts.
void Trajectory::TakeMarkers() {
    ObjectPoolManager* pool = ObjectPoolManager::Instance();
    for (size_t i = _markers.size(); pool && i < Launches(); ++i) {
        SceneObject* marker = pool->GetObject(PoolId::LANDING_MARKER);
        if (!marker) break;
        marker->SetActive(true);
        _markers.emplace_back(marker);
    }
    hitpoint = _markers.empty() ? nullptr : _markers.front().Get();
}

// This frame's throw points, and a path for each: the first is the arc's own line,
// the others are made beside it once, with its look.
void Trajectory::CountThrowPoints() {
    _points.clear();
    if (SceneObject* points = throwPoints.Get()) {
        if (points->ChildCount() == 0) {
            _points.push_back(points);
        } else {
            _points.assign(points->Children().begin(), points->Children().end());
        }
    }
    const platform::LineRenderer* look = _lineRenderer.Get();
    while (look && _paths.size() < Launches()) {
        SceneObject* extra = GetWorld().CreateObject(Object().name + " " + std::to_string(_paths.size()), &Object());
        auto* line = extra->AddComponent<platform::LineRenderer>();
        line->width = look->width;
        line->color = look->color;
        line->endColor = look->endColor;
        line->dotSpacing = look->dotSpacing;
        line->dotSpeed = look->dotSpeed;
        line->dotOutline = look->dotOutline;
        _paths.emplace_back(line);
    }
}

void Trajectory::OnFrame() {
    const float f = ThrowerForce() * speceficMultiplier;
    CountThrowPoints();
    if (_markers.size() < Launches()) TakeMarkers();
    for (size_t i = 0; i < Launches(); ++i) {
        const bool own = _points.empty();  // no throw points: from the arc itself, along initOffset
        const Vec3 start = own ? Object().Position() : _points[i]->Position();
        UpdateTrajectory(own ? initOffset * f : _points[i]->Forward() * f, _flight, start);
        if (i < _paths.size()) {
            if (platform::LineRenderer* line = _paths[i].Get()) line->SetPositions(_linePoints);
        }
        SerHitpointPosition(i);
    }
}

float Trajectory::ThrowerForce() const {
    if (isPlayer) {
        const PlayerController* player = PlayerController::Instance();
        return player ? player->fireForce : 0.0f;
    }
    const Cannon* cannon = Cannon::Instance();
    return cannon ? cannon->fireForce : 0.0f;
}

const platform::LineRenderer* Trajectory::Path(size_t i) const {
    return i < _paths.size() ? _paths[i].Get() : nullptr;
}

// The flight as the physics will fly it, step by step (FlightModel). Every few steps the stretch flown is tested against landingLayer, along
// the projectile's underside, so the flight ends where its sphere first touches.
Vec3 Trajectory::UpdateTrajectory(const Vec3& impulse, const ProjectileFlight& projectile, const Vec3& start) {
    constexpr int STEPS_PER_TEST = 4;
    auto* physics = GetWorld().Service<platform::Physics>();
    FlightModel flight = projectile.model;
    flight.fixedStep = std::max(Time().FixedDeltaTime(), 1e-4f);
    if (physics) flight.gravity = physics->Gravity();
    const float dt = flight.fixedStep;
    const Vec3 under(0, projectile.radius, 0);
    velocity = impulse / std::max(flight.mass, 1e-4f);

    const int steps = std::clamp(static_cast<int>(std::lround(projectile.fuse / dt)), 1, MAX_STEPS);
    _steps.clear();
    _steps.push_back(start);
    Vec3 v = velocity, x = start;
    float end = static_cast<float>(steps);  // the landing, in steps from the launch (fractional)
    landed = false;
    platform::RaycastHit hit;
    for (int n = 1; n <= steps && !landed; ++n) {
        flight.Step(x, v);
        _steps.push_back(x);
        if (n % STEPS_PER_TEST != 0 && n != steps) continue;
        const int from = n - 1 - (n - 1) % STEPS_PER_TEST;
        const Vec3 a0 = _steps[static_cast<size_t>(from)] - under, chord = x - under - a0;
        const float length = glm::length(chord);
        if (physics && length > 1e-5f &&
            physics->Raycast(a0, chord, length, hit, landingLayer.value, /*includeTriggers=*/true)) {
            landed = true;
            end = static_cast<float>(from) + static_cast<float>(n - from) * (hit.distance / length);
            tempPos = hit.point;
        }
    }
    auto at = [&](float s) {
        const float clamped = std::clamp(s, 0.0f, static_cast<float>(_steps.size() - 1));
        const auto i = static_cast<size_t>(clamped);
        if (i + 1 >= _steps.size()) return _steps.back();
        return glm::mix(_steps[i], _steps[i + 1], clamped - static_cast<float>(i));
    };
    float rest = -1e9f;  // after the touch the body slides along what it landed on
    if (landed) {
        // The physics sees the touch in the step after the sphere first overlaps what it
        // lands on, and the burst follows that step: the body bursts a step or two on.
        rest = tempPos.y + projectile.radius;
        end = std::ceil(end) + 1.0f;
        while (_steps.size() <= static_cast<size_t>(end)) {
            flight.Step(x, v);
            _steps.push_back(x);
        }
    }
    auto on = [&](float s) {
        Vec3 p = at(s);
        p.y = std::max(p.y, rest);
        return p;
    };
    const Vec3 burst = on(end);
    if (landed) {
        tempPos = Vec3(burst.x, tempPos.y, burst.z);
    } else {
        // The fuse ends it in mid-air: the marker lies on whatever is under the burst.
        tempPos = physics && physics->Raycast(burst, Vec3(0, -1, 0), 200.0f, hit, landingLayer.value, true)
                      ? hit.point
                      : burst - under;
    }
    flightDuration = end * dt;
    const int n = std::max(_lineSegmentCount, 2);
    stepTime = flightDuration / static_cast<float>(n - 1);
    _linePoints.clear();
    for (int i = 0; i < n; ++i) {
        stepTimePassed = stepTime * static_cast<float>(i);
        _linePoints.push_back(on(end * static_cast<float>(i) / static_cast<float>(n - 1)));
    }
    return burst;
}

void Trajectory::SerHitpointPosition(size_t i) {
    if (i >= _markers.size()) return;
    SceneObject* marker = _markers[i].Get();
    if (!marker) return;
    marker->SetPosition(tempPos + Vec3(0, MARKER_LIFT, 0));
    const float r = std::max(_flight.burstRadius, 0.5f);
    marker->SetLocalScale(Vec3(r, 1, r));
}

}  // namespace game
