#pragma once
// The scene's light and look: a DirectionalLight (the sun: its object's forward is
// the direction the light travels, it casts the soft shadows) and an Environment
// (sky gradient, ambient light from sky and ground, distance fog that melts into
// the horizon colour). A scene without them gets a bright midday default.

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

class DirectionalLight : public Component {
public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1.05f;
    bool shadows = true;
    float shadowStrength = 0.6f;  // 0 no darkening .. 1 black
    float shadowDistance = 45;    // world units in front of the camera that get shadows

    static void Describe(FieldTable<DirectionalLight>& t);
};

class Environment : public Component {
public:
    Color skyTop{0.36f, 0.62f, 0.95f, 1};
    Color skyHorizon{0.80f, 0.90f, 0.98f, 1};  // also the fog colour
    Color skyAmbient{0.62f, 0.70f, 0.82f, 1};
    Color groundAmbient{0.50f, 0.46f, 0.42f, 1};
    float fogStart = 40;  // world units from the eye
    float fogEnd = 140;

    static void Describe(FieldTable<Environment>& t);
};

}  // namespace platform
