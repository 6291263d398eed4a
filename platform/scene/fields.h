#pragma once
// Field tables. Every component type registers its fields once, by the names
// the scenes use, so that a scene says "fireForce": 400 and the loader writes
// PlayerController::fireForce:
//
//     void PlayerController::Describe(FieldTable<PlayerController>& t) {
//         t.Field("fireForce", &PlayerController::fireForce)
//          .Field("firePoint", &PlayerController::firePoint)
//          .Method("WinGame", &PlayerController::WinGame);
//     }
//     BLASTLINE_COMPONENT(PlayerController);
//
// Value kinds: bool, int, float, text, Vec2/Vec3 ([x, y, z]), Quat (Euler degrees),
// Color ([r, g, b(, a)] or "#rrggbb(aa)"), enums (by name or value, see EnumNames),
// Ref<SceneObject> and Ref<Component type> (object paths), asset pointers
// (std::shared_ptr<const T> for T with LoadAsset), vectors of any of these, and
// plain structs with their own Describe. Number fields may name their allowed
// values (`Above(0)`, `AtLeast(0)`, `Between(a, b)`) and a type may add rules
// over several fields (`Check`); both are load errors naming the value.
//
// This header needs only the JSON library's forward declarations: the codecs
// here reach values through the functions declared below, defined in fields.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_error.h"

namespace platform {

class SceneObject;
class Component;

// Where a value is being read, for error messages and reference fix-ups.
class ReadContext {
public:
    // Object paths are resolved once the whole tree is built. `resolve` gets the
    // object (or null) and returns an error message, empty for success.
    using Fixup = std::function<std::string(SceneObject* found)>;
    // Whether a component is of the type a reference asks for (null: any object will do).
    using Accepts = std::function<bool(const Component&)>;

    ReadContext(std::string file, std::string pointer, SceneObject* holder,
                std::vector<struct PendingFixup>* fixups)
        : file_(std::move(file)), pointer_(std::move(pointer)), holder_(holder), fixups_(fixups) {}

    const std::string& File() const { return parent_ ? parent_->File() : file_; }
    const std::string& Pointer() const;
    SceneObject* Holder() const { return holder_; }
    // The place of a member or an element. It refers to this context (and to `key`),
    // so it lives inside the read of this value, as the codecs use it.
    ReadContext At(std::string_view key) const;
    ReadContext At(size_t index) const;
    [[noreturn]] void Fail(const std::string& message) const { throw SceneError(File(), Pointer(), message); }
    void Defer(std::string path, Fixup fixup, Accepts accepts = nullptr) const;

private:
    ReadContext(const ReadContext& parent, std::string_view key, size_t index, bool element)
        : holder_(parent.holder_), fixups_(parent.fixups_), parent_(&parent), key_(key), index_(index),
          element_(element), pointerBuilt_(false) {}

    std::string file_;
    // Built when first asked for (an error, a reference, an asset's place): most
    // values read fine, and a long list would otherwise build a text per element.
    mutable std::string pointer_;
    SceneObject* holder_;
    std::vector<struct PendingFixup>* fixups_;
    const ReadContext* parent_ = nullptr;  // set for a member or an element
    std::string_view key_;                 // a member's key, or
    size_t index_ = 0;                     // an element's index
    bool element_ = false;
    mutable bool pointerBuilt_ = true;
};

struct PendingFixup {
    std::string file;
    std::string pointer;
    SceneObject* holder;  // the object the path is relative to
    std::string path;
    ReadContext::Fixup fixup;
    ReadContext::Accepts accepts;
};

// The allowed values of a number field (each part of a vector, each entry of a list):
//     t.Field("mass", &Body::mass, Above(0)).Field("amount", &Pools::amount, AtLeast(0));
struct Range {
    double low;
    bool lowOpen;  // the bound itself is not allowed
    double high;
};
constexpr Range Above(double low) { return {low, true, 1e300}; }
constexpr Range AtLeast(double low) { return {low, false, 1e300}; }
constexpr Range Between(double low, double high) { return {low, false, high}; }

// A problem a type's own rule finds in its decoded values: the field it lies in
// (with an index into that field's list, or -1) and what is wrong.
struct FieldProblem {
    std::string field;
    int index = -1;
    std::string message;
};

// Writing values back (the round-trip of a field table).
struct WriteContext {};

struct FieldInfo {
    std::string name;
    std::function<void(void* target, const Json& value, const ReadContext& ctx)> read;
    std::function<void(const void* target, Json& out)> write;
};

struct MethodInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Component&, int)> call;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // null for plain structs
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Rules over several decoded values, checked when a description loads.
    std::vector<std::function<std::optional<FieldProblem>(const void* target)>> checks;
    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

