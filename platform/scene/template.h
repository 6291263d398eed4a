#pragma once
// Object descriptions, templates and scene files.
//
// A scene file is {"objects": [ ... ]}; each object has "name", "tag", "layer",
// "active", "position", "rotation" (Euler degrees), "scale" (a number or [x, y, z]),
// "components" (a list of {"type": "Name", field: value, ...}) and "children" —
// or "use": "templates/x.json" with any of those keys as overrides. Overridden
// components are matched by type (fields replace the template's; a new type is
// added); override children are appended after the template's.
//
// Object paths in fields: "a/b" is relative to the object holding the component
// (".." climbs, "." is the object itself); "/Root/a" starts at a root of the scene.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

class World;
class SceneObject;

struct FieldValue {
    const FieldInfo* field;
    std::shared_ptr<const Json> value;  // shared by every description made from this one
    std::string file;
    std::string pointer;
};

struct ComponentDesc {
    const TypeInfo* type = nullptr;
    std::string file;
    std::string pointer;
    std::vector<FieldValue> fields;
};

struct ObjectDesc {
    std::string file;
    std::string pointer;
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;

    size_t CountObjects() const;
};

// Parses one object description (with template uses expanded). Throws SceneError.
ObjectDesc ParseObjectDesc(const Json& j, const std::string& file, const std::string& pointer);

// An object template: a stored object that is instantiated at run time.
class Template {
public:
    std::string assetPath;
    ObjectDesc root;

    // Parses the file and decodes and checks every value in it (types, ranges,
    // the references inside the template): a template that loads builds.
    static std::shared_ptr<const Template> LoadAsset(const AssetSource& src);
    // Builds a copy; with `position`/`rotation` the copy's world pose is set before
    // its components are created. A reference out of the template that names
    // nothing in the world is logged and left empty.
    SceneObject* Build(World& world, SceneObject* parent, const Vec3* position = nullptr,
                       const Quat* rotation = nullptr) const;
};
using TemplateRef = std::shared_ptr<const Template>;

struct SceneDesc {
    std::string file;
    std::vector<ObjectDesc> roots;
    size_t CountObjects() const;
};

// Parses a scene file (thread-safe: background loads call it on a worker).
SceneDesc ParseSceneFile(const std::string& shownPath, const std::filesystem::path& fullPath);

// Builds objects from descriptions in two steps: every object and component first,
// then the object references; if anything fails nothing is left behind. With
// `activate` the roots are then activated in order (OnCreate/OnEnable run).
// Without `strictReferences` a reference that finds nothing is logged and left
// empty instead of failing the build.
std::vector<SceneObject*> BuildObjects(World& world, const std::vector<const ObjectDesc*>& descs,
                                       SceneObject* parent, bool activate, bool strictReferences = true);

}  // namespace platform
