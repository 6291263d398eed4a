/*
 * Prompts once on the first hit and marks the tutorial as seen in the save, which the start check
 * reads to remove the object.
 */
#include "game/weapons/tutorial_popup.h"

#include "game/core/game_events.h"
#include "game/core/save_controller.h"
#include "platform/scene/world.h"

namespace game {

void TutorialPopup::Describe(platform::FieldTable<TutorialPopup>& t) {
    t.Field("popupText", &TutorialPopup::popupText).Field("active", &TutorialPopup::active);
}
BLASTLINE_COMPONENT(TutorialPopup);

void TutorialPopup::OnStart() {
    // A player who has seen the tutorial never meets it again.
    if (auto* save = SaveController::Instance(); save && save->Tutorial()) GetWorld().Destroy(&Object());
}

void TutorialPopup::Damage(platform::SceneObject& /*t*/) {
    // The flag is per object, so another trigger already running still prompts after this one.
    if (active) return;
    if (auto* save = SaveController::Instance()) save->SetTutorial(true);
    active = true;
    Tell(PromptAsked{popupText, PROMPT_SECONDS});
}

}  // namespace game
