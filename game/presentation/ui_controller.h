#pragma once
// UiController: the on-screen interface of one level scene. It keeps the
// interface state and the coin total (stored at every change), shows the menu
// (level title, coins, Play), the gameplay panel (pause button), the pause panel
// (Resume, Restart), the full-screen input blocker and two transient prompts: a
// general text prompt and the tutorial prompt, which slows the game to a tenth
// until the player touches the screen or 4 real seconds pass.
//
// Its four button handlers are bound to the buttons' clicks in the scene.
// Tween ids: 304 the Resume button's pulse, 305 the Restart button's pulse.

#include <string>

#include "game/core/constant.h"
#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_graphic.h"

namespace game {

class WinPanel;

class UiController : public platform::Component {
public:
    // --- Scene values
    GameStatus gameStatus = GameStatus::Menu;
    platform::Ref<platform::SceneObject> menuPanel;
    platform::Ref<platform::SceneObject> HTP_Transform;  // the menu element that pulses
    platform::Ref<platform::SceneObject> gameplayPanel;
    platform::Ref<platform::SceneObject> pauseButton;
    platform::Ref<platform::SceneObject> popupTransform;  // the general prompt, scaled 0 -> 1 to show it
    platform::Ref<platform::UiText> popupText;
    platform::Ref<platform::UiText> tutorialPopup;  // its object is scaled 0 -> 1 to show it
    bool tutorial = false;                          // true while the tutorial prompt is up
    platform::Ref<platform::SceneObject> pausePanel;
    platform::Ref<platform::SceneObject> resumeButton;
    platform::Ref<platform::UiButton> restartButton;
    platform::Ref<platform::SceneObject> blockPanel;
    platform::Ref<platform::UiText> levelTitle;
    platform::Ref<platform::UiText> coinText;
    int coin = 0;
    // The menu's line under the title: truckLine where a truck waits, duelLine where a boss does.
    platform::Ref<platform::UiText> tagline;
    std::string truckLine = "STOP THE CROWD BEFORE THE TRUCK LEAVES";
    std::string duelLine = "GUARD THE CANNON AND BRING DOWN THE BOSS";
    // The banner of a lost level: what happened, and a button that goes on at once to
    // where the fade would take the player anyway (the same level, or the next after a bonus).
    platform::Ref<platform::SceneObject> loseBanner;
    platform::Ref<platform::UiText> loseBannerText;
    platform::Ref<platform::UiText> retryLabel;
    std::string escapedText = "THE CROWD ESCAPED";
    std::string hitText = "YOU WERE HIT";
    std::string retryText = "TRY AGAIN";
    std::string nextText = "NEXT LEVEL";
    // Where the banner sits (its rect's anchored y): above the road where the crowd escapes to the
    // truck, below the middle of the screen where the lose view centres the fallen player.
    float escapedBannerY = 330;
    float hitBannerY = -520;
    // The panel of a won level: its title, the coins it earned counting up, and NEXT.
    platform::Ref<WinPanel> winPanel;

    static constexpr int RESUME_PULSE_ID = 304;
    static constexpr int RESTART_PULSE_ID = 305;
    static constexpr float TUTORIAL_TIME_SCALE = 0.1f;

    static UiController* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<UiController>& t);

    void OnCreate() override;
    void OnStart() override;
    // Sent to the background in the middle of a level (the page hidden, the window
    // unfocused): the level pauses as the pause button does, and the pause panel
    // waits for the player's Resume when the game comes back.
    void OnApplicationPause(bool paused) override;

    void LoadSave();
    void ChangeGamestatus(GameStatus status);
    // Shows the general prompt with `text`; it closes `delay` real seconds after it has grown.
    void PopupText(const std::string& text, float delay);
    // Shows the tutorial prompt and slows the game down until it closes.
    void TutorialPopup(const std::string& text, float delay);
    void CloseTutorial();
    void ChangeCoin(int amount);
    // Stores the coin total, once it has been read from the save (never the
    // scene's default over the player's coins).
    void SaveAll();
    // The quit's save: as SaveAll, and never lower than what is stored.
    void SaveOnQuit();
    bool CoinLoaded() const { return coinLoaded_; }
    void ToggleBlockPanel(bool on);
    void TogglePauseButton(bool on);
    enum class LoseReason { CrowdEscaped, PlayerHit };
    // The level is lost; `restart` says whether the fade on its way reloads it (else: the next level).
    void ShowLoseBanner(LoseReason reason, bool restart);
    bool LoseBannerShown() const;
    // The level is won: pays `completionReward` as earned coins and shows the win panel with
    // everything the level earned. Once a level, and only for a level that ended in a win.
    void LevelComplete(int completionReward);
    bool WinPanelShown() const;
    // Coins earned in this level so far (since its scene started; spending is not counted).
    int LevelCoins() const { return _levelCoins; }
    bool IsPlaying() const { return gameStatus == GameStatus::Playing; }

    // --- Button handlers
    void OnPlayBtnClick();
    void OnPauseBtnClick();
    void OnResumeBtnClick();
    void OnRestartBtnClick();
    void OnRetryBtnClick();  // the lose banner's button
    void OnNextBtnClick();   // the win panel's button: the next level now, without the rest of the wait

private:
    platform::Routine StartUp();
    platform::Routine PopupDelay(float delay, int id);
    void Pulse(platform::SceneObject* target, bool unscaled, int id);
    static void SetActive(const platform::Ref<platform::SceneObject>& o, bool on);
    void SetListenerVolume(float volume);
    void SetTimeScale(float scale, bool withFixedStep);

    // Shows the pause button again as the tutorial prompt closes, unless the level took it away meanwhile.
    void RestorePauseButton();

    static inline SceneInstance<UiController> instance_;
    platform::RoutineHandle _tutorialClose;
    bool coinLimitSaid_ = false;  // the line about a total at its limit was written
    bool coinLoaded_ = false;  // `coin` holds the saved total (plus what was earned since)
    bool _pauseButtonWanted = true;  // the last TogglePauseButton: false once the level has ended
    bool _loseRestart = true;        // what the lose banner's button does
    bool _lost = false;              // the lose banner is up
    bool _completed = false;         // the win panel is up and the reward paid
    bool _leaving = false;           // the win's fade to the next level has begun
    int _levelCoins = 0;             // coins earned since this scene started
};

}  // namespace game
