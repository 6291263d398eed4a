#pragma once
// GlRenderer: draws one RenderQueue with OpenGL 3.3 core. Private to
// platform/render (the Render system owns it); GL handles are plain integers here
// so that this header pulls in no GL header.
//
// A frame: shadow map (directional light, two hardware-compared PCF taps),
// opaque meshes, the sky gradient behind them (one instanced draw per primitive shape, the
// material values are per instance; coarser levels of detail for small parts
// and for shadows; nothing outside the view or the light is sent), see-through meshes (sorted, instanced),
// then one sprite batch for ribbons, particles and world texts, the physics debug
// lines, and one batch for the whole interface (rounded rectangles and SDF text).

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/frame_worker.h"
#include "platform/render/render_queue.h"

namespace platform {

struct FrameView {
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 eye{0};
    Vec3 forward{0, 0, 1};
    glm::ivec2 framebuffer{540, 960};  // pixels drawn
    // Pixels of the 3D scene: the framebuffer's, or fewer at a render scale under 1
    // (drawn aside and stretched over the framebuffer before the interface is drawn).
    glm::ivec2 scene{540, 960};
    float uiScale = 1;                 // framebuffer pixels per interface (window) pixel
};

struct Lighting {
    Vec3 direction = glm::normalize(Vec3(-0.56f, -0.77f, 0.32f));  // where the light travels
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1.05f;
    Color skyTop{0.36f, 0.62f, 0.95f, 1};
    Color skyHorizon{0.80f, 0.90f, 0.98f, 1};
    Color groundAmbient{0.50f, 0.46f, 0.42f, 1};  // light bounced from below
    Color skyAmbient{0.62f, 0.70f, 0.82f, 1};     // light from the sky
    float fogStart = 40;  // world units from the eye
    float fogEnd = 140;
    bool shadows = true;
    float shadowStrength = 0.6f;  // 0 no darkening .. 1 black shadows
    float shadowDistance = 45;    // world units covered in front of the eye
};

// The light's colour as the lit programs take it (their square gives the intensity).
inline Color LightColor(const Lighting& light) {
    const float k = std::sqrt(light.intensity);
    return {light.color.r * k, light.color.g * k, light.color.b * k, 1};
}

struct FrameStats {
    int drawCalls = 0;
    int meshInstances = 0;  // submitted
    int meshesDrawn = 0;    // inside the view
    int triangles = 0;
    // Counted by the GL only while SetCountingCosts is on, and only where it can
    // (-1: not counted; WebGL 2 counts neither).
    long long shadowTexels = -1;     // shadow-map texels written (each write counts, overdraw included)
    long long scenePixels = -1;      // pixels of the 3D scene written (depth test passed)
    long long fragmentsShaded = -1;  // fragment shader runs after the shadow pass: scene and interface
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles shaders and makes buffers (the context must be current). False and `error` on failure.
    bool Init(std::string& error);
    void Draw(const RenderQueue& queue, const FrameView& view, const Lighting& light);
    // The default framebuffer as RGBA rows, top row first.
    std::vector<uint8_t> ReadPixels(glm::ivec2 size) const;
    const FrameStats& Stats() const { return stats_; }
    // Counts the GL's own cost figures into Stats() (waits for the GPU each frame:
    // for benchmarks, never for play).
    void SetCountingCosts(bool on) { countCosts_ = on; }
    // Map texels: the shadow map's side.
    int ShadowMapSize() const { return shadowSize_; }

private:
    struct SpriteVertex {
        Vec3 position;
        Vec2 uv;
        Color color;
        Color color2;  // outline colour (text)
        Vec4 params;   // per mode; w is the mode
    };
    void DrawShadows(const Mat4& lightViewProj);
    void DrawMeshes(const FrameView& view, const Lighting& light, const Mat4& lightViewProj, bool transparent);
    void DrawSky(const FrameView& view, const Lighting& light);
    void BuildSprites(const RenderQueue& q, const FrameView& view);
    void BuildUi(const RenderQueue& q, const FrameView& view);
    void AddText(std::vector<SpriteVertex>& out, const TextLayout& layout, const Mat4& toWorld, const Color& color,
                 const Color& outlineColor, float outline, Vec2 anchorShift);
    void FlushSprites(const std::vector<SpriteVertex>& verts, const Mat4& viewProj, const FrameView& view,
                      const Lighting& light, bool fog);
    void SortInstances(const RenderQueue& q, const FrameView& view, const Mat4& lightViewProj, bool shadows);
    // The scene's own target, made (again) for `size` when the scene is drawn scaled.
    void UseSceneTarget(glm::ivec2 size);
    // Cost queries around the passes (no-ops unless counting).
    enum class CostPass { Shadow, Scene, Interface };
    void BeginCost(CostPass pass);
    void EndCost(CostPass pass);
    void ReadCosts();

