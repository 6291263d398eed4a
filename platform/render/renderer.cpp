/*
 * Loads, saves and resolves a renderer's material slots. Scene loading fills only the shared side
 * of a slot; the accessors that hand out a writable material clone into the instance side once,
 * and from then on the instance hides the asset. The setters replace both sides. Drawing resolves
 * a slot through DrawMaterial, and Submit hands the result to the queue with the mesh and
 * transform.
 */
#include "platform/render/renderer.h"

#include <nlohmann/json.hpp>

#include "platform/render/render_queue.h"
#include "platform/scene/scene_object.h"

namespace platform {

const Material& MaterialSlot::Current() const {
    if (instance) return *instance;
    if (shared) return *shared;
    return *Material::Fallback();
}

// The slot is cleared first, so null leaves it empty and it draws with the fallback. An inline
// object becomes a new material of its own, so two slots with equal inline text do not share one.
void FieldCodec<MaterialSlot>::Read(const Json& j, MaterialSlot& v, const ReadContext& ctx) {
    v = {};
    if (j.is_null()) return;
    if (j.is_string()) {
        v.shared = Assets::Get<Material>(j.get<std::string>(), ctx.File(), ctx.Pointer());
        return;
    }
    if (j.is_object()) {
        auto m = std::make_shared<Material>();
        Material::ReadInline(j, *m, ctx);
        v.shared = std::move(m);
        return;
    }
    ctx.Fail(std::string("expected a material path or object, found ") + JsonTypeName(j));
}

void FieldCodec<MaterialSlot>::Write(const MaterialSlot& v, Json& out) {
    if (!v.instance && !v.shared) {
        out = nullptr;
        return;
    }
    const Material& m = v.Current();
    // An instance is written field by field even when it carries an asset path, because the path
    // alone would lose what was changed on it.
    if (!v.instance && !m.assetPath.empty()) {
        out = m.assetPath;
        return;
    }
    WriteStructFields(StructType<Material>(), &m, out);
}

MaterialSlot& Renderer::Slot0() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
}

std::shared_ptr<Material> Renderer::Material() {
    MaterialSlot& s = Slot0();
    // An empty slot clones the fallback, so writes do not reach the material that other empty
    // slots draw with.
    if (!s.instance) s.instance = s.Current().Clone();
    return s.instance;
}

std::shared_ptr<const Material> Renderer::SharedMaterial() const {
    if (materials.empty()) return Material::Fallback();
    const MaterialSlot& s = materials.front();
    if (s.instance) return s.instance;
    return s.shared ? s.shared : Material::Fallback();
}

void Renderer::SetMaterial(std::shared_ptr<const platform::Material> material) {
    MaterialSlot& s = Slot0();
    s.shared = std::move(material);
    // Without the reset the old instance would still win in Current().
    s.instance.reset();
}

void Renderer::SetSharedMaterial(std::shared_ptr<platform::Material> instance) {
    MaterialSlot& s = Slot0();
    // Copied before the move below empties the pointer. With the instance set, Material() returns
    // it and clones nothing.
    s.shared = instance;
    s.instance = std::move(instance);
}

std::vector<std::shared_ptr<Material>> Renderer::Materials() {
    std::vector<std::shared_ptr<platform::Material>> out;
    out.reserve(materials.size());
    for (auto& s : materials) {
        if (!s.instance) s.instance = s.Current().Clone();
        out.push_back(s.instance);
    }
    return out;
}

std::vector<std::shared_ptr<const Material>> Renderer::SharedMaterials() const {
    std::vector<std::shared_ptr<const platform::Material>> out;
    out.reserve(materials.size());
    for (const auto& s : materials) {
        if (s.instance) out.push_back(s.instance);
        else out.push_back(s.shared ? s.shared : Material::Fallback());
    }
    return out;
}

void Renderer::SetMaterials(const std::vector<std::shared_ptr<platform::Material>>& instances) {
    materials.assign(instances.size(), {});
    for (size_t i = 0; i < instances.size(); ++i) materials[i] = {instances[i], instances[i]};
}

void Renderer::SetMaterials(const std::vector<std::shared_ptr<const platform::Material>>& assets) {
    materials.assign(assets.size(), {});
    for (size_t i = 0; i < assets.size(); ++i) materials[i].shared = assets[i];
}

const Material& Renderer::DrawMaterial(size_t i) const {
    if (i < materials.size()) return materials[i].Current();
    return *Material::Fallback();
}

void MeshRenderer::Describe(FieldTable<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh);
    DescribeRenderer(t);
}

void MeshRenderer::Submit(RenderQueue& queue) const {
    queue.AddMesh(mesh, Object().LocalToWorld(), DrawMaterial(0), castShadows, receiveShadows);
}

BLASTLINE_COMPONENT(MeshRenderer);

}  // namespace platform
