/*
 * Turns project.json into tag names, 32 layer names and a collision bit mask per layer, and
 * answers lookups on them. LoadAsset reads the layers before the ignored pairs, because the pairs
 * name layers and go through LayerIndex on the half-filled object. Current chooses between the
 * asset root's file and built-in defaults.
 */
#include "platform/scene/project.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace platform {

bool ProjectSettings::HasTag(const std::string& tag) const {
    return tag == "Untagged" || std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The lowest slot wins when a name is repeated. The empty check keeps an empty name from matching
// an unused layer, so it gives -1.
int ProjectSettings::LayerIndex(const std::string& name) const {
    for (int i = 0; i < 32; ++i) {
        if (!layers[i].empty() && layers[i] == name) return i;
    }
    return -1;
}

// Unknown names are skipped without an error: names in slots 0 and 3 plus an unknown one give 1 |
// 8 = 9.
uint32_t ProjectSettings::LayerMask(const std::vector<std::string>& names) const {
    uint32_t mask = 0;
    for (const auto& n : names) {
        const int i = LayerIndex(n);
        if (i >= 0) mask |= 1u << i;
    }
    return mask;
}

std::shared_ptr<const ProjectSettings> ProjectSettings::LoadAsset(const AssetSource& src) {
    auto p = std::make_shared<ProjectSettings>();
    p->assetPath = src.path;
    const Json j = src.ReadJson();
    p->raw = std::make_shared<const Json>(j);
    if (!j.is_object()) src.Fail("", "expected an object");
    p->tags.push_back("Untagged");
    if (j.contains("tags")) {
        if (!j["tags"].is_array()) src.Fail("/tags", "expected a list of names");
        for (size_t i = 0; i < j["tags"].size(); ++i) {
            if (!j["tags"][i].is_string()) src.Fail("/tags/" + std::to_string(i), "expected a name");
            p->tags.push_back(j["tags"][i].get<std::string>());
        }
    }
    // Set before the list is read, so a missing or empty list keeps this name, while a first entry
    // replaces it.
    p->layers[0] = "Default";
    if (j.contains("layers")) {
        const Json& l = j["layers"];
        if (!l.is_array() || l.size() > 32) src.Fail("/layers", "expected a list of at most 32 names");
        for (size_t i = 0; i < l.size(); ++i) {
            if (!l[i].is_string()) src.Fail("/layers/" + std::to_string(i), "expected a name");
            p->layers[i] = l[i].get<std::string>();
        }
    }
    // Every layer touches every layer unless the matrix says otherwise.
    p->collisionMask.fill(0xffffffffu);
    if (j.contains("ignoreCollisions")) {
        const Json& pairs = j["ignoreCollisions"];
        if (!pairs.is_array()) src.Fail("/ignoreCollisions", "expected a list of [layer, layer] pairs");
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string ptr = "/ignoreCollisions/" + std::to_string(i);
            const Json& pr = pairs[i];
            if (!pr.is_array() || pr.size() != 2 || !pr[0].is_string() || !pr[1].is_string()) {
                src.Fail(ptr, "expected [layer, layer]");
            }
            const int a = p->LayerIndex(pr[0].get<std::string>());
            const int b = p->LayerIndex(pr[1].get<std::string>());
            if (a < 0 || b < 0) src.Fail(ptr, "unknown layer name");
            // Clearing both directions keeps the matrix symmetric, so LayersCollide ignores
            // argument order. From full masks, pairing layers 1 and 3 leaves entry 1 at 0xfffffff7
            // and entry 3 at 0xfffffffd.
            p->collisionMask[a] &= ~(1u << b);
            p->collisionMask[b] &= ~(1u << a);
        }
    }
    return p;
}

std::shared_ptr<const ProjectSettings> ProjectSettings::Current() {
    std::error_code ec;
    // Tested on every call, so the defaults apply only while the current root has no such file.
    if (std::filesystem::is_regular_file(Assets::Root() / "project.json", ec)) {
        return Assets::Get<ProjectSettings>("project.json");
    }
    static const auto defaults = [] {
        auto p = std::make_shared<ProjectSettings>();
        p->tags.push_back("Untagged");
        p->layers[0] = "Default";
        p->collisionMask.fill(0xffffffffu);
        return p;
    }();
    return defaults;
}

}  // namespace platform