// Enum names: specialise for an enum to read it by name ("Left") as well as by value.
template <class E>
struct EnumNames {
    static constexpr std::array<const char*, 0> names{};
};

// ------------------------------------------------------------------ codecs
//
// A codec reads one kind of value from JSON and writes it back. The codecs here
// see JSON only through the functions below (defined in fields.cpp), so that a
// component's header and Describe need no JSON header.

const char* JsonTypeName(const Json& j);
bool JsonIsNull(const Json& j);
// The text of `j`; fails "expected <what>, found ..." when it is not one.
const std::string& JsonText(const Json& j, const ReadContext& ctx, const char* what);
// The length of list `j`; fails when it is not a list.
size_t JsonListSize(const Json& j, const ReadContext& ctx);
const Json& JsonItem(const Json& list, size_t i);
// An enum value by name (one of `names`) or by number.
int ReadEnumValue(const Json& j, const char* const* names, size_t count, const ReadContext& ctx);

void JsonSetNull(Json& out);
void JsonSetText(Json& out, const std::string& text);
void JsonSetInt(Json& out, int value);
// Makes `out` an empty list.
void JsonSetList(Json& out);
// Appends a null to list `out` and returns it to be written.
Json& JsonAppend(Json& out);

template <class V, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, const ReadContext& ctx);
    static void Write(const bool& v, Json& out);
};

template <>
struct FieldCodec<int> {
    static void Read(const Json& j, int& v, const ReadContext& ctx);
    static void Write(const int& v, Json& out);
};

// Finite numbers only: a value beyond the float range is refused, not made infinite.
template <>
struct FieldCodec<float> {
    static void Read(const Json& j, float& v, const ReadContext& ctx);
    static void Write(const float& v, Json& out);
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, const ReadContext& ctx);
    static void Write(const std::string& v, Json& out);
};

template <>
struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, const ReadContext& ctx);
    static void Write(const Vec2& v, Json& out);
};

template <>
struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, const ReadContext& ctx);
    static void Write(const Vec3& v, Json& out);
};

template <>
struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& v, const ReadContext& ctx);
    static void Write(const Quat& v, Json& out);
};

template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, const ReadContext& ctx);
    static void Write(const Color& v, Json& out);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, const ReadContext& ctx) {
        const auto& names = EnumNames<E>::names;
        v = static_cast<E>(ReadEnumValue(j, names.data(), names.size(), ctx));
    }
    static void Write(const E& v, Json& out) {
        const auto& names = EnumNames<E>::names;
        const auto i = static_cast<size_t>(v);
        if (i < names.size()) {
            JsonSetText(out, names[i]);
        } else {
            JsonSetInt(out, static_cast<int>(v));
        }
    }
};

