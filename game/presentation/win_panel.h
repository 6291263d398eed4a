#pragma once
// WinPanel: the "LEVEL N COMPLETE" panel of a won level, up for the win's delay before
// the fade to the next level. The coins the level earned (its kills, coins and chests,
// and the reward for winning it) count up on it over countUpSeconds of real time, so the
// count runs as fast in the finish's slow motion and at any frame rate; coins that come
// in after the win (a chest's last coins) raise the count as they land. Its NEXT button
// goes on at once (UiController::OnNextBtnClick); without a tap the fade comes as always.

#include "platform/scene/fields.h"
#include "platform/ui/ui_graphic.h"

namespace game {

class WinPanel : public platform::Component {
public:
    // --- Scene values
    platform::Ref<platform::UiText> title;   // "LEVEL 7 COMPLETE"
    platform::Ref<platform::UiText> amount;  // "+347", counting up
    platform::Ref<platform::UiText> reward;  // "LEVEL REWARD +235"
    float countUpSeconds = 1.2f;             // real seconds from 0 to the level's coins

    static void Describe(platform::FieldTable<WinPanel>& t);

    void OnFrame() override;

    // Shows the panel for the level `levelTitle` names; `earned` includes `completionReward`.
    void Show(const std::string& levelTitle, int earned, int completionReward);
    // Coins earned after the win: the count goes on to the new total.
    void SetEarned(int earned);
    int Earned() const { return earned_; }
    // What the count shows now.
    int Shown() const { return shown_; }

private:
    void ShowCount();

    int earned_ = 0;
    int shown_ = 0;
    float seconds_ = 0;  // real seconds since Show
};

}  // namespace game
