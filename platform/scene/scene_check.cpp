/*
 * Builds a scene in a throwaway World and passes its roots to the registered checks, which append
 * to one shared problem list. An exception becomes a problem too, but ends the run, so later
 * checks are skipped.
 */
#include "platform/scene/scene_check.h"

#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"

namespace platform {
namespace {
std::vector<SceneCheck>& Checks() {
    static std::vector<SceneCheck> c;
    return c;
}
}  // namespace

bool RegisterSceneCheck(SceneCheck check) {
    Checks().push_back(std::move(check));
    return true;
}

std::vector<SceneProblem> CheckScene(const std::string& path) {
    std::vector<SceneProblem> problems;
    try {
        const SceneDesc desc = SceneManager::Parse(path);
        World scratch;
        std::vector<const ObjectDesc*> descs;
        for (const auto& r : desc.roots) descs.push_back(&r);
        std::vector<SceneObject*> roots = BuildObjects(scratch, descs, nullptr, false);
        for (const auto& check : Checks()) check(path, roots, problems);
        for (SceneObject* r : roots) scratch.DestroyImmediate(r);
    } catch (const SceneError& e) {
        // Caught ahead of std::exception, its base, to keep the file and pointer; an empty pointer
        // is shown as the root.
        problems.push_back({e.File(), e.Pointer().empty() ? "/" : e.Pointer(), e.Message()});
    } catch (const std::exception& e) {
        problems.push_back({path, "/", e.what()});
    }
    return problems;
}

}  // namespace platform
