#include "platform/render/gl_renderer.h"

#include "platform/render/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render/font.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/gl_util.h"

namespace platform {
namespace {

using namespace gl;

// Ortho light projection covering a sphere around `centre`, snapped to whole
// shadow texels so that the shadows do not crawl as the camera moves.
Mat4 LightViewProj(const Vec3& lightDir, const Vec3& centre, float radius, int size) {
    const Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 view = glm::lookAtLH(centre - lightDir * radius * 2.0f, centre, up);
    const Mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, radius * 4.0f);
    Mat4 vp = proj * view;
    Vec4 origin = vp * Vec4(0, 0, 0, 1);
    const float texels = float(size) * 0.5f;
    const Vec2 snapped = glm::round(Vec2(origin) * texels) / texels;
    vp[3][0] += snapped.x - origin.x;
    vp[3][1] += snapped.y - origin.y;
    return vp;
}

void Pack(const MeshInstance& m, float* model, float* normal) {
    std::copy_n(&m.world[0][0], 16, model);
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m.world)));
    for (int c = 0; c < 3; ++c) {
        normal[c * 4 + 0] = n[c][0];
        normal[c * 4 + 1] = n[c][1];
        normal[c * 4 + 2] = n[c][2];
        normal[c * 4 + 3] = 0;
    }
}

}  // namespace

namespace {

// The six planes of a view-projection's frustum (Gribb & Hartmann), normalised so
// that a sphere test is one dot product each.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        const Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) planes[i] = p[i] / glm::length(Vec3(p[i]));
    }
    bool Sees(const Vec3& c, float radius) const {
        for (const Vec4& p : planes) {
            if (glm::dot(Vec3(p), c) + p.w < -radius) return false;
        }
        return true;
    }
};

template <class D>
void Fill(D& d, const MeshInstance& m) {
    Pack(m, d.model, d.normal);
    std::copy_n(&m.color.r, 4, d.color);
    d.emission[0] = m.emission.r;
    d.emission[1] = m.emission.g;
    d.emission[2] = m.emission.b;
    d.emission[3] = m.shininess;
    d.receive = m.receiveShadows ? 1.0f : 0.0f;
}

}  // namespace

