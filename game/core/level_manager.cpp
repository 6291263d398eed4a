/*
 * Ties a level scene to its place in the campaign. PlayedPosition compares the saved place with
 * the active scene; OnCreate moves the shown number on by the difference, and SaveLevel stores the
 * same place for resuming. The reward depends on difficulty alone.
 */
#include "game/core/level_manager.h"

#include <cmath>

#include "game/core/save_controller.h"
#include "platform/scene/scene_manager.h"

namespace game {

void LevelManager::Describe(platform::FieldTable<LevelManager>& t) {
    t.Field("BONUS_LEVEL", &LevelManager::BONUS_LEVEL)
        .Field("Level", &LevelManager::Level, platform::AtLeast(1))
        .Field("difficulty", &LevelManager::difficulty, platform::Between(0, 1));
}
BLASTLINE_COMPONENT(LevelManager);

int PlayedPosition(const SaveController* save, const platform::SceneManager& scenes) {
    const int active = scenes.ActiveBuildIndex();
    const int saved = save ? save->Level() : -1;
    // With 220 scenes, a saved 220 that borrows scene 20 gives 220, so OnCreate adds 200. Without
    // a save the -1 falls through to the active index.
    return saved >= scenes.SceneCountInBuild() && scenes.BuildIndexAt(saved) == active ? saved : active;
}

void LevelManager::OnCreate() {
    instance_.Set(*this);
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    if (!scenes || scenes->ActiveBuildIndex() < 0) return;
    // A scene played again past the build's end carries the number of its place.
    Level += PlayedPosition(SaveController::Instance(), *scenes) - scenes->ActiveBuildIndex();
}

int LevelManager::CompletionReward() const {
    // There are 140 steps; difficulty 0.25 rounds to 35 of them and pays 50 + 35 * 5 = 225.
    const float span = static_cast<float>(REWARD_HARDEST - REWARD_EASIEST) / REWARD_STEP;
    return REWARD_EASIEST + static_cast<int>(std::lround(difficulty * span)) * REWARD_STEP;
}

void LevelManager::SaveLevel() {
    SaveController* save = SaveController::Instance();
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    // A scene started by path outside the build has no index worth resuming.
    if (!save || !scenes || scenes->ActiveBuildIndex() < 0) return;
    // Storing before the resume check would replace the saved place with a scene the player may
    // not stay in.
    if (!resumed_ || scenes->IsLoadPending()) return;
    const int position = PlayedPosition(save, *scenes);
    if (save->Level() != position) save->SetLevel(position);
}

}  // namespace game
