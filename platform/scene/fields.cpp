#include "platform/scene/fields.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "platform/scene/scene_object.h"
#include "platform/services/log.h"

namespace platform {

namespace {
std::string EscapePointerToken(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::map<std::type_index, const TypeInfo*> byType;
};
Registry& GetRegistry() {
    static Registry r;
    return r;
}
}  // namespace

ReadContext ReadContext::At(std::string_view key) const {
    return ReadContext(file_, pointer_ + "/" + EscapePointerToken(key), holder_, fixups_);
}

ReadContext ReadContext::At(size_t index) const {
    return ReadContext(file_, pointer_ + "/" + std::to_string(index), holder_, fixups_);
}

void ReadContext::Defer(std::string path, Fixup fixup) const {
    if (!fixups_) Fail("object references are not allowed here");
    fixups_->push_back(PendingFixup{file_, pointer_, holder_, std::move(path), std::move(fixup)});
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const auto& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const auto& m : methods) {
        if (m.name == n) return &m;
    }
    return nullptr;
}

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "true/false";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_float: return "a number";
        default: return "a whole number";
    }
}

void FieldCodec<int>::Read(const Json& j, int& v, const ReadContext& ctx) {
    constexpr double LOWEST = std::numeric_limits<int>::min();
    constexpr double HIGHEST = std::numeric_limits<int>::max();
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(HIGHEST)) ctx.Fail("whole number out of range");
        v = static_cast<int>(j.get<uint64_t>());
        return;
    }
    if (j.is_number_integer()) {
        const int64_t n = j.get<int64_t>();
        if (n < LOWEST || n > HIGHEST) ctx.Fail("whole number out of range");
        v = static_cast<int>(n);
        return;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (std::floor(d) == d && d >= LOWEST && d <= HIGHEST) {
            v = static_cast<int>(d);
            return;
        }
        ctx.Fail("expected a whole number, found " + std::to_string(d));
    }
    ctx.Fail(std::string("expected a whole number, found ") + JsonTypeName(j));
}

void ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const ReadContext& ctx,
                const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        ctx.Fail(std::string("expected ") + what + ", found " + JsonTypeName(j));
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) ctx.At(i).Fail(std::string("expected a number, found ") + JsonTypeName(j[i]));
        out[i] = j[i].get<float>();
    }
}

void FieldCodec<Color>::Read(const Json& j, Color& v, const ReadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        auto hex = [&](size_t at) -> float {
            const std::string part = s.substr(at, 2);
            if (!std::isxdigit(static_cast<unsigned char>(part[0])) ||
                !std::isxdigit(static_cast<unsigned char>(part[1]))) {
                ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            }
            return static_cast<float>(std::stoi(part, nullptr, 16)) / 255.0f;
        };
        if (s.size() != 7 && s.size() != 9) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        if (s[0] != '#') ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        v = Color(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f);
        return;
    }
    float c[4] = {1, 1, 1, 1};
    ReadFloats(j, c, 3, 4, ctx, "a colour [r, g, b, a]");
    v = Color(c[0], c[1], c[2], c[3]);
}

std::string ObjectPathForWrite(const SceneObject* o) { return o ? "/" + o->Path() : std::string(); }

Json FieldCodec<Ref<SceneObject>>::Write(const Ref<SceneObject>& v) {
    SceneObject* o = v.Get();
    return o ? Json(ObjectPathForWrite(o)) : Json(nullptr);
}

void ReadStructFields(const TypeInfo& type, void* target, const Json& j, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(std::string("expected an object, found ") + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        if (!f) ctx.At(it.key()).Fail("unknown field \"" + it.key() + "\"");
        f->read(target, it.value(), ctx.At(it.key()));
    }
}

Json WriteStructFields(const TypeInfo& type, const void* target) {
    Json out = Json::object();
    for (const auto& f : type.fields) out[f.name] = f.write(target);
    return out;
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) {
    auto& r = GetRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const TypeInfo* ComponentRegistry::FindByType(std::type_index type) {
    auto& r = GetRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ComponentRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : GetRegistry().byName) out.push_back(info.get());
    return out;
}

void ComponentRegistry::Add(std::unique_ptr<TypeInfo> info, std::type_index type) {
    auto& r = GetRegistry();
    // Two types under one scene name would make scenes ambiguous; the first one keeps it.
    if (r.byName.count(info->name)) {
        Log::Error("component name \"" + info->name + "\" is registered twice; the second type is ignored");
        return;
    }
    r.byType[type] = info.get();
    r.byName[info->name] = std::move(info);
}

void ReadComponentField(Component& c, std::string_view field, const Json& value) {
    const TypeInfo* t = c.Type();
    if (!t) throw SceneError("(code)", "", "component has no field table");
    const FieldInfo* f = t->FindField(field);
    if (!f) throw SceneError("(code)", "/" + std::string(field), "unknown field");
    f->read(&c, value, ReadContext("(code)", "/" + std::string(field), &c.Object(), nullptr));
}

Json WriteComponentFields(const Component& c) {
    const TypeInfo* t = c.Type();
    return t ? WriteStructFields(*t, &c) : Json::object();
}

}  // namespace platform
