#pragma once
// VibrationManager: plays haptic patterns by haptic id, unless the saved switch
// turns haptics off (a stored true for VibrateEnable means OFF; no entry means on).
// Haptic ids, graded by weight (game/presentation/juice.h plays most of them):
//   1 a win (success), 4 a multi-kill or a boss hit (medium), 5 the press of any
//   button (the faintest tick), 6 a throw (light), 7 the player's death (heavy);
//   0, 2 and 3 are free.

#include <vector>

#include "game/core/haptic_table.h"
#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"
#include "platform/services/haptics.h"

namespace game {

class VibrationManager : public platform::Component {
public:
    // --- Scene values
    std::vector<platform::HapticPattern> haptic;  // the index is the haptic id
    std::shared_ptr<const HapticTable> hapticTable;  // when set, `haptic` is taken from it at creation
    bool VibrateEnable = true;                    // true when haptics are on; read from the save before the first frame

    static constexpr int HAPTIC_WIN = 1;
    static constexpr int HAPTIC_MULTI_KILL = 4;
    static constexpr int HAPTIC_BUTTON = 5;
    static constexpr int HAPTIC_THROW = 6;
    static constexpr int HAPTIC_DEATH = 7;

    static VibrationManager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<VibrationManager>& t);

    void OnCreate() override;
    void OnStart() override;

    void DoVibrate(int id);

private:
    static inline SceneInstance<VibrationManager> instance_;
};

}  // namespace game
