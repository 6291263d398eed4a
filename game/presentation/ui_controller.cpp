#include "game/presentation/ui_controller.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "game/boss/boss.h"
#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/gamemanager.h"
#include "game/core/level_manager.h"
#include "game/core/level_outcomes.h"
#include "game/core/save_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_fade_controller.h"
#include "game/presentation/win_panel.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace game {

using platform::Ease;
using platform::LoopType;
using platform::SceneObject;
namespace tween = platform::tween;

void UiController::Describe(platform::FieldTable<UiController>& t) {
    t.Field("gameStatus", &UiController::gameStatus)
        .Field("menuPanel", &UiController::menuPanel)
        .Field("HTP_Transform", &UiController::HTP_Transform)
        .Field("gameplayPanel", &UiController::gameplayPanel)
        .Field("pauseButton", &UiController::pauseButton)
        .Field("popupTransform", &UiController::popupTransform)
        .Field("popupText", &UiController::popupText)
        .Field("tutorialPopup", &UiController::tutorialPopup)
        .Field("tutorial", &UiController::tutorial)
        .Field("pausePanel", &UiController::pausePanel)
        .Field("resumeButton", &UiController::resumeButton)
        .Field("restartButton", &UiController::restartButton)
        .Field("blockPanel", &UiController::blockPanel)
        .Field("levelTitle", &UiController::levelTitle)
        .Field("coinText", &UiController::coinText)
        .Field("coin", &UiController::coin, platform::AtLeast(0))
        .Field("tagline", &UiController::tagline)
        .Field("truckLine", &UiController::truckLine)
        .Field("duelLine", &UiController::duelLine)
        .Field("loseBanner", &UiController::loseBanner)
        .Field("loseBannerText", &UiController::loseBannerText)
        .Field("retryLabel", &UiController::retryLabel)
        .Field("escapedText", &UiController::escapedText)
        .Field("hitText", &UiController::hitText)
        .Field("retryText", &UiController::retryText)
        .Field("nextText", &UiController::nextText)
        .Field("escapedBannerY", &UiController::escapedBannerY)
        .Field("hitBannerY", &UiController::hitBannerY)
        .Field("winPanel", &UiController::winPanel)
        .Method("OnPlayBtnClick", &UiController::OnPlayBtnClick)
        .Method("OnPauseBtnClick", &UiController::OnPauseBtnClick)
        .Method("OnResumeBtnClick", &UiController::OnResumeBtnClick)
        .Method("OnRestartBtnClick", &UiController::OnRestartBtnClick)
        .Method("OnRetryBtnClick", &UiController::OnRetryBtnClick)
        .Method("OnNextBtnClick", &UiController::OnNextBtnClick)
        .Method("CloseTutorial", &UiController::CloseTutorial)
        .Method("ChangeCoin", &UiController::ChangeCoin)
        .Method("ChangeGamestatus", &UiController::ChangeGamestatus);
}
BLASTLINE_COMPONENT(UiController);

// ---------------------------------------------------------------- what the interface hears

namespace {

UiController* TheInterface() { return UiController::Instance(); }

void AddPauseToReport(platform::World& world, nlohmann::json& report) {
    // Whether the pause panel is up, and where its Resume button stands (the centre,
    // as fractions of the screen), for a run driven from outside (the browser test).
    const UiController* ui = UiController::Instance();
    const platform::SceneObject* panel = ui ? ui->pausePanel.Get() : nullptr;
    if (!panel) return;
    nlohmann::json pause = {{"shown", panel->ActiveInHierarchy()}};
    const platform::SceneObject* resume = ui->resumeButton.Get();
    const auto* rect = resume ? resume->GetComponent<platform::UiRect>() : nullptr;
    const auto* layout = world.Service<platform::Ui>();
    // (Laid out in the frame after it was shown.)
    if (panel->ActiveInHierarchy() && rect && rect->ScreenRect().width > 0 && layout && layout->ScreenSize().x > 0 &&
        layout->ScreenSize().y > 0) {
        const platform::Vec2 at = rect->ScreenRect().Center() / layout->ScreenSize();
        pause["resume"] = {at.x, at.y};
    }
    report["pausePanel"] = pause;
}

}  // namespace

