// The loaders of the asset files that are read by hand rather than through field
// tables: animation clips and controllers, sound recipes and input scripts. What a
// loader accepts must also be safe to use: every sampled pose and every rendered
// sample is a finite number, or the run stops on the spot.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/targets.h"
#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"
#include "platform/audio/synth.h"
#include "platform/input/input_script.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_error.h"
#include "platform/services/log.h"

namespace fuzz {

namespace {

// The game's own assets, so a controller can name the real clips.
void UseGameAssets() {
    static const bool once = [] {
        platform::Assets::SetRoot(BLASTLINE_ASSET_DIR);
        platform::Log::SetQuietBelow(3);
        return true;
    }();
    (void)once;
}

// A value that a loader let through must be usable: anything else is a finding.
void RequireFinite(float v) {
    if (!std::isfinite(v)) std::abort();
}
void RequireFinite(const platform::Vec3& v) {
    for (int i = 0; i < 3; ++i) RequireFinite(v[i]);
}
void RequireFinite(const platform::Quat& q) {
    RequireFinite(q.x);
    RequireFinite(q.y);
    RequireFinite(q.z);
    RequireFinite(q.w);
}

// Parses the bytes as JSON and hands them to `load`; a broken file is an answer, not a fault.
template <class Load>
void Parsed(const uint8_t* data, size_t size, const char* file, Load load) {
    try {
        load(platform::ParseJsonText(std::string(reinterpret_cast<const char*>(data), size), file));
    } catch (const platform::SceneError&) {
    }
}

// Rendering is tried on recipes up to a few seconds of sound, so that a run tries many files.
constexpr double RENDER_SECONDS = 4;

}  // namespace

void ClipInput(const uint8_t* data, size_t size) {
    UseGameAssets();
    Parsed(data, size, "fuzz/clip.json", [](const platform::Json& j) {
        const auto clip = platform::AnimationClip::FromJson(j, "fuzz/clip.json");
        for (const float t : {0.0f, 0.3f, 0.5f, 0.99f, 1.0f}) {
            for (const auto& c : clip->channels) {
                RequireFinite(clip->SampleRotation(c, t));
                RequireFinite(clip->SamplePosition(c, t));
                RequireFinite(clip->SampleScale(c, t));
            }
            RequireFinite(clip->SampleRoot(t));
        }
        RequireFinite(clip->RootDelta(0.25, 3.75));
    });
    Parsed(data, size, "fuzz/controller.json",
           [](const platform::Json& j) { platform::AnimatorController::FromJson(j, "fuzz/controller.json"); });
}

void RecipeInput(const uint8_t* data, size_t size) {
    UseGameAssets();
    Parsed(data, size, "fuzz/sound.json", [](const platform::Json& j) {
        const platform::synth::Recipe recipe = platform::synth::ParseRecipe(j, "fuzz/sound.json");
        double end = recipe.length;
        for (const auto& l : recipe.layers) {
            double voice = l.duration;
            for (const auto& n : l.notes) voice = std::max(voice, static_cast<double>(n.time + n.length));
            end = std::max(end, l.start + (l.repeatCount - 1) * l.repeatInterval * (1.0 + l.timeJitter) + voice);
        }
        if (end > RENDER_SECONDS || recipe.layers.size() > 8) return;
        for (float s : platform::synth::Render(recipe)) RequireFinite(s);
    });
}

void InputScriptInput(const uint8_t* data, size_t size) {
    Parsed(data, size, "fuzz/input.json", [](const platform::Json& j) {
        const platform::InputScript script = platform::ParseInputScript(j, "fuzz/input.json");
        double last = 0;
        for (const auto& e : script.events) {
            if (!std::isfinite(e.t) || e.t < last) std::abort();  // played in time order, at real times
            last = e.t;
            if (e.hasPosition) RequireFinite(platform::Vec3(e.at, 0));
        }
    });
}

}  // namespace fuzz
