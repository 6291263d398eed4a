/*
 * Turns JSON values into C++ fields and back, and keeps the process-wide table of registered
 * component types. A read starts at a type's field table, goes through the codec for the field's
 * kind, and may recurse into lists and nested structs, with a ReadContext per level that knows its
 * place in the document. Bad input ends the read by throwing from ReadContext::Fail, so the code
 * after such a call can rely on the condition it tested. Object references are the exception to
 * reading at once: they are queued and filled in after the tree is built.
 */
#include "platform/scene/fields.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/scene/scene_object.h"
#include "platform/services/log.h"

namespace platform {

namespace {
// Escapes one JSON Pointer step, so that a slash inside a key is not taken for a separator:
// "a/b~c" becomes "a~1b~0c". Working character by character keeps the tildes it adds from being
// escaped again.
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
    // Owns the TypeInfo objects; byType points into them. Entries are not removed, so pointers
    // handed out by the lookups stay good. std::less<> lets Find search by string_view without
    // building a string.
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::map<std::type_index, const TypeInfo*> byType;
};
Registry& GetRegistry() {
    // Built on first use, because RegisterComponent runs from static initialisers in other source
    // files, whose order against this one is not fixed.
    static Registry r;
    return r;
}
}  // namespace

ReadContext ReadContext::At(std::string_view key) const { return ReadContext(*this, key, 0, false); }

ReadContext ReadContext::At(size_t index) const { return ReadContext(*this, {}, index, true); }

const std::string& ReadContext::Pointer() const {
    if (!pointerBuilt_) {
        // Recurses up to the nearest context whose text is built; a context made by the public
        // constructor starts out built, which ends the recursion. Under a root "/a",
        // At("points").At(2) gives "/a/points/2".
        pointer_ = parent_->Pointer() + "/" + (element_ ? std::to_string(index_) : EscapePointerToken(key_));
        pointerBuilt_ = true;
    }
    return pointer_;
}

void ReadContext::Defer(std::string path, Fixup fixup, Accepts accepts) const {
    if (!fixups_) Fail("object references are not allowed here");
    // File and pointer are copied as text here, since the context and its parents are gone by the
    // time the fix-up runs.
    fixups_->push_back(
        PendingFixup{File(), Pointer(), holder_, std::move(path), std::move(fixup), std::move(accepts)});
}

// Linear search, first match wins. The result points into the `fields` vector, so it holds only
// until another field is added.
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

bool JsonIsNull(const Json& j) { return j.is_null(); }

// Returns a reference into `j`, with no copy; it must not outlive `j`.
const std::string& JsonText(const Json& j, const ReadContext& ctx, const char* what) {
    if (!j.is_string()) ctx.Fail(std::string("expected ") + what + ", found " + JsonTypeName(j));
    return j.get_ref<const std::string&>();
}

size_t JsonListSize(const Json& j, const ReadContext& ctx) {
    if (!j.is_array()) ctx.Fail(std::string("expected a list, found ") + JsonTypeName(j));
    return j.size();
}

// Does no bounds check: `i` must be below what JsonListSize returned for the same list.
const Json& JsonItem(const Json& list, size_t i) { return list[i]; }

// With names given, a number must be an index into them: three names allow 0 to 2. An enum without
// names (count 0) takes whatever int is given, but no text. A number written as 1.0 is refused
// here, although the int codec itself would take it.
int ReadEnumValue(const Json& j, const char* const* names, size_t count, const ReadContext& ctx) {
    if (j.is_number_integer()) {
        int v = 0;
        FieldCodec<int>::Read(j, v, ctx);
        if (count > 0 && (v < 0 || static_cast<size_t>(v) >= count)) {
            ctx.Fail("expected a name or a number from 0 to " + std::to_string(count - 1) + ", found " +
                     std::to_string(v));
        }
        return v;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        for (size_t i = 0; i < count; ++i) {
            if (s == names[i]) return static_cast<int>(i);
        }
        std::string known;
        for (size_t i = 0; i < count; ++i) known += (i ? ", " : "") + std::string(names[i]);
        ctx.Fail("unknown value \"" + s + "\"" + (count ? "; one of " + known : std::string()));
    }
    ctx.Fail(std::string("expected a name or a number, found ") + JsonTypeName(j));
}

void JsonSetNull(Json& out) { out = nullptr; }
void JsonSetText(Json& out, const std::string& text) { out = text; }
void JsonSetInt(Json& out, int value) { out = value; }
void JsonSetList(Json& out) { out = Json::array(); }
// The reference holds until the next append, which may move the items, so finish writing one item
// before adding another.
Json& JsonAppend(Json& out) {
    out.push_back(nullptr);
    return out.back();
}

void FieldCodec<bool>::Read(const Json& j, bool& v, const ReadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail(std::string("expected true or false, found ") + JsonTypeName(j));
    v = j.get<bool>();
}
void FieldCodec<bool>::Write(const bool& v, Json& out) { out = v; }

