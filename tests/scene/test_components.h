#pragma once
// Components made for the scene tests: a recorder that writes each hook it gets
// into one shared journal, and a component with one field of every value kind.

#include <string>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/template.h"

namespace scenetest {

using namespace platform;

// Every hook of every Recorder, as "label.Hook", in the order they ran.
std::vector<std::string>& Journal();

class Recorder : public Component {
public:
    std::string label = "?";
    int hits = 0;

    static void Describe(FieldTable<Recorder>& t) { t.Field("label", &Recorder::label).Field("hits", &Recorder::hits); }

    void OnCreate() override { Note("OnCreate"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnStart() override { Note("OnStart"); }
    void OnFrame() override { Note("OnFrame"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const std::string& hook) { Journal().push_back(label + "." + hook); }
};

// An interface implemented by a component that lists it first, so that the
// Component base is not at the start of the object.
class IHurtable {
public:
    virtual ~IHurtable() = default;
    virtual void Hurt() = 0;
};

class Hurtable : public IHurtable, public Component {
public:
    int hitpoints = 3;
    float armour = 0.5f;
    static void Describe(FieldTable<Hurtable>& t) {
        t.Field("hitpoints", &Hurtable::hitpoints).Field("armour", &Hurtable::armour);
    }
    void Hurt() override { --hitpoints; }
};

enum class Mood { Calm, Angry, Asleep };

struct Spawn {
    Vec3 offset{0, 0, 0};
    int count = 1;
    static void Describe(FieldTable<Spawn>& t) { t.Field("offset", &Spawn::offset).Field("count", &Spawn::count); }
};

// One field of every value kind the loader knows.
class AllKinds : public Component {
public:
    bool flag = false;
    int number = 0;
    float amount = 0;
    std::string text;
    Vec2 size{0, 0};
    Vec3 offset{0, 0, 0};
    Quat turn{1, 0, 0, 0};
    Color tint;
    Mood mood = Mood::Calm;
    Ref<SceneObject> target;
    Ref<Recorder> recorder;
    TemplateRef prefab;
    std::vector<int> steps;
    std::vector<Ref<SceneObject>> waypoints;
    Spawn spawn;
    std::vector<Spawn> waves;

    static void Describe(FieldTable<AllKinds>& t);
};

// A component that takes its base's fields and adds its own.
class Base : public Component {
public:
    float speed = 1;
    static void Describe(FieldTable<Base>& t) { t.Field("speed", &Base::speed); }
};
class Derived : public Base {
public:
    int rank = 0;
    static void Describe(FieldTable<Derived>& t) { t.Inherit<Base>().Field("rank", &Derived::rank); }
};

// Fields with allowed values, and a rule across two of them: `pick` names one of `names`.
class Ranged : public Component {
public:
    float radius = 1;
    Vec3 size{1, 1, 1};
    std::vector<int> counts;
    std::vector<std::string> names;
    int pick = 0;
    Ref<Recorder> recorder;
    static void Describe(FieldTable<Ranged>& t);
};

}  // namespace scenetest

template <>
struct platform::EnumNames<scenetest::Mood> {
    static constexpr std::array<const char*, 3> names{"Calm", "Angry", "Asleep"};
};
