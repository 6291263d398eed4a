#pragma once
// Renderers: components that put something visible on their object. `Renderer` is
// the base every drawn thing with materials shares (MeshRenderer here, the figure
// renderer of the animation module); it holds the material slots.
//
// Materials, the rule the game relies on:
//  - a slot starts shared (the asset named in the scene, shared by every renderer
//    that names it);
//  - `Material()` / `Materials()` hand out the renderer's own instance, copying the
//    shared one the first time (so writing a colour touches this renderer alone);
//  - `SharedMaterial()` / `SharedMaterials()` read without copying;
//  - `SetMaterial(asset)` / `SetMaterials(...)` put materials in; an asset is
//    copied again on the next write, an instance given as such is used as it is;
//  - `SetSharedMaterial(instance)` makes several renderers deliberately share one
//    instance (all parts of one figure flash together).
// Every instance keeps its name (and asset path) through copies.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace platform {

struct RenderQueue;

// One material slot of a renderer: a shared asset, or an instance the renderer writes.
struct MaterialSlot {
    std::shared_ptr<const Material> shared;  // what the scene named (may be null)
    std::shared_ptr<Material> instance;      // the renderer's own (or a deliberately shared) instance
    const Material& Current() const;         // the instance, else the asset, else the fallback
};

template <>
struct FieldCodec<MaterialSlot> {
    // An asset path ("materials/enemy_red.json") or an inline material object.
    static void Read(const Json& j, MaterialSlot& v, const ReadContext& ctx);
    // The asset path when there is one, else the material's fields.
    static void Write(const MaterialSlot& v, Json& out);
};

class Renderer : public Component {
public:
    // --- Scene fields
    std::vector<MaterialSlot> materials;  // "materials": ["materials/ground.json", {...}]
    bool castShadows = true;
    bool receiveShadows = true;
    bool visible = true;  // drawn at all (apart from the component's enabled switch)

    // --- The first material
    std::shared_ptr<platform::Material> Material();
    std::shared_ptr<const platform::Material> SharedMaterial() const;
    void SetMaterial(std::shared_ptr<const platform::Material> material);
    void SetSharedMaterial(std::shared_ptr<platform::Material> instance);

    // --- All of them, in order (names kept)
    std::vector<std::shared_ptr<platform::Material>> Materials();
    std::vector<std::shared_ptr<const platform::Material>> SharedMaterials() const;
    void SetMaterials(const std::vector<std::shared_ptr<platform::Material>>& instances);
    void SetMaterials(const std::vector<std::shared_ptr<const platform::Material>>& assets);
    int MaterialCount() const { return static_cast<int>(materials.size()); }
    // What slot i draws with (the fallback past the end).
    const platform::Material& DrawMaterial(size_t i) const;

    // Adds what this renderer draws this frame (called for live, visible renderers only,
    // and only when there is something to draw on).
    virtual void Submit(RenderQueue& queue) const = 0;

protected:
    template <class T>
    static void DescribeRenderer(FieldTable<T>& t) {
        t.Field("materials", &T::materials)
            .Field("castShadows", &T::castShadows)
            .Field("receiveShadows", &T::receiveShadows)
            .Field("visible", &T::visible);
    }

private:
    MaterialSlot& Slot0();
};

// A primitive mesh on the object's transform, drawn with the first material.
// Several renderers of the same mesh and material are drawn in one instanced batch.
class MeshRenderer : public Renderer {
public:
    MeshShape mesh = MeshShape::Box;

    static void Describe(FieldTable<MeshRenderer>& t);
    void Submit(RenderQueue& queue) const override;
};

}  // namespace platform