std::string ObjectPathForWrite(const SceneObject* o);

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void Read(const Json& j, Ref<SceneObject>& v, const ReadContext& ctx);
    static void Write(const Ref<SceneObject>& v, Json& out);
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void Read(const Json& j, Ref<T>& v, const ReadContext& ctx) {
        if (JsonIsNull(j)) {
            v = nullptr;
            return;
        }
        Ref<T>* target = &v;
        ctx.Defer(JsonText(j, ctx, "an object path"), [target](SceneObject* o) -> std::string {
            if (!o) return "no object at this path";
            T* c = o->template GetComponent<T>();
            if (!c) return "the object at this path has no such component";
            *target = c;
            return {};
        }, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    static void Write(const Ref<T>& v, Json& out) {
        T* c = v.Get();
        if (c) {
            JsonSetText(out, ObjectPathForWrite(&c->Object()));
        } else {
            JsonSetNull(out);
        }
    }
};

// An asset type provides `static std::shared_ptr<const T> LoadAsset(const AssetSource&)`
// and `std::string assetPath` (set by the loader for writing back).
template <class T>
struct FieldCodec<std::shared_ptr<const T>, std::void_t<decltype(&T::LoadAsset)>> {
    static void Read(const Json& j, std::shared_ptr<const T>& v, const ReadContext& ctx) {
        if (JsonIsNull(j)) {
            v = nullptr;
            return;
        }
        v = Assets::Get<T>(JsonText(j, ctx, "an asset path"), ctx.File(), ctx.Pointer());
    }
    static void Write(const std::shared_ptr<const T>& v, Json& out) {
        if (v) {
            JsonSetText(out, v->assetPath);
        } else {
            JsonSetNull(out);
        }
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Read(const Json& j, std::vector<V>& v, const ReadContext& ctx) {
        const size_t n = JsonListSize(j, ctx);
        v.clear();
        v.resize(n);
        // Deferred references point into the vector: it must not move after this.
        for (size_t i = 0; i < n; ++i) FieldCodec<V>::Read(JsonItem(j, i), v[i], ctx.At(i));
    }
    static void Write(const std::vector<V>& v, Json& out) {
        JsonSetList(out);
        for (const auto& e : v) FieldCodec<V>::Write(e, JsonAppend(out));
    }
};

// Range checks for the number kinds (a vector's parts, a list's entries).
void CheckRange(float v, const Range& range, const ReadContext& ctx);
void CheckRange(int v, const Range& range, const ReadContext& ctx);
void CheckRange(const Vec2& v, const Range& range, const ReadContext& ctx);
void CheckRange(const Vec3& v, const Range& range, const ReadContext& ctx);
template <class V>
void CheckRange(const std::vector<V>& v, const Range& range, const ReadContext& ctx) {
    for (size_t i = 0; i < v.size(); ++i) CheckRange(v[i], range, ctx.At(i));
}

template <class C>
class FieldTable;

template <class S>
const TypeInfo& StructType();

// A plain struct with `static void Describe(FieldTable<S>&)` reads from a JSON object.
template <class S>
struct FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> &&
                                      std::is_invocable_v<decltype(&S::Describe), FieldTable<S>&>>> {
    static void Read(const Json& j, S& v, const ReadContext& ctx);
    static void Write(const S& v, Json& out);
};

// ------------------------------------------------------------------ tables

// The target of a field read or write: for a component type the void* is its
// Component base (which need not sit at the start of the object when the type
// also implements an interface), for a plain struct the struct itself.
template <class C>
C* FieldTarget(void* t) {
    if constexpr (std::is_base_of_v<Component, C>) {
        return static_cast<C*>(static_cast<Component*>(t));
    } else {
        return static_cast<C*>(t);
    }
}
template <class C>
const C* FieldTarget(const void* t) {
    return FieldTarget<C>(const_cast<void*>(t));
}

template <class C>
class FieldTable {
public:
    explicit FieldTable(TypeInfo& info) : info_(info) {}

    template <class V, class B>
    FieldTable& Field(std::string name, V B::*member) {
        return AddField<false>(std::move(name), member, AtLeast(0));
    }

    // A number field with its allowed values; a value outside them is a load error.
    template <class V, class B>
    FieldTable& Field(std::string name, V B::*member, Range range) {
        return AddField<true>(std::move(name), member, range);
    }

    // A rule over several fields, checked once all of a description's values are read:
    //     t.Check([](const Pools& p) -> std::optional<FieldProblem> { ... });
    template <class F>
    FieldTable& Check(F rule) {
        info_.checks.push_back([rule](const void* t) -> std::optional<FieldProblem> {
            return rule(*FieldTarget<C>(t));
        });
        return *this;
    }

    // Adds the fields and methods a base component type describes for itself:
    //     t.Inherit<Character>().Field("fireForce", &PlayerController::fireForce);
    template <class B>
    FieldTable& Inherit() {
        static_assert(std::is_base_of_v<B, C> && std::is_base_of_v<Component, B>);
        FieldTable<B> base(info_);
        B::Describe(base);
        return *this;
    }

    // A method that scene files (button handlers) and animation events call by name.
    template <class B>
    FieldTable& Method(std::string name, void (B::*method)()) {
        info_.methods.push_back(MethodInfo{std::move(name), false, [method](Component& c, int) {
                                               (static_cast<C&>(c).*method)();
                                           }});
        return *this;
    }
    template <class B, class A>
    FieldTable& Method(std::string name, void (B::*method)(A)) {
        static_assert(std::is_integral_v<A> || std::is_enum_v<A>);
        info_.methods.push_back(MethodInfo{std::move(name), true, [method](Component& c, int arg) {
                                               (static_cast<C&>(c).*method)(static_cast<A>(arg));
                                           }});
        return *this;
    }

private:
    template <bool Ranged, class V, class B>
    FieldTable& AddField(std::string name, V B::*member, Range range) {
        static_assert(std::is_base_of_v<B, C>);
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member, range](void* t, const Json& j, const ReadContext& ctx) {
                V& v = FieldTarget<C>(t)->*member;
                FieldCodec<V>::Read(j, v, ctx);
                if constexpr (Ranged) {
                    CheckRange(v, range, ctx);
                } else {
                    (void)range;
                }
            },
            [member](const void* t, Json& out) { FieldCodec<V>::Write(FieldTarget<C>(t)->*member, out); }});
        return *this;
    }

    TypeInfo& info_;
};

