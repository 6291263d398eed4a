/*
 * Simulates a spray of particles on the CPU and hands the live ones to the render queue. Enabling
 * runs Play, which creates the whole spray at once; OnFrame then ages, moves and removes
 * particles, and Submit reads what is left without changing it. finishing_ ties them together:
 * Play sets it, and OnFrame works only until the last particle is gone.
 */
#include "platform/render/particle_burst.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

void ParticleBurst::Describe(FieldTable<ParticleBurst>& t) {
    t.Field("count", &ParticleBurst::count, AtLeast(0))
        .Field("speed", &ParticleBurst::speed)
        .Field("spread", &ParticleBurst::spread)
        .Field("gravity", &ParticleBurst::gravity)
        .Field("drag", &ParticleBurst::drag, AtLeast(0))
        .Field("lifetime", &ParticleBurst::lifetime, Above(0))
        .Field("size", &ParticleBurst::size, AtLeast(0))
        .Field("endSize", &ParticleBurst::endSize, AtLeast(0))
        .Field("colors", &ParticleBurst::colors)
        .Field("shape", &ParticleBurst::shape)
        .Field("deactivateWhenDone", &ParticleBurst::deactivateWhenDone)
        .Method("Play", &ParticleBurst::Play);
}

// A pooled burst waits inactive until its first play: its room is made with it.
void ParticleBurst::OnBuilt() { particles_.reserve(static_cast<size_t>(std::max(0, count))); }

void ParticleBurst::OnEnable() { Play(); }

void ParticleBurst::OnDisable() {
    particles_.clear();
    finishing_ = false;
}

float ParticleBurst::Next01() {
    // splitmix64: small, good enough for sprays, and the same on every machine.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleBurst::Play() {
    // Seeded by the object's name and the play count, so a run repeats exactly.
    uint64_t seed = 1469598103934665603ull;
    for (char c : Object().name) seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // The play count goes into the high half, so each replay of the same object sprays
    // differently.
    rng_ = seed ^ (uint64_t(++plays_) << 32);

    particles_.clear();
    // Positions are kept in world space from here on: moving the object later does not drag its
    // particles along.
    const Vec3 origin = Object().Position();
    const Quat rot = Object().Rotation();
    const float maxAngle = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    const int n = std::max(0, count);
    particles_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A direction uniformly over the spherical cap within maxAngle of up.
        const float cosMax = std::cos(maxAngle);
        // The cosine is drawn evenly, not the angle, which would crowd the axis. With spread 60,
        // cosMax is 0.5 and a draw of 0.5 gives cosA 0.75, about 41 degrees.
        const float cosA = 1 - Next01() * (1 - cosMax);
        const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
        const float around = Next01() * 6.2831853f;
        const Vec3 dir(sinA * std::cos(around), cosA, sinA * std::sin(around));
        Particle p;
        p.position = origin;
        p.velocity = rot * dir * (speed * (0.6f + 0.4f * Next01()));
        p.age = 0;
        // The floor keeps the division by life in Submit finite.
        p.life = std::max(0.01f, lifetime * (0.7f + 0.3f * Next01()));
        p.spin = Next01() * 6.2831853f;
        p.spinRate = (Next01() - 0.5f) * 20;
        p.color = colors.empty() ? Color::White()
                                 : colors[std::min(colors.size() - 1, size_t(Next01() * float(colors.size())))];
        particles_.push_back(p);
    }
    // Set even for a count of 0, so the next OnFrame still ends the burst and can deactivate the
    // object.
    finishing_ = true;
}

void ParticleBurst::OnFrame() {
    if (!finishing_) return;
    const float dt = Time().DeltaTime();
    // Air drag slows each particle by `drag` × Δt of its speed a 60 fps frame, compounded over longer frames.
    const float keep = 1 - Time().ApproachShare(drag);
    size_t alive = 0;
    for (auto& p : particles_) {
        p.age += dt;
        if (p.age >= p.life) continue;
        p.velocity.y -= gravity * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.spin += p.spinRate * dt;
        // Survivors move down over the dead in place, in order; alive never passes the particle
        // being read.
        particles_[alive++] = p;
    }
    particles_.resize(alive);
    if (particles_.empty()) {
        // Cleared before SetActive, so a burst that stays active does not end again every frame.
        finishing_ = false;
        if (deactivateWhenDone) Object().SetActive(false);
    }
}

void ParticleBurst::Submit(RenderQueue& queue) const {
    const float scale = std::abs(Object().LossyScale().y);
    for (const auto& p : particles_) {
        const float t = p.age / p.life;
        ParticleItem item;
        item.position = p.position;
        // Halfway through life, size 0.3 with endSize 0.5 gives 0.3 × 0.75 = 0.225 at scale 1.
        item.size = size * scale * (1 + (endSize - 1) * t);
        item.spin = p.spin;
        item.color = p.color;
        // The factor is 1 at two thirds, so the fade starts without a jump; at t = 0.9 it is 0.3.
        if (t > 2.0f / 3) item.color.a *= (1 - t) * 3;
        item.shape = shape;
        queue.particles.push_back(item);
    }
}

BLASTLINE_COMPONENT(ParticleBurst);

}  // namespace platform