BLASTLINE_HEARS(CoinsEarned, Interface, [](const CoinsEarned& e) {
    if (UiController* ui = TheInterface()) ui->ChangeCoin(e.amount);
});
// The level won: the pause button goes (the player has stopped) and the completion reward is paid.
BLASTLINE_HEARS(LevelWon, Interface, [](const LevelWon&) {
    UiController* ui = TheInterface();
    if (!ui) return;
    if (PlayerController::Instance()) ui->TogglePauseButton(false);
    const LevelManager* level = LevelManager::Instance();
    ui->LevelComplete(level ? level->CompletionReward() : 0);
});
// The player's death takes the pause button away (the lose banner comes with the fade).
BLASTLINE_HEARS(LevelLost, Interface, [](const LevelLost& e) {
    if (UiController* ui = TheInterface(); ui && e.PlayerDied()) ui->TogglePauseButton(false);
});
BLASTLINE_HEARS(ScreenAsked, Interface, [](const ScreenAsked& e) {
    if (UiController* ui = TheInterface()) ui->ChangeGamestatus(e.status);
});
BLASTLINE_HEARS(PromptAsked, Interface, [](const PromptAsked& e) {
    if (UiController* ui = TheInterface()) ui->TutorialPopup(e.text, e.seconds);
});
BLASTLINE_HEARS(AimHeld, Interface, [](const AimHeld&) {
    if (UiController* ui = TheInterface(); ui && ui->tutorial) ui->CloseTutorial();
});
BLASTLINE_HEARS(Quitting, Interface, [](const Quitting&) {
    if (UiController* ui = TheInterface()) ui->SaveOnQuit();
});
BLASTLINE_HEARS(Reporting, Interface, [](const Reporting& e) { AddPauseToReport(e.world, e.report); });

// Registered at creation, so Instance() can already return this object before OnStart has filled
// the labels.
void UiController::OnCreate() { instance_.Set(*this); }

void UiController::OnStart() { StartRoutine(StartUp()); }

platform::Routine UiController::StartUp() {
    // Read ahead of the wait, so the title and coins do not lag behind by the quarter second that
    // the pulses do.
    LoadSave();
    co_await platform::WaitSeconds(0.25);
    // Endless pulses; those of the pause panel run on real time, so they go on while paused.
    Pulse(HTP_Transform.Get(), false, -1);
    Pulse(resumeButton.Get(), true, RESUME_PULSE_ID);
    Pulse(restartButton ? &restartButton->Object() : nullptr, true, RESTART_PULSE_ID);
}

