#include "platform/scene/template.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/scene/project.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace platform {

namespace {

// Templates being expanded on this thread, to refuse a template that uses itself.
thread_local std::vector<std::string> t_expanding;

void ReadVec3(const Json& j, Vec3& v, const std::string& file, const std::string& ptr) {
    ReadContext ctx(file, ptr, nullptr, nullptr);
    FieldCodec<Vec3>::Read(j, v, ctx);
}

// Field values are moved out of `list`: the parsed file is not needed afterwards.
void ReadComponents(Json& list, const std::string& file, const std::string& ptr, ObjectDesc& out) {
    if (!list.is_array()) throw SceneError(file, ptr, "expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string cptr = ptr + "/" + std::to_string(i);
        Json& cj = list[i];
        if (!cj.is_object()) throw SceneError(file, cptr, "expected a component object");
        if (!cj.contains("type") || !cj["type"].is_string()) {
            throw SceneError(file, cptr + "/type", "a component needs a \"type\" name");
        }
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = ComponentRegistry::Find(typeName);
        if (!type || !type->create) throw SceneError(file, cptr + "/type", "unknown component \"" + typeName + "\"");

        // An override of a component the template already has replaces its fields.
        ComponentDesc* target = nullptr;
        for (auto& existing : out.components) {
            if (existing.type == type && existing.file != file) {
                target = &existing;
                break;
            }
        }
        if (!target) {
            out.components.push_back(ComponentDesc{type, file, cptr, {}});
            target = &out.components.back();
        }
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() == "type") continue;
            const std::string fptr = cptr + "/" + it.key();
            const FieldInfo* f = type->FindField(it.key());
            if (!f) throw SceneError(file, fptr, "unknown field \"" + it.key() + "\" of " + typeName);
            FieldValue fv{f, std::make_shared<const Json>(std::move(it.value())), file, fptr};
            bool replaced = false;
            for (auto& existing : target->fields) {
                if (existing.field == f) {
                    existing = std::move(fv);
                    replaced = true;
                }
            }
            if (!replaced) target->fields.push_back(std::move(fv));
        }
    }
}

}  // namespace

size_t ObjectDesc::CountObjects() const {
    size_t n = 1;
    for (const auto& c : children) n += c.CountObjects();
    return n;
}

size_t SceneDesc::CountObjects() const {
    size_t n = 0;
    for (const auto& r : roots) n += r.CountObjects();
    return n;
}

namespace {

// The project settings are read once per file, not once per object: looking
// them up touches the file system.
ObjectDesc ParseObject(Json& j, const std::string& file, const std::string& ptr, const ProjectSettings& project) {
    if (!j.is_object()) throw SceneError(file, ptr, "expected an object");
    static constexpr std::string_view KEYS[] = {"use",      "name",     "tag",   "layer",      "active",
                                                "position", "rotation", "scale", "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(std::begin(KEYS), std::end(KEYS), it.key()) == std::end(KEYS)) {
            throw SceneError(file, ptr + "/" + it.key(), "unknown key \"" + it.key() + "\"");
        }
    }

    ObjectDesc d;
    if (j.contains("use")) {
        if (!j["use"].is_string()) throw SceneError(file, ptr + "/use", "expected a template path");
        const std::string use = j["use"].get<std::string>();
        for (const auto& e : t_expanding) {
            if (e == use) throw SceneError(file, ptr + "/use", "template \"" + use + "\" uses itself");
        }
        t_expanding.push_back(use);
        try {
            d = Assets::Get<Template>(use, file, ptr + "/use")->root;
        } catch (...) {
            t_expanding.pop_back();
            throw;
        }
        t_expanding.pop_back();
    }
    d.file = file;
    d.pointer = ptr;

    if (j.contains("name")) {
        if (!j["name"].is_string()) throw SceneError(file, ptr + "/name", "expected a text");
        d.name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) throw SceneError(file, ptr + "/tag", "expected a tag name");
        d.tag = j["tag"].get<std::string>();
        if (!project.HasTag(d.tag)) {
            throw SceneError(file, ptr + "/tag", "tag \"" + d.tag + "\" is not in project.json");
        }
    }
    if (j.contains("layer")) {
        const Json& l = j["layer"];
        if (l.is_string()) {
            d.layer = project.LayerIndex(l.get<std::string>());
            if (d.layer < 0) throw SceneError(file, ptr + "/layer", "layer \"" + l.get<std::string>() + "\" is not in project.json");
        } else if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) {
            d.layer = l.get<int>();
        } else {
            throw SceneError(file, ptr + "/layer", "expected a layer name or a number from 0 to 31");
        }
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) throw SceneError(file, ptr + "/active", "expected true or false");
        d.active = j["active"].get<bool>();
    }
    if (j.contains("position")) ReadVec3(j["position"], d.position, file, ptr + "/position");
    if (j.contains("rotation")) {
        Vec3 e;
        ReadVec3(j["rotation"], e, file, ptr + "/rotation");
        d.rotation = EulerToQuat(e);
    }
    if (j.contains("scale")) {
        if (j["scale"].is_number()) {
            d.scale = Vec3(j["scale"].get<float>());
        } else {
            ReadVec3(j["scale"], d.scale, file, ptr + "/scale");
        }
    }
    if (j.contains("components")) ReadComponents(j["components"], file, ptr + "/components", d);
    if (j.contains("children")) {
        Json& ch = j["children"];
        if (!ch.is_array()) throw SceneError(file, ptr + "/children", "expected a list of objects");
        for (size_t i = 0; i < ch.size(); ++i) {
            d.children.push_back(ParseObject(ch[i], file, ptr + "/children/" + std::to_string(i), project));
        }
    }
    return d;
}

}  // namespace

