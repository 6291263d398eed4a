#pragma once
// ParticleBurst: a one-shot spray of particles (an explosion's puff, confetti).
// It plays each time it is enabled: `count` particles leave the object's position
// along its up axis, within `spread` degrees of it, at `speed` (each one 60–100 %
// of it), fall with `gravity` (world units/s², downward), slow with `drag` and live
// `lifetime` seconds (each 70–100 % of it), fading over their last third.
// When the last particle dies the burst deactivates its object — that is how a
// pooled effect returns to its pool — unless `deactivateWhenDone` is off.
//
// The simulation runs in OnFrame on scaled time, with or without a window, and
// draws its own random numbers (it never shifts the game's random stream).

#include <cstdint>
#include <vector>

#include "platform/render/render_queue.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace platform {

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::array names{"round", "square"};
};

class ParticleBurst : public Component {
public:
    int count = 24;
    float speed = 6;        // world units/s
    float spread = 60;      // degrees from the object's up axis (180: every way)
    float gravity = 9.81f;  // world units/s², downward
    float drag = 1;         // 1/s: velocity loses this fraction per second
    float lifetime = 1;     // seconds
    float size = 0.3f;      // world units
    float endSize = 0.5f;   // fraction of the size at the end of a life
    std::vector<Color> colors{Color(1, 0.8f, 0.3f), Color(1, 0.45f, 0.15f)};
    ParticleShape shape = ParticleShape::Round;
    bool deactivateWhenDone = true;

    static void Describe(FieldTable<ParticleBurst>& t);

    void OnBuilt() override;  // room for `count` particles
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    // Starts a new burst now (what enabling does).
    void Play();
    int AliveCount() const { return static_cast<int>(particles_.size()); }
    bool Playing() const { return !particles_.empty(); }

    void Submit(RenderQueue& queue) const;

private:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float life;
        float spin;
        float spinRate;
        Color color;
    };
    float Next01();  // 0..1, from this burst's own generator

    std::vector<Particle> particles_;
    uint64_t rng_ = 0;
    uint32_t plays_ = 0;
    bool finishing_ = false;  // played, and the last particle has not died yet
};

}  // namespace platform
