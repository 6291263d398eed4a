#pragma once
// A bare headless engine with only the tween system, stepped frame by frame
// (exactly 1/60 s a frame), and a few helpers to make targets.

#include <gtest/gtest.h>

#include <memory>

#include "platform/app/engine.h"
#include "platform/scene/component.h"
#include "platform/scene/world.h"
#include "platform/tween/tweens.h"

namespace tweentest {

using namespace platform;

// A colour target that is a component (an interface image, say).
struct Swatch : Component, ColorTarget {
    Color color{0.2f, 0.4f, 0.6f, 0.5f};
    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }
};

// A colour target that is not a component (a material).
struct Paint : ColorTarget {
    Color color{1, 0, 0, 1};
    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }
};

class TweenTest : public ::testing::Test {
protected:
    TweenTest() {
        engine.AddSystem<Tweens>();
        tw = engine.Get<Tweens>();
    }
    World& W() { return engine.GetWorld(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step();
    }
    SceneObject& Make(const char* name, const Vec3& position = Vec3(0)) {
        SceneObject* o = W().CreateObject(name);
        o->SetPosition(position);
        return *o;
    }
    // Degrees between two rotations (0..180).
    static float AngleBetween(const Quat& a, const Quat& b) {
        // atan2 of the difference rotation keeps small angles precise (acos near 1 does not).
        const Quat d = glm::conjugate(glm::normalize(a)) * glm::normalize(b);
        return glm::degrees(2.0f * std::atan2(glm::length(Vec3(d.x, d.y, d.z)), std::abs(d.w)));
    }

    Engine engine;
    Tweens* tw = nullptr;
};

}  // namespace tweentest
