#pragma once
// A headless engine with one figure: a root object and a rig template as its model.

#include <gtest/gtest.h>

#include <string>

#include "platform/animation/animator.h"
#include "platform/app/engine.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "support/module_engine.h"

namespace animtest {

struct Figure {
    platform::SceneObject* root = nullptr;
    platform::SceneObject* model = nullptr;
    platform::Animator* animator = nullptr;
};

class AnimationTest : public ::testing::Test {
protected:
    testsupport::ModuleEngine engine;
    platform::World& world = engine.GetWorld();

    // A figure at `position` facing `yawDegrees`, with rigs/<kind>.json as its model.
    Figure MakeFigure(const std::string& kind, platform::Vec3 position = {0, 0, 0}, float yawDegrees = 0) {
        Figure f;
        f.root = world.CreateObject(kind);
        f.root->SetPosition(position);
        f.root->SetEuler({0, yawDegrees, 0});
        auto rig = platform::Assets::Get<platform::Template>("rigs/" + kind + ".json");
        f.model = world.Instantiate(*rig, f.root->Position(), f.root->Rotation(), f.root);
        f.animator = f.model->GetComponent<platform::Animator>();
        return f;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }

    static int Id(const char* name) { return platform::Animator::ParameterId(name); }
};

}  // namespace animtest
