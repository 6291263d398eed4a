#include "game/core/level_manager.h"

#include "game/core/save_controller.h"
#include "platform/scene/scene_manager.h"

namespace game {

void LevelManager::Describe(platform::FieldTable<LevelManager>& t) {
    t.Field("BONUS_LEVEL", &LevelManager::BONUS_LEVEL).Field("Level", &LevelManager::Level, platform::AtLeast(1));
}
BLASTLINE_COMPONENT(LevelManager);

void LevelManager::OnCreate() { instance_.Set(*this); }

void LevelManager::SaveLevel() {
    SaveController* save = SaveController::Instance();
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    // A scene started by path outside the build has no index worth resuming.
    if (!save || !scenes || scenes->ActiveBuildIndex() < 0) return;
    if (!resumed_ || scenes->IsLoadPending()) return;
    if (save->Level() != scenes->ActiveBuildIndex()) save->SetLevel(scenes->ActiveBuildIndex());
}

}  // namespace game
