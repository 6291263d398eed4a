#include "platform/scene/template.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/scene/project.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"

namespace platform {

namespace {

// How deep objects may sit inside objects (a template's own objects count where
// it is used), and templates load templates. Deeper files are refused with one
// error instead of running the loader out of stack.
constexpr int MAX_OBJECT_DEPTH = 64;
constexpr size_t MAX_TEMPLATE_DEPTH = 16;

// Templates being loaded on this thread, outermost first, to refuse a template
// that uses itself (directly or through others) and chains that run too deep.
thread_local std::vector<std::string> t_loading;

std::string LoadingChain(const std::string& last) {
    std::string chain;
    for (const auto& t : t_loading) chain += t + " -> ";
    return chain + last;
}

class LoadingTemplate {
public:
    explicit LoadingTemplate(const std::string& path) { t_loading.push_back(path); }
    ~LoadingTemplate() { t_loading.pop_back(); }
    LoadingTemplate(const LoadingTemplate&) = delete;
    LoadingTemplate& operator=(const LoadingTemplate&) = delete;
};

// The message for template `path` when loading it now would close a loop or go too deep; empty when it may load.
std::string RefuseTemplateLoad(const std::string& path) {
    for (const auto& t : t_loading) {
        if (t == path) return "template \"" + path + "\" uses itself: " + LoadingChain(path);
    }
    if (t_loading.size() >= MAX_TEMPLATE_DEPTH) {
        return "templates use templates more than " + std::to_string(MAX_TEMPLATE_DEPTH) + " deep: " +
               LoadingChain(path);
    }
    return {};
}

int Height(const ObjectDesc& d) {
    int h = 0;
    for (const auto& c : d.children) h = std::max(h, Height(c));
    return h + 1;
}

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
ObjectDesc ParseObject(Json& j, const std::string& file, const std::string& ptr, const ProjectSettings& project,
                       int depth) {
    if (depth > MAX_OBJECT_DEPTH) {
        throw SceneError(file, ptr, "objects nest more than " + std::to_string(MAX_OBJECT_DEPTH) + " deep");
    }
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
        const std::string refused = RefuseTemplateLoad(use);
        if (!refused.empty()) throw SceneError(file, ptr + "/use", refused);
        d = Assets::Get<Template>(use, file, ptr + "/use")->root;
        if (depth - 1 + Height(d) > MAX_OBJECT_DEPTH) {
            throw SceneError(file, ptr + "/use",
                             "template \"" + use + "\" nests its objects " + std::to_string(Height(d)) +
                                 " deep; here that makes more than " + std::to_string(MAX_OBJECT_DEPTH));
        }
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
            float uniform = 1;
            FieldCodec<float>::Read(j["scale"], uniform, ReadContext(file, ptr + "/scale", nullptr, nullptr));
            d.scale = Vec3(uniform);
        } else {
            ReadVec3(j["scale"], d.scale, file, ptr + "/scale");
        }
    }
    if (j.contains("components")) ReadComponents(j["components"], file, ptr + "/components", d);
    if (j.contains("children")) {
        Json& ch = j["children"];
        if (!ch.is_array()) throw SceneError(file, ptr + "/children", "expected a list of objects");
        for (size_t i = 0; i < ch.size(); ++i) {
            d.children.push_back(
                ParseObject(ch[i], file, ptr + "/children/" + std::to_string(i), project, depth + 1));
        }
    }
    return d;
}


// Reads one field value into a component; an asset loader or codec that fails in
// its own words still names the place.
void ReadFieldValue(const FieldValue& fv, Component* target, const ReadContext& ctx) {
    try {
        fv.field->read(target, *fv.value, ctx);
    } catch (const SceneError&) {
        throw;
    } catch (const std::exception& e) {
        throw SceneError(fv.file, fv.pointer, e.what());
    }
}

// Applies a component type's rules over its decoded values; a problem names the
// value it lies in (in the file that gave it), else the component.
void CheckComponent(const ComponentDesc& cd, const Component& c) {
    for (const auto& rule : cd.type->checks) {
        const std::optional<FieldProblem> problem = rule(&c);
        if (!problem) continue;
        for (const auto& fv : cd.fields) {
            if (fv.field->name != problem->field) continue;
            const std::string at = problem->index >= 0 ? "/" + std::to_string(problem->index) : "";
            throw SceneError(fv.file, fv.pointer + at, problem->message);
        }
        throw SceneError(cd.file, cd.pointer, problem->field + ": " + problem->message);
    }
}

// A template's objects with stand-in components holding their decoded values,
// for checking the references that stay inside the template.
struct ScratchNode {
    const ObjectDesc* desc = nullptr;
    const ScratchNode* parent = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<PendingFixup> references;
    std::vector<ScratchNode> children;
};