void GlRenderer::SortInstances(const RenderQueue& q, const FrameView& view, const Mat4& lightViewProj,
                               bool shadows) {
    for (auto& v : opaque_) v.clear();
    for (auto& v : shadowCasters_) v.clear();
    transparent_.clear();
    merged_.clear();
    for (auto& v : mergedIndices_) v.clear();
    mergedShadow_.clear();
    mergedShadowIndices_.clear();
    toMerge_.clear();
    const Frustum camera(view.projection * view.view);
    const Frustum light(lightViewProj);
    // Pixels on screen per world unit at distance 1.
    // Levels of detail follow the scene's own pixels (a lower render scale draws
    // coarser parts); which parts cast follows the screen's, so shadows keep their
    // casters whatever the scale.
    const float pixelsPerUnit = view.projection[1][1] * float(view.scene.y) * 0.5f;
    const float minCasterPixels = MIN_CASTER_PIXELS * float(view.scene.y) / float(std::max(1, view.framebuffer.y));
    for (const MeshInstance& m : q.meshes) {
        if (m.color.a <= 0) continue;
        const auto shape = size_t(m.mesh) < SHAPES ? size_t(m.mesh) : 0;
        const Vec3 centre(m.world[3]);
        const float scale = std::max({glm::length(Vec3(m.world[0])), glm::length(Vec3(m.world[1])),
                                      glm::length(Vec3(m.world[2]))});
        const float radius = localRadius_[shape] * scale;
        const float distance = std::max(0.1f, glm::length(centre - view.eye));
        const float pixels = radius / distance * pixelsPerUnit;
        const bool seen = camera.Sees(centre, radius);
        // Only parts inside the shadow map's box can be in shadow: a part beyond it
        // (far down the road) is drawn with the program that samples no map, which
        // shades it exactly as the map would (every tap lit).
        const bool inShadowBox = shadows && light.Sees(centre, radius);
        // A part a few pixels across casts a shadow of a blurred pixel or two: skipped.
        const bool casts = inShadowBox && m.castShadows && pixels >= minCasterPixels;
        if (!seen && !casts) continue;
        const int lod = pixels > 90 ? 0 : pixels > 36 ? 1 : pixels > 18 ? 2 : 3;
        const size_t slot = size_t(lod) * SHAPES + shape;
        const bool smallCaster = lod == MESH_LOD_COUNT - 1;
        const size_t shadowSlot = smallCaster ? MESH_SLOTS + shape
                                              : size_t(std::min(lod + 1, MESH_LOD_COUNT - 1)) * SHAPES + shape;
        const bool opaque = m.color.a >= 0.999f;
        // Parts with few vertices are cheaper merged than instanced.
        const bool mergeMain = opaque && meshes_[slot].vertexCount <= MERGE_VERTICES;
        const bool mergeShadow = smallCaster || meshes_[shadowSlot].vertexCount <= MERGE_VERTICES;
        InstanceData d;
        if (!(mergeMain && mergeShadow)) Fill(d, m);
        if (casts) {
            if (mergeShadow) Merge(m, shadowSlot, true);
            else shadowCasters_[shadowSlot].push_back(d);
        }
        if (!seen) continue;
        ++stats_.meshesDrawn;
        if (!opaque) {
            transparent_.push_back({glm::dot(centre - view.eye, view.forward), slot, &m});
        } else if (mergeMain) {
            const bool surface = m.shininess > 0 || m.emission.r > 0 || m.emission.g > 0 || m.emission.b > 0;
            const size_t group = (inShadowBox && m.receiveShadows ? 1 : 0) + (surface ? 2 : 0);
            toMerge_.push_back({glm::dot(centre - view.eye, view.forward) + radius, slot, group, &m});
        } else {
            opaque_[slot].push_back(d);
        }
    }
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
    // Nearest far edge first: the ground and other large backdrops, whose far edge
    // is furthest, come after the figures standing on them, so the rasteriser's
    // depth test skips their pixels hidden behind the figures instead of shading
    // them twice.
    // (Merged on the worker, see Draw.)
    // Ties keep the queue's order (instances lie in one array); std::sort, unlike a
    // stable sort, needs no scratch buffer each frame.
    std::sort(toMerge_.begin(), toMerge_.end(), [](const PendingMerge& a, const PendingMerge& b) {
        return a.farEdge < b.farEdge || (a.farEdge == b.farEdge && a.instance < b.instance);
    });
}

void GlRenderer::Merge(const MeshInstance& m, size_t slot, bool forShadow, size_t group) {
    if (forShadow) {
        const Outline& o = outlines_[slot];
        const auto base = static_cast<uint32_t>(mergedShadow_.size());
        for (const Vec3& p : o.positions) mergedShadow_.push_back(Vec3(m.world * Vec4(p, 1)));
        for (uint32_t i : o.indices) mergedShadowIndices_.push_back(base + i);
        return;
    }
    const MeshData& data = PrimitiveMesh(MeshShape(slot % SHAPES), int(slot / SHAPES));
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.world)));
    const Vec4 emission(m.emission.r, m.emission.g, m.emission.b, m.shininess);
    const auto base = static_cast<uint32_t>(merged_.size());
    for (const MeshVertex& v : data.vertices) {
        merged_.push_back({Vec3(m.world * Vec4(v.position, 1)), normal * v.normal, m.color, emission});
    }
    std::vector<uint32_t>& indices = mergedIndices_[group];
    for (uint32_t i : data.indices) indices.push_back(base + i);
    stats_.triangles += int(data.indices.size() / 3);
}

void GlRenderer::DrawMergedShadows() {
    if (mergedShadowIndices_.empty()) return;
    glBindVertexArray(mergedShadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, mergedShadowVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mergedShadow_.size() * sizeof(Vec3)), mergedShadow_.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mergedShadowIndices_.size() * sizeof(uint32_t)),
                 mergedShadowIndices_.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, GLsizei(mergedShadowIndices_.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
}