// Swings the target between its current scale and 1.1, one second each way, without end. A
// negative id leaves the tween untagged, so it cannot be killed by id as OnPauseBtnClick does with
// the Restart pulse.
void UiController::Pulse(SceneObject* target, bool unscaled, int id) {
    if (!target) return;
    auto t = tween::Scale(*target, 1.1f, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    if (unscaled) t.SetUpdate(true);
    if (id >= 0) t.SetId(id);
}

// Fills the menu labels and takes over the stored coin total. The total replaces whatever coin
// held; earnings that ChangeCoin has already stored are part of it and survive. With no save
// controller the scene's coin value is shown but coinLoaded_ stays false, which keeps it from
// being stored. With no level manager the title reads "LEVEL 0".
void UiController::LoadSave() {
    const LevelManager* level = LevelManager::Instance();
    if (levelTitle) {
        if (level && level->BONUS_LEVEL) {
            levelTitle->SetText("BONUS LEVEL ");
        } else {
            levelTitle->SetText("LEVEL " + std::to_string(level ? level->Level : 0));
        }
    }
    // A level with a boss is a duel at the cannon; the others are a race against the truck.
    if (tagline) tagline->SetText(Boss::Instance() ? duelLine : truckLine);
    if (const SaveController* save = SaveController::Instance()) {
        coin = save->Coin();
        coinLoaded_ = true;
    }
    if (coinText) coinText->SetText(std::to_string(coin));
}

void UiController::ChangeGamestatus(GameStatus status) {
    gameStatus = status;
    switch (status) {
        case GameStatus::Playing:
            SetActive(menuPanel, false);
            SetActive(gameplayPanel, true);
            break;
        case GameStatus::Win:
            // NEXT may have started the fade already: the win's own wait then finds nothing to do.
            if (_leaving) break;
            _leaving = true;
            if (UiFadeController* fade = UiFadeController::Instance()) fade->Fade(true, false);
            break;
        case GameStatus::Hide:
            SetActive(menuPanel, false);
            SetActive(gameplayPanel, false);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- buttons

void UiController::OnPlayBtnClick() {
    if (CameraController* camera = CameraController::Instance()) camera->ChangeViewAngle(ViewAngle::Gameplay, 0.2f);
    gameStatus = GameStatus::Playing;
    SetActive(menuPanel, false);
    SetActive(gameplayPanel, true);
    // Comes last, so whatever StartGame sets off already finds IsPlaying() true and the gameplay
    // panel up.
    if (Gamemanager* gm = Gamemanager::Instance()) gm->StartGame();
}

void UiController::OnPauseBtnClick() {
    // Pause stops scaled time alone; the fixed physics step stays as it is.
    Time().SetTimeScale(0);
    SetListenerVolume(0);
    const LevelManager* level = LevelManager::Instance();
    if (restartButton) {
        if (level && level->BONUS_LEVEL) {
            // A bonus level cannot be replayed: the Restart button stands still and cannot be pressed.
            tween::Kill(GetWorld(), RESTART_PULSE_ID);
            // Killing the pulse leaves the button at whatever scale it had reached, up to 1.1, so
            // it is set back to full size by hand.
            restartButton->Object().SetLocalScale({1, 1, 1});
            restartButton->SetInteractable(false);
        } else {
            Pulse(&restartButton->Object(), true, RESTART_PULSE_ID);
            restartButton->SetInteractable(true);
        }
    }
    SetActive(pausePanel, true);
}

void UiController::OnApplicationPause(bool paused) {
    // Only where the player could have paused: a level being played with its pause
    // button up (not in the menu, a tutorial prompt, a won or lost level), and not twice.
    if (!paused || !IsPlaying() || _lost) return;
    const SceneObject* button = pauseButton.Get();
    const SceneObject* panel = pausePanel.Get();
    if (!button || !button->ActiveInHierarchy() || !panel || panel->ActiveSelf()) return;
    OnPauseBtnClick();
}

void UiController::OnResumeBtnClick() {
    Time().SetTimeScale(1);
    SetListenerVolume(1);
    SetActive(pausePanel, false);
}

void UiController::OnRestartBtnClick() {
    // The second argument is the restart flag, the one OnRetryBtnClick fills from _loseRestart;
    // true asks for the same level again.
    if (UiFadeController* fade = UiFadeController::Instance()) fade->Fade(true, true);
}

void UiController::OnRetryBtnClick() {
    if (UiFadeController* fade = UiFadeController::Instance()) fade->Fade(true, _loseRestart);
}

void UiController::OnNextBtnClick() { ChangeGamestatus(GameStatus::Win); }

// ---------------------------------------------------------------- the lost level

void UiController::ShowLoseBanner(LoseReason reason, bool restart) {
    if (_lost) return;  // the first ending counts
    // A player hit after its win (by a falling boss, say) has still won: the win's fade goes on.
    if (const auto* outcomes = GetWorld().Service<LevelOutcomes>()) {
        if (const LevelOutcomes::Entry* end = outcomes->Ending(); end && end->outcome == LevelOutcomes::Outcome::Won)
            return;
    }
    _lost = true;
    _loseRestart = restart;
    if (loseBannerText) loseBannerText->SetText(reason == LoseReason::CrowdEscaped ? escapedText : hitText);
    if (retryLabel) retryLabel->SetText(restart ? retryText : nextText);
    if (SceneObject* banner = loseBanner.Get()) {
        if (auto* rect = banner->GetComponent<platform::UiRect>())
            rect->anchoredPosition.y = reason == LoseReason::CrowdEscaped ? escapedBannerY : hitBannerY;
    }
    SetActive(pauseButton, false);
    _pauseButtonWanted = false;
    // Up at the moment of the loss, so that it is read before the fade: a short pop on real
    // time from nearly full size, readable from its first frame.
    if (SceneObject* banner = loseBanner.Get()) {
        banner->SetLocalScale({0.85f, 0.85f, 0.85f});
        banner->SetActive(true);
        tween::Scale(*banner, 1.0f, 0.15f).SetEase(Ease::OutCubic).SetUpdate(true);
    }
}

// Looks at the banner object and not at _lost, which turns true a whole loseBannerDelay before
// LoseBannerIn activates the banner.
bool UiController::LoseBannerShown() const { return loseBanner && loseBanner->ActiveSelf(); }

// ---------------------------------------------------------------- the won level

void UiController::LevelComplete(int completionReward) {
    if (_completed || _lost) return;
    // A level lost first (the runner struck down before the boss fell) stays lost.
    if (const auto* outcomes = GetWorld().Service<LevelOutcomes>()) {
        if (const LevelOutcomes::Entry* end = outcomes->Ending(); end && end->outcome != LevelOutcomes::Outcome::Won)
            return;
    }
    _completed = true;
    ChangeCoin(completionReward);
    if (WinPanel* panel = winPanel.Get()) {
        const LevelManager* level = LevelManager::Instance();
        const std::string name = level && level->BONUS_LEVEL ? "BONUS LEVEL" : "LEVEL " + std::to_string(level ? level->Level : 0);
        panel->Show(name, _levelCoins, completionReward);
    }
}

bool UiController::WinPanelShown() const { return winPanel && winPanel->Object().ActiveSelf(); }

// ---------------------------------------------------------------- prompts

void UiController::PopupText(const std::string& text, float delay) {
    if (!popupTransform) return;
    if (popupText) popupText->SetText(text);
    // The callback holds a Ref instead of this, so it finds null and does nothing if the interface
    // is gone when the growth ends.
    platform::Ref<UiController> self(this);
    tween::Scale(*popupTransform, 1.0f, 0.1f).SetEase(Ease::Linear).SetUpdate(true).OnComplete([self, delay] {
        if (UiController* ui = self.Get()) ui->StartRoutine(ui->PopupDelay(delay, 0));
    });
}

void UiController::TutorialPopup(const std::string& text, float delay) {
    SetActive(pauseButton, false);
    // Set before the growth starts, because the callback below reads it to tell whether
    // CloseTutorial came first.
    tutorial = true;
    SetTimeScale(TUTORIAL_TIME_SCALE, true);
    if (!tutorialPopup) return;
    tutorialPopup->SetText(text);
    platform::Ref<UiController> self(this);
    // The growth must run on real time: at the tutorial's scale of 0.1, a tween of 0.1 scaled
    // seconds would take a full real second.
    tween::Scale(tutorialPopup->Object(), 1.0f, 0.1f).SetEase(Ease::Linear).SetUpdate(true).OnComplete([self, delay] {
        UiController* ui = self.Get();
        // A touch during the growth has closed the prompt already: nothing is left to close later.
        if (ui && ui->tutorial) ui->_tutorialClose = ui->StartRoutine(ui->PopupDelay(delay, 1));
    });
}

// Closes a prompt after delay real seconds: id 0 is the general one, id 1 the tutorial one. Only
// id 1 also gives back the pause button and normal speed, the same steps CloseTutorial takes for a
// touch.
platform::Routine UiController::PopupDelay(float delay, int id) {
    co_await platform::WaitRealSeconds(delay);
    SceneObject* target = nullptr;
    if (id == 1) {
        RestorePauseButton();
        tutorial = false;
        SetTimeScale(1, true);
        target = tutorialPopup ? &tutorialPopup->Object() : nullptr;
    } else if (id == 0) {
        target = popupTransform.Get();
    }
    // This shrink runs on scaled time. For the tutorial prompt the scale is already back at 1, so
    // it takes 0.1 real seconds; a general prompt closing during the slow motion takes ten times
    // as long.
    if (target) tween::Scale(*target, 0.0f, 0.1f).SetEase(Ease::Linear);
}

// Closes the tutorial prompt ahead of its delay. A touch can come at two moments: during the
// growth, when clearing the flag keeps the callback from scheduling a close, or after it, when the
// scheduled close has to be stopped.
void UiController::CloseTutorial() {
    RestorePauseButton();
    tutorial = false;
    // Left running, PopupDelay would wake later and set the time scale to 1 again, ending a pause
    // or another slow motion begun in the meantime.
    StopRoutine(_tutorialClose);
    SetTimeScale(1, true);
    if (tutorialPopup) tween::Scale(tutorialPopup->Object(), 0.0f, 0.1f).SetEase(Ease::Linear);
}

// ---------------------------------------------------------------- coins and toggles

void UiController::ChangeCoin(int amount) {
    // Earned before this interface read the total: read it first, so the
    // earning adds to the player's coins instead of replacing them.
    if (!coinLoaded_) {
        if (const SaveController* save = SaveController::Instance()) {
            coin = save->Coin();
            coinLoaded_ = true;
        }
    }
    // A total at the most an int holds stays there (said once) rather than wrapping
    // round to a debt of two billion, which the store would keep.
    int64_t total = static_cast<int64_t>(coin) + amount;
    if (total > std::numeric_limits<int>::max() || total < std::numeric_limits<int>::min()) {
        total = total > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        if (!coinLimitSaid_) platform::Log::Warn("UiController: the coin total stays at " + std::to_string(total) +
                                                 ", the most it can hold");
        coinLimitSaid_ = true;
    }
    coin = static_cast<int>(total);
    if (coinText) coinText->SetText(std::to_string(coin));
    if (amount > 0) {
        _levelCoins = static_cast<int>(std::min<int64_t>(int64_t{_levelCoins} + amount, std::numeric_limits<int>::max()));
        if (_completed && winPanel) winPanel->SetEarned(_levelCoins);
    }
    SaveAll();
}

void UiController::SaveAll() {
    if (!coinLoaded_) return;
    if (SaveController* save = SaveController::Instance()) save->SetCoin(coin);
}

// Writes only a higher total: with 100 stored, a coin of 120 is saved and a coin of 80 leaves the
// 100 in place.
void UiController::SaveOnQuit() {
    if (!coinLoaded_) return;
    if (SaveController* save = SaveController::Instance(); save && coin > save->Coin()) save->SetCoin(coin);
}

void UiController::ToggleBlockPanel(bool on) { SetActive(blockPanel, on); }

// Remembers the wish as well as applying it. TutorialPopup hides the button without touching
// _pauseButtonWanted, so RestorePauseButton can return to what was last asked for here.
void UiController::TogglePauseButton(bool on) {
    _pauseButtonWanted = on;
    SetActive(pauseButton, on);
}

void UiController::RestorePauseButton() { SetActive(pauseButton, _pauseButtonWanted); }

// An unset or dead reference is skipped, so a scene may leave out panels.
void UiController::SetActive(const platform::Ref<SceneObject>& o, bool on) {
    if (SceneObject* obj = o.Get()) obj->SetActive(on);
}

void UiController::SetTimeScale(float scale, bool withFixedStep) {
    Time().SetTimeScale(scale);
    if (withFixedStep) Time().SetFixedDeltaTime(scale * Constant::FIXED_STEP);
}

void UiController::SetListenerVolume(float volume) { platform::Listener::SetGain(GetWorld(), volume); }

}  // namespace game
