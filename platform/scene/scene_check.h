#pragma once
// Validating scenes without playing them: parse, build every object and
// reference into a scratch world, run the registered level checks, tear down.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/template.h"

namespace platform {

struct SceneProblem {
    std::string file;
    std::string where;  // JSON pointer or object path
    std::string message;
    std::string Text() const { return file + ": " + where + ": " + message; }
};

// A level check sees the built (inactive) scene's roots and reports problems.
using SceneCheck = std::function<void(const std::string& file, const std::vector<SceneObject*>& roots,
                                      std::vector<SceneProblem>& problems)>;
bool RegisterSceneCheck(SceneCheck check);

// Every problem of one scene (an empty list: the scene is sound).
std::vector<SceneProblem> CheckScene(const std::string& path);

}  // namespace platform
