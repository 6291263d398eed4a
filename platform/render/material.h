#pragma once
// Material: how a surface looks — a name, a base colour (alpha below 1 draws it
// see-through), an optional emission (added light, so a glowing bomb reads in the
// shade) and a shininess (0 matte .. 1 glossy highlight).
//
// Material assets live in assets/materials/*.json:
//     {"name": "enemy_red", "color": "#e04848", "emission": [0, 0, 0], "shininess": 0.2}
// ("name" defaults to the file's stem). Assets are shared and immutable; a renderer
// that is written to gets its own copy (renderer.h), which keeps the name and the
// asset path, so "Red2" tests on names work on copies too.

#include <memory>
#include <string>

#include "platform/scene/assets.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"
#include "platform/tween/color_target.h"

namespace platform {

class Material final : public ColorTarget {
public:
    std::string name = "Default";
    Color color = Color::White();
    Color emission{0, 0, 0, 1};  // rgb added to the lit colour; a is unused
    float shininess = 0.1f;      // 0..1
    std::string assetPath;       // the file it came from ("" for one made in code)

    Material() = default;
    Material(std::string name_, const Color& color_) : name(std::move(name_)), color(color_) {}

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }

    // A new, independent instance with the same values (the renderer's own copy).
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    static void Describe(FieldTable<Material>& t);
    // Reads an asset file (Assets::Get<Material>).
    static std::shared_ptr<const Material> LoadAsset(const AssetSource& src);
    // Reads the fields of an inline JSON object into m (errors through ctx).
    static void ReadInline(const Json& j, Material& m, const ReadContext& ctx);
    // The white material a renderer without any uses.
    static std::shared_ptr<const Material> Fallback();
};

}  // namespace platform