void FieldCodec<int>::Read(const Json& j, int& v, const ReadContext& ctx) {
    constexpr double LOWEST = std::numeric_limits<int>::min();
    constexpr double HIGHEST = std::numeric_limits<int>::max();
    // Must come before the signed test, which is also true for unsigned values:
    // 18446744073709551615 read as int64_t would turn into -1 and pass the range check.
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
        // Accepts 3.0 but not 3.5. The range is tested before the cast because converting a double
        // that does not fit an int is undefined; infinity equals its own floor and is stopped by
        // the range too.
        if (std::floor(d) == d && d >= LOWEST && d <= HIGHEST) {
            v = static_cast<int>(d);
            return;
        }
        ctx.Fail("expected a whole number, found " + std::to_string(d));
    }
    ctx.Fail(std::string("expected a whole number, found ") + JsonTypeName(j));
}
void FieldCodec<int>::Write(const int& v, Json& out) { out = v; }

namespace {
float ReadFloat(const Json& j, const ReadContext& ctx) {
    if (!j.is_number()) ctx.Fail(std::string("expected a number, found ") + JsonTypeName(j));
    const double d = j.get<double>();
    // Tested as a double, before narrowing: 1e39 is finite here but beyond the float range.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        ctx.Fail("number out of range (" + j.dump() + ")");
    }
    return static_cast<float>(d);
}

// `out` needs room for maxCount floats in a row. When the list is shorter, the remaining entries
// keep what the caller put there, which is how Color gets its default alpha.
void ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const ReadContext& ctx,
                const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        ctx.Fail(std::string("expected ") + what + ", found " + JsonTypeName(j));
    }
    for (size_t i = 0; i < j.size(); ++i) out[i] = ReadFloat(j[i], ctx.At(i));
}
}  // namespace

void FieldCodec<float>::Read(const Json& j, float& v, const ReadContext& ctx) { v = ReadFloat(j, ctx); }
void FieldCodec<float>::Write(const float& v, Json& out) { out = v; }

void FieldCodec<std::string>::Read(const Json& j, std::string& v, const ReadContext& ctx) {
    v = JsonText(j, ctx, "a text");
}
void FieldCodec<std::string>::Write(const std::string& v, Json& out) { out = v; }


void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, const ReadContext& ctx) { ReadFloats(j, &v.x, 2, 2, ctx, "[x, y]"); }
void FieldCodec<Vec2>::Write(const Vec2& v, Json& out) { out = Json::array({v.x, v.y}); }

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, const ReadContext& ctx) {
    ReadFloats(j, &v.x, 3, 3, ctx, "[x, y, z]");
}
void FieldCodec<Vec3>::Write(const Vec3& v, Json& out) { out = Json::array({v.x, v.y, v.z}); }

// The quaternion keeps the rotation, not the angles as typed, so Write may give different angles
// for the same rotation.
void FieldCodec<Quat>::Read(const Json& j, Quat& v, const ReadContext& ctx) {
    Vec3 e;
    ReadFloats(j, &e.x, 3, 3, ctx, "Euler degrees [x, y, z]");
    v = EulerToQuat(e);
}
void FieldCodec<Quat>::Write(const Quat& v, Json& out) { FieldCodec<Vec3>::Write(QuatToEuler(v), out); }

void FieldCodec<Color>::Read(const Json& j, Color& v, const ReadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        auto hex = [&](size_t at) -> float {
            const std::string part = s.substr(at, 2);
            // Both digits are checked first because std::stoi is laxer: it would take "+f", or
            // read "1g" as 1. The cast is needed since isxdigit is undefined for negative char
            // values.
            if (!std::isxdigit(static_cast<unsigned char>(part[0])) ||
                !std::isxdigit(static_cast<unsigned char>(part[1]))) {
                ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            }
            return static_cast<float>(std::stoi(part, nullptr, 16)) / 255.0f;
        };
        // Guarantees two characters for each hex() call below. "#ff8000" gives 1, 128/255 (about
        // 0.502), 0 and an alpha of 1.
        if (s.size() != 7 && s.size() != 9) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        if (s[0] != '#') ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        v = Color(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f);
        return;
    }
    float c[4] = {1, 1, 1, 1};
    ReadFloats(j, c, 3, 4, ctx, "a colour [r, g, b, a]");
    v = Color(c[0], c[1], c[2], c[3]);
}
// Writes four numbers whichever form was read, so a "#rrggbb" colour comes back as a list.
void FieldCodec<Color>::Write(const Color& v, Json& out) { out = Json::array({v.r, v.g, v.b, v.a}); }

std::string ObjectPathForWrite(const SceneObject* o) { return o ? "/" + o->Path() : std::string(); }

