#pragma once
// HapticTable: the haptic patterns by haptic id, a data asset (assets/data/):
//
//   { "haptic": ["Selection", "LightImpact", ..., "RigidImpact"] }
//
// Names are the haptics service's pattern kinds. A VibrationManager whose
// `hapticTable` is set takes its `haptic` list from it.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/services/haptics.h"

namespace game {

class HapticTable {
public:
    std::string assetPath;
    std::vector<platform::HapticPattern> haptic;

    static std::shared_ptr<const HapticTable> LoadAsset(const platform::AssetSource& src);
};

}  // namespace game
