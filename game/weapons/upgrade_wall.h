#pragma once
// UpgradeWall: a multiplier gate. At creation it draws its amount from
// Constant::UpgradeAmounts and, with a chance of (goodUpgradeChance + 1) in 100
// (-1 never, 99 always), is good ("x10") or else bad ("-10", amount negative).
// A sliding gate starts 0.5 s in and glides to endAnimPosition and back forever, 1 or 2 s a leg.
// The explosive that enters it does the rest (ExplosiveItem).

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {
class WorldText;
}

namespace game {

class UpgradeWall : public platform::Component {
public:
    platform::Ref<platform::WorldText> textMesh;
    int goodUpgradeChance = 50;  // hundredths, see above
    int amount = 0;              // positive good, negative bad, never zero
    bool moveAnimation = false;
    platform::Vec3 endAnimPosition{0};
    // The gate panel's colour (a renderer on the gate's own object), good or bad.
    platform::Color goodColor{0.25f, 0.6f, 1.0f, 1};
    platform::Color badColor{1.0f, 0.3f, 0.25f, 1};

    static constexpr float SLIDE_START_DELAY = 0.5f;

    static void Describe(platform::FieldTable<UpgradeWall>& t);

    void OnCreate() override;
    void OnStart() override;

private:
    platform::Routine SlideAfterDelay();
};

}  // namespace game
