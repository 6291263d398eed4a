#pragma once
// assets/project.json: the tag list, the 32 named layers and the collision
// matrix (which layers touch which).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/assets.h"

namespace platform {

struct ProjectSettings {
    std::string assetPath;
    std::vector<std::string> tags;              // "Untagged" is always there
    std::array<std::string, 32> layers;         // empty names are unused layers
    std::array<uint32_t, 32> collisionMask{};   // bit j of entry i: layers i and j touch
    std::shared_ptr<const Json> raw;  // the whole file, for systems with settings of their own

    bool HasTag(const std::string& tag) const;
    int LayerIndex(const std::string& name) const;  // -1 when unknown
    uint32_t LayerMask(const std::vector<std::string>& names) const;
    bool LayersCollide(int a, int b) const { return (collisionMask[a & 31] >> (b & 31)) & 1u; }

    static std::shared_ptr<const ProjectSettings> LoadAsset(const AssetSource& src);
    // The project of the current asset root (assets/project.json), or defaults when it has none.
    static std::shared_ptr<const ProjectSettings> Current();
};

}  // namespace platform