    // The merged batch is drawn in groups by what its parts need of the lit program:
    // group = (receives a shadow ? 1 : 0) + (has a highlight or a glow ? 2 : 0).
    static constexpr size_t MERGED_GROUPS = 4;
    std::array<unsigned, MERGED_GROUPS> mergedPrograms_{};
    unsigned mergedShadowProgram_ = 0;
    unsigned meshProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0, spriteProgram_ = 0, lineProgram_ = 0;
    unsigned stretchProgram_ = 0;  // the scaled scene over the framebuffer
    unsigned seeThroughProgram_ = 0;  // the instanced program without the shadow map
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0, shadowVao = 0;
        int indexCount = 0;
        int vertexCount = 0;
    };
    static constexpr int MERGE_VERTICES = 80;
    static constexpr float MIN_CASTER_PIXELS = 5;  // screen radius below which a part casts no shadow
    // One per shape and level of detail: slot = lod × shapes + shape.
    static constexpr size_t SHAPES = size_t(MeshShape::Count);
    static constexpr size_t MESH_SLOTS = SHAPES * MESH_LOD_COUNT;
    std::array<GpuMesh, MESH_SLOTS> meshes_{};
    std::array<float, SHAPES> localRadius_{};  // bounding sphere of each shape about its centre
    // Shadows need positions only: each mesh with its corners welded (a box has 8, not 24).
    struct Outline {
        std::vector<Vec3> positions;
        std::vector<uint32_t> indices;
    };
    static Outline WeldOutline(const MeshData& data, MeshShape shape);
    // After the slots, one coarser outline per shape for the parts drawn at the
    // coarsest level: their shadows are a few texels across, where four sides
    // blur to the same soft blob as six, for fewer triangles to set up.
    static constexpr int SMALL_CASTER_SEGMENTS = 4;
    std::array<Outline, MESH_SLOTS + SHAPES> outlines_;
    unsigned instanceVbo_ = 0;
    unsigned spriteVao_ = 0, spriteVbo_ = 0;
    unsigned lineVao_ = 0, lineVbo_ = 0;
    unsigned emptyVao_ = 0;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    unsigned fontTex_ = 0;
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;  // colour: a texture; depth: a renderbuffer
    glm::ivec2 sceneSize_{0, 0};
    bool countCosts_ = false;
    bool shadowPassDrawn_ = false;  // this frame drew the shadow map
    bool canCountFragments_ = false;  // the GL counts fragment shader runs
    unsigned samplesQuery_[2] = {};     // shadow, scene
    unsigned fragmentsQuery_[2] = {};   // scene, interface
    // 768² over the shadow distance: with two bilinear taps as soft as 1024² with
    // four, and the pass (which a software rasteriser pays by area) 44 % smaller.
    int shadowSize_ = 768;

    // Per frame, kept to reuse their memory.
    struct InstanceData {
        float model[16];
        float normal[12];  // three columns, padded to vec4
        float color[4];
        float emission[4];  // rgb, shininess
        float receive;
    };
    std::array<std::vector<InstanceData>, MESH_SLOTS> opaque_;
    std::array<std::vector<InstanceData>, MESH_SLOTS> shadowCasters_;
    struct Transparent {
        float depth;
        size_t slot;
        const MeshInstance* instance;
    };
    std::vector<Transparent> transparent_;
    struct PendingMerge {
        float farEdge;  // depth along the view of the part's far side
        size_t slot;
        size_t group;
        const MeshInstance* instance;
    };
    std::vector<PendingMerge> toMerge_;
    std::vector<InstanceData> scratch_;
    // Small parts, transformed on the CPU into one buffer per pass.
    struct MergedVertex {
        Vec3 position;
        Vec3 normal;
        Color color;
        Vec4 emission;  // rgb, shininess
    };
    void Merge(const MeshInstance& m, size_t slot, bool forShadow, size_t group = 0);
    void DrawMergedShadows();
    void DrawMergedLit(const FrameView& view, const Lighting& light, const Mat4& lightViewProj);
    std::vector<MergedVertex> merged_;
    std::array<std::vector<uint32_t>, MERGED_GROUPS> mergedIndices_;
    std::vector<uint32_t> mergedUpload_;  // the groups one after another, as sent
    std::vector<Vec3> mergedShadow_;
    std::vector<uint32_t> mergedShadowIndices_;
    unsigned mergedVao_ = 0, mergedVbo_ = 0, mergedIbo_ = 0;
    unsigned mergedShadowVao_ = 0, mergedShadowVbo_ = 0, mergedShadowIbo_ = 0;
    void SetLitUniforms(unsigned program, const FrameView& view, const Lighting& light, const Mat4& lightViewProj);
    std::vector<SpriteVertex> sprites_;
    std::vector<SpriteVertex> ui_;
    std::vector<float> debugLines_;
    std::vector<Vec3> ribbonSides_;
    TextLayoutCache worldTexts_;  // laid out on the worker
    TextLayoutCache uiTexts_;     // laid out on this thread
    FrameStats stats_;
    FrameWorker worker_;  // last: its thread stops before the buffers it fills go
};

}  // namespace platform
