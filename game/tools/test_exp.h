#pragma once
// TEST_EXP: a development aid, live only in --dev runs. Each Space press shows an
// explosion effect (pool EXPLOSION) at its position and blows every body within `radius`
// away (any layer). It damages nothing.

#include "platform/scene/fields.h"

namespace game {

class TEST_EXP : public platform::Component {
public:
    float radius = 5;       // world units
    float power = 1000;     // explosion force, newtons
    float upwardPower = 3;  // upwards modifier, world units

    static void Describe(platform::FieldTable<TEST_EXP>& t);
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace game