ObjectDesc ParseObjectDesc(const Json& j, const std::string& file, const std::string& ptr) {
    Json copy = j;
    return ParseObject(copy, file, ptr, *ProjectSettings::Current());
}

std::shared_ptr<const Template> Template::LoadAsset(const AssetSource& src) {
    auto t = std::make_shared<Template>();
    t->assetPath = src.path;
    Json j = src.ReadJson();
    t->root = ParseObject(j, src.path, "", *ProjectSettings::Current());
    return t;
}

SceneObject* Template::Build(World& world, SceneObject* parent, const Vec3* position, const Quat* rotation) const {
    std::vector<const ObjectDesc*> descs{&root};
    // Build inactive-free: place the root before anything is created.
    auto built = BuildObjects(world, descs, parent, false);
    SceneObject* o = built.front();
    if (position) o->SetPosition(*position);
    if (rotation) o->SetRotation(*rotation);
    world.FinishBuild(o);
    return o;
}

SceneDesc ParseSceneFile(const std::string& shownPath, const std::filesystem::path& fullPath) {
    Json j = Assets::ParseJsonFile(fullPath, shownPath);
    if (!j.is_object()) throw SceneError(shownPath, "", "expected {\"objects\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "objects") throw SceneError(shownPath, "/" + it.key(), "unknown key \"" + it.key() + "\"");
    }
    if (!j.contains("objects") || !j["objects"].is_array()) {
        throw SceneError(shownPath, "/objects", "expected a list of objects");
    }
    SceneDesc s;
    s.file = shownPath;
    Json& objs = j["objects"];
    const auto project = ProjectSettings::Current();
    s.roots.reserve(objs.size());
    for (size_t i = 0; i < objs.size(); ++i) {
        s.roots.push_back(ParseObject(objs[i], shownPath, "/objects/" + std::to_string(i), *project));
    }
    return s;
}

namespace {

// Fills an object created for the build from its description; children are
// created here too. The caller holds the object already, so a failure half-way
// leaves nothing it cannot tear down.
void FillTree(World& world, const ObjectDesc& d, SceneObject* o, std::vector<PendingFixup>& fixups) {
    o->tag = d.tag;
    o->layer = d.layer;
    o->SetActive(d.active);
    o->SetLocalPosition(d.position);
    o->SetLocalRotation(d.rotation);
    o->SetLocalScale(d.scale);
    for (const auto& cd : d.components) {
        Component* raw = o->AddComponent(cd.type->create());
        for (const auto& fv : cd.fields) {
            try {
                fv.field->read(raw, *fv.value, ReadContext(fv.file, fv.pointer, o, &fixups));
            } catch (const SceneError&) {
                throw;
            } catch (const std::exception& e) {
                // An asset loader or codec that fails in its own words still names the place.
                throw SceneError(fv.file, fv.pointer, e.what());
            }
        }
    }
    for (const auto& child : d.children) FillTree(world, child, world.CreateObjectForBuild(child.name, o), fixups);
}

SceneObject* ResolvePath(const std::string& path, SceneObject* holder, const std::vector<SceneObject*>& buildRoots,
                         const World& world) {
    if (path.empty()) return nullptr;
    if (path[0] != '/') return holder ? holder->Find(path) : nullptr;
    const std::string rest = path.substr(1);
    const size_t slash = rest.find('/');
    const std::string first = rest.substr(0, slash);
    const std::string tail = slash == std::string::npos ? "" : rest.substr(slash + 1);
    auto search = [&](const std::vector<SceneObject*>& roots) -> SceneObject* {
        for (SceneObject* r : roots) {
            if (r->name == first && !r->IsDestroyed()) {
                SceneObject* found = tail.empty() ? r : r->Find(tail);
                if (found) return found;
            }
        }
        return nullptr;
    };
    if (SceneObject* o = search(buildRoots)) return o;
    return search(world.Roots());
}

}  // namespace

std::vector<SceneObject*> BuildObjects(World& world, const std::vector<const ObjectDesc*>& descs, SceneObject* parent,
                                       bool activate) {
    std::vector<SceneObject*> roots;
    std::vector<PendingFixup> fixups;
    try {
        for (const ObjectDesc* d : descs) {
            roots.push_back(world.CreateObjectForBuild(d->name, parent));
            FillTree(world, *d, roots.back(), fixups);
        }
        for (auto& f : fixups) {
            SceneObject* found = ResolvePath(f.path, f.holder, roots, world);
            const std::string err = f.fixup(found);
            if (!err.empty()) throw SceneError(f.file, f.pointer, err + " \"" + f.path + "\"");
        }
    } catch (...) {
        for (SceneObject* r : roots) world.DestroyImmediate(r);
        throw;
    }
    if (activate) world.FinishBuild(roots);
    return roots;
}

}  // namespace platform