template <class S>
const TypeInfo& StructType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = typeid(S).name();
        FieldTable<S> table(t);
        S::Describe(table);
        return t;
    }();
    return info;
}

void ReadStructFields(const TypeInfo& type, void* target, const Json& j, const ReadContext& ctx);
void WriteStructFields(const TypeInfo& type, const void* target, Json& out);
Json WriteStructFields(const TypeInfo& type, const void* target);

template <class S>
void FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> &&
                                    std::is_invocable_v<decltype(&S::Describe), FieldTable<S>&>>>::
    Read(const Json& j, S& v, const ReadContext& ctx) {
    ReadStructFields(StructType<S>(), &v, j, ctx);
}

template <class S>
void FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> &&
                                    std::is_invocable_v<decltype(&S::Describe), FieldTable<S>&>>>::
    Write(const S& v, Json& out) {
    WriteStructFields(StructType<S>(), &v, out);
}

// ------------------------------------------------------------------ registry

class ComponentRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
    static void Add(std::unique_ptr<TypeInfo> info, std::type_index type);
    static const TypeInfo* FindByType(std::type_index type);
};

template <class C>
concept HasDescribe = requires(FieldTable<C>& t) { C::Describe(t); };

template <class C>
bool RegisterComponent(const char* name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] {
        auto c = std::unique_ptr<Component>(new C());
        c->SetHooks(Component::OverriddenHooks<C>());
        return c;
    };
    if constexpr (HasDescribe<C>) {
        FieldTable<C> table(*info);
        C::Describe(table);
    }
    ComponentRegistry::Add(std::move(info), std::type_index(typeid(C)));
    return true;
}

// Registers a component type under its class name (use once, in its .cpp, at namespace scope).
#define BLASTLINE_COMPONENT(Type) \
    [[maybe_unused]] static const bool blastline_registered_##Type = ::platform::RegisterComponent<Type>(#Type)

// Reads one field by name into a live component (tests and tools).
void ReadComponentField(Component& c, std::string_view field, const Json& value);
// All registered fields of a component as a JSON object.
Json WriteComponentFields(const Component& c);

}  // namespace platform
