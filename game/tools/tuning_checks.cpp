/*
 * Finds enemy fields in a scene that repeat what the enemy's kind file already sets. The scene is
 * parsed into descriptions, not built, and each root is walked depth first. Findings are appended
 * to the caller's list, which also serves as the memory of what has been reported.
 */
#include "game/tools/tuning_checks.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "platform/scene/scene_manager.h"

namespace game {

namespace {

// The enemy's scene fields that its kind's file sets at start, and what the kind calls them.
struct KindOwned {
    const char* field;
    const char* what;
};
constexpr std::array<KindOwned, 2> KIND_OWNED{{
    {"moveSpeed", "its run speed (MoveSpeed; EndZoneSpeed toward the truck)"},
    {"hp", "its hit points (HP)"},
}};

// Gives the first value stated for `field`, or null when the component states none. The pointer
// leads into c.fields, so it is good only while the description lives.
const platform::FieldValue* FindValue(const platform::ComponentDesc& c, const char* field) {
    const auto it = std::find_if(c.fields.begin(), c.fields.end(),
                                 [&](const platform::FieldValue& v) { return v.field && v.field->name == field; });
    return it == c.fields.end() ? nullptr : &*it;
}

void VisitEnemies(const platform::ObjectDesc& o, std::vector<platform::SceneProblem>& problems) {
    for (const platform::ComponentDesc& c : o.components) {
        if (!c.type || c.type->name != "EnemyController") continue;
        const platform::FieldValue* kind = FindValue(c, "enemyData");
        // Without a kind given as a string there is nothing to restate, so the enemy's own
        // moveSpeed and hp pass.
        if (!kind || !kind->value || !kind->value->is_string()) continue;
        const std::string kindFile = kind->value->get<std::string>();
        for (const platform::FieldValue& v : c.fields) {
            for (const KindOwned& owned : KIND_OWNED) {
                if (!v.field || v.field->name != owned.field) continue;
                // File and place come from the value itself, so one inherited from a template is
                // reported where it is written.
                platform::SceneProblem p{v.file, v.pointer,
                                         std::string(owned.field) + " restates the enemy's kind: " + kindFile +
                                             " sets " + owned.what + ", and this value is never read"};
                // A template's value is named once, however many enemies use it.
                const bool known = std::any_of(problems.begin(), problems.end(), [&](const platform::SceneProblem& q) {
                    return q.file == p.file && q.where == p.where;
                });
                // Three enemies sharing a template with an hp yield the same file and place three
                // times, and one problem.
                if (!known) problems.push_back(std::move(p));
            }
        }
    }
    for (const platform::ObjectDesc& child : o.children) VisitEnemies(child, problems);
}

}  // namespace

void CheckRestatedTuning(const std::string& file, std::vector<platform::SceneProblem>& problems) {
    const platform::SceneDesc desc = platform::SceneManager::Parse(file);
    for (const platform::ObjectDesc& root : desc.roots) VisitEnemies(root, problems);
}

}  // namespace game
