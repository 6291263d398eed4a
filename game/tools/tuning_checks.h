#pragma once
// Numbers with one home. A value that a data file owns is stated there alone: an
// enemy with a kind (data/enemies/*.json) runs at the kind's MoveSpeed and takes its
// HP hits, so a moveSpeed or hp beside the kind in a scene or template would only be
// a second, unread copy that drifts. --check-build and --check-scene name each one
// in the file and at the place that states it.

#include <string>
#include <vector>

#include "platform/scene/scene_check.h"

namespace game {

// Appends a problem for every value in the scene `file` (and the templates it uses)
// that restates a number its data file owns.
void CheckRestatedTuning(const std::string& file, std::vector<platform::SceneProblem>& problems);

}  // namespace game