void GlRenderer::DrawMergedLit(const FrameView& view, const Lighting& light, const Mat4& lightViewProj) {
    mergedUpload_.clear();
    for (const auto& group : mergedIndices_) mergedUpload_.insert(mergedUpload_.end(), group.begin(), group.end());
    if (mergedUpload_.empty()) return;
    glBindVertexArray(mergedVao_);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(merged_.size() * sizeof(MergedVertex)), merged_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mergedUpload_.size() * sizeof(uint32_t)), mergedUpload_.data(),
                 GL_STREAM_DRAW);
    // In parts, each handed to the rasteriser at once: a software renderer then
    // shades one part's pixels on its worker threads while this thread prepares the
    // next part's triangles (on a GPU the flushes cost next to nothing).
    const size_t total = mergedUpload_.size();
    const size_t parts = std::clamp<size_t>(total / 30000, 1, 4);
    const size_t step = (total / 3 + parts - 1) / parts * 3;
    size_t first = 0, sinceFlush = 0;
    for (size_t g = 0; g < MERGED_GROUPS; ++g) {
        const size_t end = first + mergedIndices_[g].size();
        if (first == end) continue;
        SetLitUniforms(mergedPrograms_[g], view, light, lightViewProj);
        while (first < end) {
            const size_t count = std::min(end - first, step - sinceFlush);
            glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, (void*)(first * sizeof(uint32_t)));
            ++stats_.drawCalls;
            first += count;
            sinceFlush += count;
            if (sinceFlush == step) {
                if (parts > 1) glFlush();
                sinceFlush = 0;
            }
        }
    }
}

