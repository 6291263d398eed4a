#pragma once
// FixedDistanceMaker: lines its direct children up alternately left and right of
// the run's centre line (world x = -0.3 for the 1st, 3rd, ... child, +0.3 for the
// 2nd, 4th, ...), once, before its first frame.

#include "platform/scene/fields.h"

namespace game {

class FixedDistanceMaker : public platform::Component {
public:
    static constexpr float SIDE_OFFSET = 0.3f;  // world units

    static void Describe(platform::FieldTable<FixedDistanceMaker>& t);
    void OnStart() override;
};

}  // namespace game
