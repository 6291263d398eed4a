#pragma once
// WaterSplash: the splash effect of pool WATER_SPLASH. Each time it is enabled it plays one
// of the two splash sounds (ids 7 and 8, even odds) on its own audio source.

#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace platform {
class AudioSource;
}

namespace game {

class WaterSplash : public platform::Component {
public:
    platform::Ref<platform::AudioSource> audioSource;  // its own, taken at creation

    static void Describe(platform::FieldTable<WaterSplash>& t);
    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace game
