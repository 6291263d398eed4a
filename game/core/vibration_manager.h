#pragma once
// VibrationManager: plays haptic patterns by haptic id, unless the saved switch
// turns haptics off (a stored true for VibrateEnable means OFF; no entry means on).
// Haptic ids: 5 is the press of any button, 6 a burst (a light pulse, at most one
// every BURST_PULSE_GAP real seconds however many bombs go off); 0 to 4 are free.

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

    static constexpr int HAPTIC_BUTTON = 5;
    static constexpr int HAPTIC_BURST = 6;
    static constexpr double BURST_PULSE_GAP = 0.08;

    static VibrationManager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<VibrationManager>& t);

    void OnCreate() override;
    void OnStart() override;

    void DoVibrate(int id);
    // The pulse of a burst, through the level's manager when it has one.
    static void BurstPulse();

private:
    static inline SceneInstance<VibrationManager> instance_;
    double _lastBurstPulse = -1e9;  // real seconds
};

}  // namespace game
