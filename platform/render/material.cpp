/*
 * Loads materials from JSON, inline or from a file, through one shared reader that adds a
 * shininess range check to the field table.
 */
#include "platform/render/material.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace platform {

void Material::Describe(FieldTable<Material>& t) {
    t.Field("name", &Material::name)
        .Field("color", &Material::color)
        .Field("emission", &Material::emission)
        .Field("shininess", &Material::shininess);
}

void Material::ReadInline(const Json& j, Material& m, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(std::string("expected a material object, found ") + JsonTypeName(j));
    ReadStructFields(StructType<Material>(), &m, j, ctx);
    if (m.shininess < 0 || m.shininess > 1) ctx.At("shininess").Fail("expected a shininess from 0 to 1");
}

std::shared_ptr<const Material> Material::LoadAsset(const AssetSource& src) {
    const Json j = src.ReadJson();
    auto m = std::make_shared<Material>();
    // Set before the fields are read, so the stem stays only when the JSON has no "name".
    m->name = std::filesystem::path(src.path).stem().string();
    ReadContext ctx(src.path, "", nullptr, nullptr);
    ReadInline(j, *m, ctx);
    m->assetPath = src.path;
    return m;
}

std::shared_ptr<const Material> Material::Fallback() {
    // Built on the first call and shared afterwards; callers get const, so nobody can recolour it
    // for the others.
    static const auto fallback = std::make_shared<const Material>("Default", Color(0.85f, 0.85f, 0.85f, 1));
    return fallback;
}

}  // namespace platform
