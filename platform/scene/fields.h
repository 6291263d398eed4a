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
// plain structs with their own Describe.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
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

    ReadContext(std::string file, std::string pointer, SceneObject* holder,
                std::vector<struct PendingFixup>* fixups)
        : file_(std::move(file)), pointer_(std::move(pointer)), holder_(holder), fixups_(fixups) {}

    const std::string& File() const { return file_; }
    const std::string& Pointer() const { return pointer_; }
    SceneObject* Holder() const { return holder_; }
    ReadContext At(std::string_view key) const;
    ReadContext At(size_t index) const;
    [[noreturn]] void Fail(const std::string& message) const { throw SceneError(file_, pointer_, message); }
    void Defer(std::string path, Fixup fixup) const;

private:
    std::string file_;
    std::string pointer_;
    SceneObject* holder_;
    std::vector<struct PendingFixup>* fixups_;
};

struct PendingFixup {
    std::string file;
    std::string pointer;
    SceneObject* holder;  // the object the path is relative to
    std::string path;
    ReadContext::Fixup fixup;
};

// Writing values back (the round-trip of a field table).
struct WriteContext {};

struct FieldInfo {
    std::string name;
    std::function<void(void* target, const Json& value, const ReadContext& ctx)> read;
    std::function<Json(const void* target)> write;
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
    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

// Enum names: specialise for an enum to read it by name ("Left") as well as by value.
template <class E>
struct EnumNames {
    static constexpr std::array<const char*, 0> names{};
};

// ------------------------------------------------------------------ codecs

template <class V, class = void>
struct FieldCodec;

const char* JsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, const ReadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail(std::string("expected true or false, found ") + JsonTypeName(j));
        v = j.get<bool>();
    }
    static Json Write(const bool& v) { return v; }
};

template <>
struct FieldCodec<int> {
    static void Read(const Json& j, int& v, const ReadContext& ctx);
    static Json Write(const int& v) { return v; }
};

template <>
struct FieldCodec<float> {
    static void Read(const Json& j, float& v, const ReadContext& ctx) {
        if (!j.is_number()) ctx.Fail(std::string("expected a number, found ") + JsonTypeName(j));
        v = j.get<float>();
    }
    static Json Write(const float& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, const ReadContext& ctx) {
        if (!j.is_string()) ctx.Fail(std::string("expected a text, found ") + JsonTypeName(j));
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
};

void ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const ReadContext& ctx,
                const char* what);

template <>
struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, const ReadContext& ctx) { ReadFloats(j, &v.x, 2, 2, ctx, "[x, y]"); }
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, const ReadContext& ctx) {
        ReadFloats(j, &v.x, 3, 3, ctx, "[x, y, z]");
    }
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& v, const ReadContext& ctx) {
        Vec3 e;
        ReadFloats(j, &e.x, 3, 3, ctx, "Euler degrees [x, y, z]");
        v = EulerToQuat(e);
    }
    static Json Write(const Quat& v) { return FieldCodec<Vec3>::Write(QuatToEuler(v)); }
};

template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, const ReadContext& ctx);
    static Json Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, const ReadContext& ctx) {
        const auto& names = EnumNames<E>::names;
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
            return;
        }
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            for (size_t i = 0; i < names.size(); ++i) {
                if (s == names[i]) {
                    v = static_cast<E>(static_cast<int>(i));
                    return;
                }
            }
            ctx.Fail("unknown value \"" + s + "\"");
        }
        ctx.Fail(std::string("expected a name or a number, found ") + JsonTypeName(j));
    }
    static Json Write(const E& v) {
        const auto& names = EnumNames<E>::names;
        const auto i = static_cast<size_t>(v);
        if (i < names.size()) return names[i];
        return static_cast<int>(v);
    }
};

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void Read(const Json& j, Ref<SceneObject>& v, const ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) ctx.Fail(std::string("expected an object path, found ") + JsonTypeName(j));
        Ref<SceneObject>* target = &v;
        ctx.Defer(j.get<std::string>(), [target](SceneObject* o) -> std::string {
            if (!o) return "no object at this path";
            *target = o;
            return {};
        });
    }
    static Json Write(const Ref<SceneObject>& v);
};

std::string ObjectPathForWrite(const SceneObject* o);

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void Read(const Json& j, Ref<T>& v, const ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) ctx.Fail(std::string("expected an object path, found ") + JsonTypeName(j));
        Ref<T>* target = &v;
        ctx.Defer(j.get<std::string>(), [target](SceneObject* o) -> std::string {
            if (!o) return "no object at this path";
            T* c = o->template GetComponent<T>();
            if (!c) return "the object at this path has no such component";
            *target = c;
            return {};
        });
    }
    static Json Write(const Ref<T>& v) {
        T* c = v.Get();
        return c ? Json(ObjectPathForWrite(&c->Object())) : Json(nullptr);
    }
};

// An asset type provides `static std::shared_ptr<const T> LoadAsset(const AssetSource&)`
// and `std::string assetPath` (set by the loader for writing back).
template <class T>
struct FieldCodec<std::shared_ptr<const T>, std::void_t<decltype(&T::LoadAsset)>> {
    static void Read(const Json& j, std::shared_ptr<const T>& v, const ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) ctx.Fail(std::string("expected an asset path, found ") + JsonTypeName(j));
        v = Assets::Get<T>(j.get<std::string>(), ctx.File(), ctx.Pointer());
    }
    static Json Write(const std::shared_ptr<const T>& v) { return v ? Json(v->assetPath) : Json(nullptr); }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Read(const Json& j, std::vector<V>& v, const ReadContext& ctx) {
        if (!j.is_array()) ctx.Fail(std::string("expected a list, found ") + JsonTypeName(j));
        v.clear();
        v.resize(j.size());
        // Deferred references point into the vector: it must not move after this.
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<V>::Read(j[i], v[i], ctx.At(i));
    }
    static Json Write(const std::vector<V>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<V>::Write(e));
        return out;
    }
};

template <class C>
class FieldTable;

template <class S>
const TypeInfo& StructType();

// A plain struct with `static void Describe(FieldTable<S>&)` reads from a JSON object.
template <class S>
struct FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> &&
                                      std::is_invocable_v<decltype(&S::Describe), FieldTable<S>&>>> {
    static void Read(const Json& j, S& v, const ReadContext& ctx);
    static Json Write(const S& v);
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
        static_assert(std::is_base_of_v<B, C>);
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member](void* t, const Json& j, const ReadContext& ctx) {
                FieldCodec<V>::Read(j, FieldTarget<C>(t)->*member, ctx);
            },
            [member](const void* t) { return FieldCodec<V>::Write(FieldTarget<C>(t)->*member); }});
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
Json WriteStructFields(const TypeInfo& type, const void* target);

template <class S>
void FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> &&
                                    std::is_invocable_v<decltype(&S::Describe), FieldTable<S>&>>>::
    Read(const Json& j, S& v, const ReadContext& ctx) {
    ReadStructFields(StructType<S>(), &v, j, ctx);
}

template <class S>
Json FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> &&
                                    std::is_invocable_v<decltype(&S::Describe), FieldTable<S>&>>>::
    Write(const S& v) {
    return WriteStructFields(StructType<S>(), &v);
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