void FieldCodec<Ref<SceneObject>>::Read(const Json& j, Ref<SceneObject>& v, const ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    // The fix-up writes through this address later, so the field must not move or be destroyed
    // before then. Until it runs, the field keeps its old value.
    Ref<SceneObject>* target = &v;
    ctx.Defer(JsonText(j, ctx, "an object path"), [target](SceneObject* o) -> std::string {
        if (!o) return "no object at this path";
        *target = o;
        return {};
    });
}

void FieldCodec<Ref<SceneObject>>::Write(const Ref<SceneObject>& v, Json& out) {
    SceneObject* o = v.Get();
    out = o ? Json(ObjectPathForWrite(o)) : Json(nullptr);
}

namespace {
std::string Number(double v) {
    std::string s = Json(v).dump();
    // Shortens "400.0" to "400" for messages and leaves "0.5" alone. The size test keeps the
    // subtraction from wrapping below zero.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// Above(0) refuses 0 itself, while Between(0, 1) accepts both ends. NaN fails the comparisons and
// so is refused.
void CheckNumber(double v, const Range& range, const ReadContext& ctx) {
    const bool low = range.lowOpen ? v > range.low : v >= range.low;
    if (low && v <= range.high) return;
    // 1e300 is what Above and AtLeast set for "no upper limit"; the message then names just the
    // lower bound.
    if (range.high < 1e300) {
        ctx.Fail("must be from " + Number(range.low) + " to " + Number(range.high) + ", found " + Number(v));
    }
    ctx.Fail(std::string("must be ") + (range.lowOpen ? "above " : "at least ") + Number(range.low) + ", found " +
             Number(v));
}
}  // namespace

void CheckRange(float v, const Range& range, const ReadContext& ctx) { CheckNumber(v, range, ctx); }
void CheckRange(int v, const Range& range, const ReadContext& ctx) { CheckNumber(v, range, ctx); }
void CheckRange(const Vec2& v, const Range& range, const ReadContext& ctx) {
    // Using the part's own context makes the error point at it, such as "/size/1" for y.
    for (int i = 0; i < 2; ++i) CheckNumber(v[i], range, ctx.At(static_cast<size_t>(i)));
}
void CheckRange(const Vec3& v, const Range& range, const ReadContext& ctx) {
    for (int i = 0; i < 3; ++i) CheckNumber(v[i], range, ctx.At(static_cast<size_t>(i)));
}

// Walks the keys in the JSON, not the fields of the type: a field left out keeps its current
// value, and an unknown key is an error. For a component, `target` must be its Component pointer,
// as FieldTarget casts from that. The type's `checks` are not run here.
void ReadStructFields(const TypeInfo& type, void* target, const Json& j, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(std::string("expected an object, found ") + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        if (!f) ctx.At(it.key()).Fail("unknown field \"" + it.key() + "\"");
        f->read(target, it.value(), ctx.At(it.key()));
    }
}

void WriteStructFields(const TypeInfo& type, const void* target, Json& out) {
    // Set first, so that a type with no fields writes {} and not null.
    out = Json::object();
    for (const auto& f : type.fields) f.write(target, out[f.name]);
}

Json WriteStructFields(const TypeInfo& type, const void* target) {
    Json out;
    WriteStructFields(type, target, out);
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

// Ordered by name, as the map is, not by registration.
std::vector<const TypeInfo*> ComponentRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : GetRegistry().byName) out.push_back(info.get());
    return out;
}

// A type refused for its name gets no byType entry either, and its TypeInfo is destroyed on
// return. One type added under two names stays in byName twice, while byType points to the later
// one.
void ComponentRegistry::Add(std::unique_ptr<TypeInfo> info, std::type_index type) {
    auto& r = GetRegistry();
    // Two types under one scene name would make scenes ambiguous; the first one keeps it.
    if (r.byName.count(info->name)) {
        Log::Error("component name \"" + info->name + "\" is registered twice; the second type is ignored");
        return;
    }
    // Must precede the move below, which leaves `info` null.
    r.byType[type] = info.get();
    r.byName[info->name] = std::move(info);
}

void ReadComponentField(Component& c, std::string_view field, const Json& value) {
    const TypeInfo* t = c.Type();
    if (!t) throw SceneError("(code)", "", "component has no field table");
    const FieldInfo* f = t->FindField(field);
    if (!f) throw SceneError("(code)", "/" + std::string(field), "unknown field");
    // The null fix-up list means a reference field can be set to null here, but a path fails in
    // Defer. The field's range is checked as part of read.
    f->read(&c, value, ReadContext("(code)", "/" + std::string(field), &c.Object(), nullptr));
}

// A component without a field table gives an empty object, where ReadComponentField throws.
Json WriteComponentFields(const Component& c) {
    const TypeInfo* t = c.Type();
    return t ? WriteStructFields(*t, &c) : Json::object();
}

}  // namespace platform