void DecodeScratch(const ObjectDesc& d, const ScratchNode* parent, ScratchNode& node) {
    node.desc = &d;
    node.parent = parent;
    for (const auto& cd : d.components) {
        node.components.push_back(cd.type->create());
        Component* c = node.components.back().get();
        for (const auto& fv : cd.fields) ReadFieldValue(fv, c, ReadContext(fv.file, fv.pointer, nullptr, &node.references));
        CheckComponent(cd, *c);
    }
    node.children.resize(d.children.size());
    for (size_t i = 0; i < d.children.size(); ++i) DecodeScratch(d.children[i], &node, node.children[i]);
}

// The object a path names inside the template, or null; `inside` is false when
// the path leaves the template (an object above its root or another root of the
// scene), which only the copy's place in the world can answer.
const ScratchNode* FindScratch(const ScratchNode& root, const ScratchNode& holder, std::string_view path,
                               bool& inside) {
    inside = true;
    const ScratchNode* current = &holder;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) {
        path.remove_prefix(1);
        const size_t slash = path.find('/');
        if (path.substr(0, slash) != root.desc->name) {
            inside = false;
            return nullptr;
        }
        current = &root;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    current = WalkObjectPath(
        current, path,
        [&inside](const ScratchNode* n) {
            if (!n->parent) inside = false;  // above the template's root
            return n->parent;
        },
        [](const ScratchNode* n, std::string_view name) -> const ScratchNode* {
            for (const auto& c : n->children) {
                if (c.desc->name == name) return &c;
            }
            return nullptr;
        });
    // An absolute path that starts with the root's name but finds nothing under it
    // may still name an object of the world at build time.
    if (!current && absolute) inside = false;
    return current;
}

void CheckReferences(const ScratchNode& root, const ScratchNode& node) {
    for (const auto& ref : node.references) {
        bool inside = true;
        const ScratchNode* found = FindScratch(root, node, ref.path, inside);
        if (!inside) continue;
        if (!found) throw SceneError(ref.file, ref.pointer, "no object at this path \"" + ref.path + "\"");
        if (!ref.accepts) continue;
        bool accepted = false;
        for (const auto& c : found->components) accepted = accepted || ref.accepts(*c);
        if (!accepted) {
            throw SceneError(ref.file, ref.pointer,
                             "the object at this path has no such component \"" + ref.path + "\"");
        }
    }
    for (const auto& c : node.children) CheckReferences(root, c);
}

// Decodes and checks every value of a template when it loads, so that building
// a copy later cannot meet a data error.
void Validate(const ObjectDesc& root) {
    handles::Unregistered standIns;
    ScratchNode scratch;
    DecodeScratch(root, nullptr, scratch);
    CheckReferences(scratch, scratch);
}

}  // namespace

ObjectDesc ParseObjectDesc(const Json& j, const std::string& file, const std::string& ptr) {
    Json copy = j;
    return ParseObject(copy, file, ptr, *ProjectSettings::Current(), 1);
}

std::shared_ptr<const Template> Template::LoadAsset(const AssetSource& src) {
    // Reached through a "use" this is checked with the place of the use; a
    // template field that leads back here is caught now.
    const std::string refused = RefuseTemplateLoad(src.path);
    if (!refused.empty()) src.Fail("", refused);
    const LoadingTemplate loading(src.path);
    auto t = std::make_shared<Template>();
    t->assetPath = src.path;
    Json j = src.ReadJson();
    t->root = ParseObject(j, src.path, "", *ProjectSettings::Current(), 1);
    Validate(t->root);
    return t;
}

SceneObject* Template::Build(World& world, SceneObject* parent, const Vec3* position, const Quat* rotation) const {
    std::vector<const ObjectDesc*> descs{&root};
    // Build inactive-free: place the root before anything is created. Every value
    // was checked at load; a reference out of the template that the world cannot
    // answer is logged and left empty.
    auto built = BuildObjects(world, descs, parent, false, false);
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
        s.roots.push_back(ParseObject(objs[i], shownPath, "/objects/" + std::to_string(i), *project, 1));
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
        for (const auto& fv : cd.fields) ReadFieldValue(fv, raw, ReadContext(fv.file, fv.pointer, o, &fixups));
        CheckComponent(cd, *raw);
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
                                       bool activate, bool strictReferences) {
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
            if (err.empty()) continue;
            const SceneError error(f.file, f.pointer, err + " \"" + f.path + "\"");
            if (strictReferences) throw error;
            Log::Error(std::string(error.what()) + "; the reference stays empty");
        }
    } catch (...) {
        for (SceneObject* r : roots) world.DestroyImmediate(r);
        throw;
    }
    if (activate) world.FinishBuild(roots);
    return roots;
}

}  // namespace platform
