#include "game/presentation/win_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/scene/world.h"
#include "platform/tween/tweens.h"

namespace game {

namespace tween = platform::tween;

void WinPanel::Describe(platform::FieldTable<WinPanel>& t) {
    t.Field("title", &WinPanel::title)
        .Field("amount", &WinPanel::amount)
        .Field("reward", &WinPanel::reward)
        .Field("countUpSeconds", &WinPanel::countUpSeconds, platform::Between(0.1, 10));
}
BLASTLINE_COMPONENT(WinPanel);

void WinPanel::Show(const std::string& levelTitle, int earned, int completionReward) {
    if (title) title->SetText(levelTitle + " COMPLETE");
    if (reward) reward->SetText("LEVEL REWARD +" + std::to_string(completionReward));
    earned_ = std::max(0, earned);
    shown_ = 0;
    seconds_ = 0;
    ShowCount();
    // It pops in on real time, readable from its first frame: the win's slow motion does not hold it back.
    Object().SetLocalScale({0.85f, 0.85f, 0.85f});
    Object().SetActive(true);
    tween::Scale(Object(), 1.0f, 0.15f).SetEase(platform::Ease::OutCubic).SetUpdate(true);
}

void WinPanel::SetEarned(int earned) { earned_ = std::max(earned_, earned); }

void WinPanel::OnFrame() {
    seconds_ += Time().UnscaledDeltaTime();
    ShowCount();
}

// The count eases out: quick at first, slowing as it reaches the total, which it holds
// from countUpSeconds on. Worked out from the time alone, so every frame rate shows the
// same number at the same moment.
void WinPanel::ShowCount() {
    const float t = std::clamp(seconds_ / countUpSeconds, 0.0f, 1.0f);
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    const int now = t >= 1.0f ? earned_ : static_cast<int>(std::floor(static_cast<double>(earned_) * eased));
    if (now == shown_ && seconds_ > 0) return;
    shown_ = now;
    if (amount) amount->SetText("+" + std::to_string(shown_));
}

}  // namespace game
