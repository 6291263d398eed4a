/*
 * Rolls a gate's signed amount and its good or bad look at creation, then may set the gate
 * sliding. The label, the sign and the tint all follow from one roll, so they agree. The slide
 * waits in a routine begun at start.
 */
#include "game/weapons/upgrade_wall.h"

#include <string>

#include "game/core/constant.h"
#include "platform/render/renderer.h"
#include "platform/render/world_text.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"
#include "platform/tween/tweens.h"

namespace game {

void UpgradeWall::Describe(platform::FieldTable<UpgradeWall>& t) {
    t.Field("textMesh", &UpgradeWall::textMesh)
        .Field("goodUpgradeChance", &UpgradeWall::goodUpgradeChance, platform::Between(-1, 99))
        .Field("moveAnimation", &UpgradeWall::moveAnimation)
        .Field("endAnimPosition", &UpgradeWall::endAnimPosition)
        .Field("goodColor", &UpgradeWall::goodColor)
        .Field("badColor", &UpgradeWall::badColor);
}
BLASTLINE_COMPONENT(UpgradeWall);

void UpgradeWall::OnCreate() {
    platform::Random* rng = GetWorld().Service<platform::Random>();
    const int index = rng ? rng->Range(0, static_cast<int>(Constant::UpgradeAmounts.size())) : 0;
    amount = Constant::UpgradeAmounts[static_cast<size_t>(index)];
    const int r = rng ? rng->Range(0, 100) : 0;
    // r runs from 0 to 99, so a chance of 50 accepts the 51 values 0 to 50. Without a random
    // service r is 0, which is good for any chance but -1.
    const bool good = r <= goodUpgradeChance;
    if (platform::WorldText* label = textMesh.Get()) {
        label->SetText((good ? "x" : "-") + std::to_string(amount));
    }
    // Negated only after the label is written; earlier, a bad 10 would read "--10".
    if (!good) amount = -amount;
    // The panel tells good from bad at a glance: its colour keeps its own alpha.
    const platform::Color tint = good ? goodColor : badColor;
    if (auto* panel = GetComponent<platform::Renderer>()) {
        auto material = panel->Material();
        material->SetColor(platform::Color(tint.r, tint.g, tint.b, material->GetColor().a));
    }
}

void UpgradeWall::OnStart() {
    StartRoutine(SlideAfterDelay());
}

platform::Routine UpgradeWall::SlideAfterDelay() {
    co_await platform::WaitSeconds(SLIDE_START_DELAY);
    // Read after the wait, so a change made during the delay still counts.
    if (!moveAnimation) co_return;
    platform::Random* rng = GetWorld().Service<platform::Random>();
    const float leg = static_cast<float>(rng ? rng->Range(1, 3) : 1);
    platform::tween::Move(Object(), endAnimPosition, leg)
        .SetEase(platform::Ease::Linear)
        .SetLoops(-1, platform::LoopType::Yoyo);
}

}  // namespace game
