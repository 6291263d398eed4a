#pragma once
// TutorialPopup: a trigger that shows its tutorial prompt the first time it is
// touched (or reached by a blast). The saved Tutorial flag is set at the first
// prompt; from the next scene load on, every trigger removes itself at start.

#include <string>

#include "game/core/constant.h"
#include "platform/scene/fields.h"

namespace game {

class TutorialPopup : public platform::Component, public IDamageable {
public:
    std::string popupText;  // the prompt's text
    bool active = false;    // set by the first Damage

    static constexpr float PROMPT_SECONDS = 4.0f;  // real seconds the prompt stays up

    static void Describe(platform::FieldTable<TutorialPopup>& t);
    void OnStart() override;
    void Damage(platform::SceneObject& t) override;
};

}  // namespace game
