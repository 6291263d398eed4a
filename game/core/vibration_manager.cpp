/*
 * Lets a haptic request through only if the switch is on and the id has a pattern, then hands the
 * pattern to the haptics service and the id to the game report. Creation fills the patterns and
 * start reads the switch, so a request between the two goes by the field's earlier value.
 */
#include "game/core/vibration_manager.h"

#include <string>

#include "game/core/game_report.h"
#include "game/core/save_controller.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"

namespace game {

void VibrationManager::Describe(platform::FieldTable<VibrationManager>& t) {
    t.Field("haptic", &VibrationManager::haptic)
        .Field("hapticTable", &VibrationManager::hapticTable)
        .Field("VibrateEnable", &VibrationManager::VibrateEnable);
}
BLASTLINE_COMPONENT(VibrationManager);

void VibrationManager::OnCreate() {
    instance_.Set(*this);
    if (hapticTable) haptic = hapticTable->haptic;
}

void VibrationManager::OnStart() {
    const SaveController* save = SaveController::Instance();
    // Without a save controller haptics are on.
    VibrateEnable = !(save && save->VibrateEnable());
}

void VibrationManager::DoVibrate(int id) {
    if (!VibrateEnable) return;
    if (id < 0 || static_cast<size_t>(id) >= haptic.size()) {
        platform::Log::Error("VibrationManager: no haptic pattern with id " + std::to_string(id));
        return;
    }
    if (auto* haptics = GetWorld().Service<platform::Haptics>()) haptics->Play(haptic[static_cast<size_t>(id)]);
    // Reported even when there is no haptics service to play it.
    if (auto* report = GetWorld().Service<GameReport>()) report->RecordHaptic(id);
}

}  // namespace game