void GlRenderer::DrawShadows(const Mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    // Only the faces toward the light: behind each of them lies the same part's far
    // side, which the depth test would discard anyway, so the map is the same at
    // half the triangles. Planes and quads cast from both sides (their outlines hold
    // both windings).
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glUseProgram(shadowProgram_);
    SetMat(shadowProgram_, "uLightViewProj", lightViewProj);
    for (size_t i = 0; i < meshes_.size(); ++i) {
        const auto& list = shadowCasters_[i];
        if (list.empty()) continue;
        glBindVertexArray(meshes_[i].vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.size() * sizeof(InstanceData)), list.data(), GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, meshes_[i].indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(list.size()));
        ++stats_.drawCalls;
    }
    glUseProgram(mergedShadowProgram_);
    SetMat(mergedShadowProgram_, "uLightViewProj", lightViewProj);
    DrawMergedShadows();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawSky(const FrameView& view, const Lighting& light) {
    // After the opaque meshes, so only the uncovered pixels pay for it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    SetMat(skyProgram_, "uInvViewProj", glm::inverse(view.projection * view.view));
    SetVec(skyProgram_, "uEye", view.eye);
    SetRgb(skyProgram_, "uTop", light.skyTop);
    SetRgb(skyProgram_, "uHorizon", light.skyHorizon);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

void GlRenderer::SetLitUniforms(unsigned p, const FrameView& view, const Lighting& light,
                                const Mat4& lightViewProj) {
    glUseProgram(p);
    SetMat(p, "uViewProj", view.projection * view.view);
    SetMat(p, "uLightViewProj", lightViewProj);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glUniform1i(U(p, "uShadow"), 0);
    glUniform1i(U(p, "uShadows"), light.shadows ? 1 : 0);
    glUniform1f(U(p, "uShadowTexel"), 1.0f / float(shadowSize_));
    glUniform1f(U(p, "uShadowStrength"), light.shadowStrength);
    SetVec(p, "uLightDir", glm::normalize(light.direction));
    SetRgb(p, "uLightColor", LightColor(light));
    SetRgb(p, "uSkyAmbient", light.skyAmbient);
    SetRgb(p, "uGroundAmbient", light.groundAmbient);
    SetVec(p, "uEye", view.eye);
    SetRgb(p, "uFogColor", light.skyHorizon);
    glUniform1f(U(p, "uFogStart"), light.fogStart);
    glUniform1f(U(p, "uFogEnd"), light.fogEnd);

}

void GlRenderer::DrawMeshes(const FrameView& view, const Lighting& light, const Mat4& lightViewProj,
                            bool transparent) {
    // See-through parts take no shadows: on a pane a shadow hardly shows, and both
    // of its faces would pay the map's taps over a large area of the screen.
    SetLitUniforms(transparent ? seeThroughProgram_ : meshProgram_, view, light, lightViewProj);
    auto draw = [&](size_t shape, const std::vector<InstanceData>& list) {
        glBindVertexArray(meshes_[shape].vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.size() * sizeof(InstanceData)), list.data(), GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, meshes_[shape].indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(list.size()));
        ++stats_.drawCalls;
        stats_.triangles += meshes_[shape].indexCount / 3 * int(list.size());
    };
    if (!transparent) {
        glEnable(GL_CULL_FACE);
        for (size_t i = 0; i < meshes_.size(); ++i) {
            if (!opaque_[i].empty()) draw(i, opaque_[i]);
        }
        DrawMergedLit(view, light, lightViewProj);
        return;
    }
    if (transparent_.empty()) return;
    // Back to front; consecutive instances of one shape share a draw.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    size_t i = 0;
    while (i < transparent_.size()) {
        const size_t slot = transparent_[i].slot;
        scratch_.clear();
        for (; i < transparent_.size() && transparent_[i].slot == slot; ++i) {
            InstanceData d;
            Fill(d, *transparent_[i].instance);
            scratch_.push_back(d);
        }
        draw(slot, scratch_);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::Draw(const RenderQueue& q, const FrameView& view, const Lighting& light) {
    stats_ = {};
    stats_.meshInstances = static_cast<int>(q.meshes.size());

    const Vec3 lightDir = glm::normalize(light.direction);
    const float radius = std::max(1.0f, light.shadowDistance * 0.5f);
    const Vec3 focus = view.eye + view.forward * radius;
    const Mat4 lightViewProj = LightViewProj(lightDir, focus, radius * 1.2f, shadowSize_);
    SortInstances(q, view, lightViewProj, light.shadows);
    // The visible parts are transformed and the texts laid out on the worker while
    // this thread hands the shadow pass to GL (whose vertex work, on a software
    // rasteriser, happens inside these calls).
    struct Job {
        GlRenderer* self;
        const RenderQueue* q;
        const FrameView* view;
    } job{this, &q, &view};
    worker_.Start(
        [](void* context) {
            const Job& j = *static_cast<const Job*>(context);
            for (const PendingMerge& p : j.self->toMerge_) j.self->Merge(*p.instance, p.slot, false, p.group);
            j.self->BuildSprites(*j.q, *j.view);
        },
        &job);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    shadowPassDrawn_ = light.shadows;
    if (light.shadows) {
        BeginCost(CostPass::Shadow);
        DrawShadows(lightViewProj);
        EndCost(CostPass::Shadow);
    }
    worker_.Wait();

    // The 3D scene: straight into the framebuffer, or at a render scale under 1
    // into its own target, stretched over the framebuffer below.
    const bool scaled = view.scene != view.framebuffer;
    if (scaled) {
        UseSceneTarget(view.scene);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, view.scene.x, view.scene.y);
    BeginCost(CostPass::Scene);
    glClearColor(light.skyHorizon.r, light.skyHorizon.g, light.skyHorizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);

    DrawMeshes(view, light, lightViewProj, false);
    glDisable(GL_CULL_FACE);
    DrawSky(view, light);
    DrawMeshes(view, light, lightViewProj, true);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    FlushSprites(sprites_, view.projection * view.view, view, light, true);

    if (!q.debugLines.empty()) {
        debugLines_.clear();
        for (const LineItem& l : q.debugLines) {
            for (size_t i = 0; i + 1 < l.count; ++i) {
                for (size_t k = 0; k < 2; ++k) {
                    const Vec3& p = q.linePoints[l.first + i + k];
                    debugLines_.insert(debugLines_.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
                }
            }
        }
        glDisable(GL_DEPTH_TEST);
        glUseProgram(lineProgram_);
        SetMat(lineProgram_, "uViewProj", view.projection * view.view);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(debugLines_.size() * sizeof(float)), debugLines_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_LINES, 0, GLsizei(debugLines_.size() / 7));
        ++stats_.drawCalls;
    }

    EndCost(CostPass::Scene);
    if (scaled) {
        // Stretched bilinear: the scene is soft at a low scale, never blocky; the
        // interface drawn next keeps the full pixel density. One textured triangle,
        // not a framebuffer blit, which a software GL does pixel by pixel the slow way
        // (at a ratio of 3 it took longer than the whole scene at the lowest step).
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, view.framebuffer.x, view.framebuffer.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glUseProgram(stretchProgram_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColor_);
        glUniform1i(U(stretchProgram_, "uScene"), 0);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        glEnable(GL_BLEND);
    }

    // The interface: pixels, origin top-left, over everything.
    glDisable(GL_DEPTH_TEST);
    BuildUi(q, view);
    const Mat4 ortho = glm::orthoLH_NO(0.0f, float(view.framebuffer.x), float(view.framebuffer.y), 0.0f, -1.0f, 1.0f);
    BeginCost(CostPass::Interface);
    FlushSprites(ui_, ortho, view, light, false);
    EndCost(CostPass::Interface);

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    worldTexts_.EndFrame();
    uiTexts_.EndFrame();
    if (countCosts_) ReadCosts();
}

void GlRenderer::UseSceneTarget(glm::ivec2 size) {
    if (!sceneFbo_) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenTextures(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    if (size == sceneSize_) return;
    // Made again only when the scale steps (or the screen turns), never in a steady frame.
    sceneSize_ = size;
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
}

// Cost queries. The desktop's GL counts the samples that pass the depth test
// (each shadow texel written, each scene pixel written) and, where it has
// pipeline statistics, every run of a fragment shader; WebGL 2 counts neither.
#ifdef __EMSCRIPTEN__
void GlRenderer::BeginCost(CostPass) {}
void GlRenderer::EndCost(CostPass) {}
void GlRenderer::ReadCosts() {}
#else
void GlRenderer::BeginCost(CostPass pass) {
    if (!countCosts_) return;
    if (!samplesQuery_[0]) {
        glGenQueries(2, samplesQuery_);
        if (canCountFragments_) glGenQueries(2, fragmentsQuery_);
    }
    switch (pass) {
        case CostPass::Shadow: glBeginQuery(GL_SAMPLES_PASSED, samplesQuery_[0]); break;
        case CostPass::Scene:
            glBeginQuery(GL_SAMPLES_PASSED, samplesQuery_[1]);
            if (canCountFragments_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, fragmentsQuery_[0]);
            break;
        case CostPass::Interface:
            if (canCountFragments_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, fragmentsQuery_[1]);
            break;
    }
}

void GlRenderer::EndCost(CostPass pass) {
    if (!countCosts_ || !samplesQuery_[0]) return;
    switch (pass) {
        case CostPass::Shadow: glEndQuery(GL_SAMPLES_PASSED); break;
        case CostPass::Scene:
            glEndQuery(GL_SAMPLES_PASSED);
            if (canCountFragments_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
            break;
        case CostPass::Interface:
            if (canCountFragments_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
            break;
    }
}

void GlRenderer::ReadCosts() {
    if (!samplesQuery_[0]) return;
    auto read = [](unsigned query) {
        GLuint64 n = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
        return static_cast<long long>(n);
    };
    // A frame without sun shadows has no shadow pass (and no query begun).
    stats_.shadowTexels = shadowPassDrawn_ ? read(samplesQuery_[0]) : 0;
    stats_.scenePixels = read(samplesQuery_[1]);
    if (canCountFragments_) stats_.fragmentsShaded = read(fragmentsQuery_[0]) + read(fragmentsQuery_[1]);
}
#endif

std::vector<uint8_t> GlRenderer::ReadPixels(glm::ivec2 size) const {
    std::vector<uint8_t> rows(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom-up; images are stored top row first.
    const size_t stride = size_t(size.x) * 4;
    for (int y = 0; y < size.y / 2; ++y) {
        std::swap_ranges(rows.begin() + long(size_t(y) * stride), rows.begin() + long(size_t(y + 1) * stride),
                         rows.begin() + long(size_t(size.y - 1 - y) * stride));
    }
    for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;  // a screenshot is opaque
    return rows;
}

}  // namespace platform
