/*
 * Ties field names to the members of the light and the environment, one table per component, so
 * both can be handled by name.
 */
#include "platform/render/lighting.h"

namespace platform {

// Only shadowDistance is listed with a limit, a minimum of zero; a new field needs its own entry
// here.
void DirectionalLight::Describe(FieldTable<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength)
        .Field("shadowDistance", &DirectionalLight::shadowDistance, AtLeast(0));
}

void Environment::Describe(FieldTable<Environment>& t) {
    t.Field("skyTop", &Environment::skyTop)
        .Field("skyHorizon", &Environment::skyHorizon)
        .Field("skyAmbient", &Environment::skyAmbient)
        .Field("groundAmbient", &Environment::groundAmbient)
        .Field("fogStart", &Environment::fogStart)
        .Field("fogEnd", &Environment::fogEnd);
}

BLASTLINE_COMPONENT(DirectionalLight);
BLASTLINE_COMPONENT(Environment);

}  // namespace platform
