#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render/font.h"
#include "platform/render/gl_shaders.h"

namespace platform {
namespace {

unsigned Compile(GLenum type, const char* src, std::string& error) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Link(const char* vs, const char* fs, std::string& error) {
    const unsigned v = Compile(GL_VERTEX_SHADER, vs, error);
    const unsigned f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) return 0;
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLint U(unsigned program, const char* name) { return glGetUniformLocation(program, name); }
void SetMat(unsigned p, const char* n, const Mat4& m) { glUniformMatrix4fv(U(p, n), 1, GL_FALSE, &m[0][0]); }
void SetVec(unsigned p, const char* n, const Vec3& v) { glUniform3f(U(p, n), v.x, v.y, v.z); }
void SetRgb(unsigned p, const char* n, const Color& c) { glUniform3f(U(p, n), c.r, c.g, c.b); }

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

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    for (auto& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    const unsigned buffers[] = {instanceVbo_, spriteVbo_, lineVbo_, mergedVbo_, mergedIbo_, mergedShadowVbo_,
                                mergedShadowIbo_};
    glDeleteBuffers(7, buffers);
    const unsigned vaos[] = {spriteVao_, lineVao_, emptyVao_, mergedVao_, mergedShadowVao_};
    glDeleteVertexArrays(5, vaos);
    glDeleteFramebuffers(1, &shadowFbo_);
    const unsigned textures[] = {shadowTex_, fontTex_};
    glDeleteTextures(2, textures);
    for (unsigned p : {meshProgram_, shadowProgram_, skyProgram_, spriteProgram_, lineProgram_, mergedProgram_,
                       mergedShadowProgram_}) {
        glDeleteProgram(p);
    }
}

bool GlRenderer::Init(std::string& error) {
    using namespace shaders;
    meshProgram_ = Link(MESH_VS, MESH_FS, error);
    if (meshProgram_) shadowProgram_ = Link(SHADOW_VS, SHADOW_FS, error);
    if (shadowProgram_) skyProgram_ = Link(SKY_VS, SKY_FS, error);
    if (skyProgram_) spriteProgram_ = Link(SPRITE_VS, SPRITE_FS, error);
    if (spriteProgram_) lineProgram_ = Link(LINE_VS, LINE_FS, error);
    if (lineProgram_) mergedProgram_ = Link(MERGED_VS, MESH_FS, error);
    if (mergedProgram_) mergedShadowProgram_ = Link(MERGED_SHADOW_VS, SHADOW_FS, error);
    if (!mergedShadowProgram_) return false;

    glGenVertexArrays(1, &mergedVao_);
    glBindVertexArray(mergedVao_);
    glGenBuffers(1, &mergedVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
    glGenBuffers(1, &mergedIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedIbo_);
    const GLsizei ms = sizeof(MergedVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ms, (void*)offsetof(MergedVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, ms, (void*)offsetof(MergedVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ms, (void*)offsetof(MergedVertex, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ms, (void*)offsetof(MergedVertex, emission));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, ms, (void*)offsetof(MergedVertex, receive));
    glGenVertexArrays(1, &mergedShadowVao_);
    glBindVertexArray(mergedShadowVao_);
    glGenBuffers(1, &mergedShadowVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, mergedShadowVbo_);
    glGenBuffers(1, &mergedShadowIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedShadowIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);

    glGenBuffers(1, &instanceVbo_);
    for (size_t i = 0; i < SHAPES; ++i) {
        const MeshData& data = PrimitiveMesh(MeshShape(i));
        localRadius_[i] = std::max(glm::length(data.boundsMin), glm::length(data.boundsMax));
    }
    for (size_t i = 0; i < meshes_.size(); ++i) {
        const MeshData& data = PrimitiveMesh(MeshShape(i % SHAPES), int(i / SHAPES));
        GpuMesh& g = meshes_[i];
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
                     GL_STATIC_DRAW);
        g.indexCount = static_cast<int>(data.indices.size());
        g.vertexCount = static_cast<int>(data.vertices.size());

        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei stride = sizeof(InstanceData);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(2 + c));
            glVertexAttribPointer(GLuint(2 + c), 4, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(offsetof(InstanceData, model) + sizeof(float) * 4 * size_t(c)));
            glVertexAttribDivisor(GLuint(2 + c), 1);
        }
        for (int c = 0; c < 3; ++c) {
            glEnableVertexAttribArray(GLuint(6 + c));
            glVertexAttribPointer(GLuint(6 + c), 4, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(offsetof(InstanceData, normal) + sizeof(float) * 4 * size_t(c)));
            glVertexAttribDivisor(GLuint(6 + c), 1);
        }
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(InstanceData, color));
        glVertexAttribDivisor(9, 1);
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(InstanceData, emission));
        glVertexAttribDivisor(10, 1);
        glEnableVertexAttribArray(11);
        glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(InstanceData, receive));
        glVertexAttribDivisor(11, 1);
    }

    glGenVertexArrays(1, &spriteVao_);
    glBindVertexArray(spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    const GLsizei ss = sizeof(SpriteVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss, (void*)offsetof(SpriteVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ss, (void*)offsetof(SpriteVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ss, (void*)offsetof(SpriteVertex, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ss, (void*)offsetof(SpriteVertex, color2));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, ss, (void*)offsetof(SpriteVertex, params));

    glGenVertexArrays(1, &lineVao_);
    glBindVertexArray(lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), (void*)(3 * sizeof(float)));

    glGenVertexArrays(1, &emptyVao_);
    glBindVertexArray(0);

    // Shadow map: depth compared in hardware, so each PCF tap is already bilinear.
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow framebuffer is incomplete";
        return false;
    }

    const FontAtlas& font = FontAtlas::Get();
    glGenTextures(1, &fontTex_);
    glBindTexture(GL_TEXTURE_2D, fontTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::ATLAS_SIZE, FontAtlas::ATLAS_SIZE, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return glGetError() == GL_NO_ERROR || (error = "GL error during set-up", false);
}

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
    mergedIndices_.clear();
    mergedShadow_.clear();
    mergedShadowIndices_.clear();
    const Frustum camera(view.projection * view.view);
    const Frustum light(lightViewProj);
    // Pixels on screen per world unit at distance 1.
    const float pixelsPerUnit = view.projection[1][1] * float(view.framebuffer.y) * 0.5f;
    for (const MeshInstance& m : q.meshes) {
        if (m.color.a <= 0) continue;
        const auto shape = size_t(m.mesh) < SHAPES ? size_t(m.mesh) : 0;
        const Vec3 centre(m.world[3]);
        const float scale = std::max({glm::length(Vec3(m.world[0])), glm::length(Vec3(m.world[1])),
                                      glm::length(Vec3(m.world[2]))});
        const float radius = localRadius_[shape] * scale;
        const bool seen = camera.Sees(centre, radius);
        const bool casts = shadows && m.castShadows && light.Sees(centre, radius);
        if (!seen && !casts) continue;
        const float distance = std::max(0.1f, glm::length(centre - view.eye));
        const float pixels = radius / distance * pixelsPerUnit;
        const int lod = pixels > 90 ? 0 : pixels > 36 ? 1 : pixels > 14 ? 2 : 3;
        const size_t slot = size_t(lod) * SHAPES + shape;
        const size_t shadowSlot = size_t(std::min(lod + 1, MESH_LOD_COUNT - 1)) * SHAPES + shape;
        const bool opaque = m.color.a >= 0.999f;
        // Parts with few vertices are cheaper merged than instanced.
        const bool mergeMain = opaque && meshes_[slot].vertexCount <= MERGE_VERTICES;
        const bool mergeShadow = meshes_[shadowSlot].vertexCount <= MERGE_VERTICES;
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
            Merge(m, slot, false);
        } else {
            opaque_[slot].push_back(d);
        }
    }
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
}

void GlRenderer::Merge(const MeshInstance& m, size_t slot, bool forShadow) {
    const MeshData& data = PrimitiveMesh(MeshShape(slot % SHAPES), int(slot / SHAPES));
    if (forShadow) {
        const auto base = static_cast<uint32_t>(mergedShadow_.size());
        for (const MeshVertex& v : data.vertices) mergedShadow_.push_back(Vec3(m.world * Vec4(v.position, 1)));
        for (uint32_t i : data.indices) mergedShadowIndices_.push_back(base + i);
        return;
    }
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.world)));
    const Vec4 emission(m.emission.r, m.emission.g, m.emission.b, m.shininess);
    const float receive = m.receiveShadows ? 1.0f : 0.0f;
    const auto base = static_cast<uint32_t>(merged_.size());
    for (const MeshVertex& v : data.vertices) {
        merged_.push_back({Vec3(m.world * Vec4(v.position, 1)), normal * v.normal, m.color, emission, receive});
    }
    for (uint32_t i : data.indices) mergedIndices_.push_back(base + i);
    stats_.triangles += int(data.indices.size() / 3);
}

void GlRenderer::DrawMerged(bool shadow) {
    const auto& indices = shadow ? mergedShadowIndices_ : mergedIndices_;
    if (indices.empty()) return;
    glBindVertexArray(shadow ? mergedShadowVao_ : mergedVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadow ? mergedShadowVbo_ : mergedVbo_);
    if (shadow) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mergedShadow_.size() * sizeof(Vec3)), mergedShadow_.data(),
                     GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(merged_.size() * sizeof(MergedVertex)), merged_.data(),
                     GL_STREAM_DRAW);
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
}

void GlRenderer::DrawShadows(const Mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glDisable(GL_CULL_FACE);  // thin planes and open shapes still cast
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
    DrawMerged(true);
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
    const Color lc(light.color.r * std::sqrt(light.intensity), light.color.g * std::sqrt(light.intensity),
                   light.color.b * std::sqrt(light.intensity));
    SetRgb(p, "uLightColor", lc);
    SetRgb(p, "uSkyAmbient", light.skyAmbient);
    SetRgb(p, "uGroundAmbient", light.groundAmbient);
    SetVec(p, "uEye", view.eye);
    SetRgb(p, "uFogColor", light.skyHorizon);
    glUniform1f(U(p, "uFogStart"), light.fogStart);
    glUniform1f(U(p, "uFogEnd"), light.fogEnd);

}

void GlRenderer::DrawMeshes(const FrameView& view, const Lighting& light, const Mat4& lightViewProj,
                            bool transparent) {
    SetLitUniforms(meshProgram_, view, light, lightViewProj);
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
        SetLitUniforms(mergedProgram_, view, light, lightViewProj);
        DrawMerged(false);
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

void GlRenderer::AddText(std::vector<SpriteVertex>& out, const std::string& text, bool bold, const Mat4& toWorld,
                         float maxWidth, float align, const Color& color, const Color& outlineColor, float outline,
                         Vec2 anchorShift) {
    const FontAtlas& font = FontAtlas::Get();
    const TextLayout layout = font.Layout(text, bold ? FontFace::Bold : FontFace::Book, maxWidth, align);
    // The outline in distance-field units (0.5 is the edge), kept inside the baked padding.
    const float sdfPerLine = FontAtlas::BAKE_PIXELS * (128.0f / FontAtlas::SDF_PADDING) / 255.0f;
    const float ow = std::min(0.45f, std::max(0.0f, outline) * sdfPerLine);
    const Vec4 params(ow, 0, 0, 1);
    const Vec2 shift = anchorShift * layout.size;
    for (const GlyphQuad& g : layout.quads) {
        const Vec2 a = g.min + shift, b = g.max + shift;
        const Vec3 p00(toWorld * Vec4(a.x, a.y, 0, 1));
        const Vec3 p10(toWorld * Vec4(b.x, a.y, 0, 1));
        const Vec3 p11(toWorld * Vec4(b.x, b.y, 0, 1));
        const Vec3 p01(toWorld * Vec4(a.x, b.y, 0, 1));
        const SpriteVertex v00{p00, {g.uvMin.x, g.uvMin.y}, color, outlineColor, params};
        const SpriteVertex v10{p10, {g.uvMax.x, g.uvMin.y}, color, outlineColor, params};
        const SpriteVertex v11{p11, {g.uvMax.x, g.uvMax.y}, color, outlineColor, params};
        const SpriteVertex v01{p01, {g.uvMin.x, g.uvMax.y}, color, outlineColor, params};
        out.insert(out.end(), {v00, v10, v11, v00, v11, v01});
    }
}

void GlRenderer::BuildSprites(const RenderQueue& q, const FrameView& view) {
    sprites_.clear();
    const Mat4 inv = glm::inverse(view.view);
    const Vec3 camRight(inv[0]), camUp(inv[1]);
    const Color none(0, 0, 0, 0);

    // Ribbons: each segment's sides turn toward the eye.
    for (const LineItem& line : q.lines) {
        const size_t n = line.points.size();
        std::vector<Vec3> side(n);
        for (size_t i = 0; i < n; ++i) {
            const Vec3 prev = line.points[i > 0 ? i - 1 : i];
            const Vec3 next = line.points[i + 1 < n ? i + 1 : i];
            Vec3 tangent = next - prev;
            if (glm::dot(tangent, tangent) < 1e-12f) tangent = camRight;
            Vec3 s = glm::cross(glm::normalize(tangent), line.points[i] - view.eye);
            if (glm::dot(s, s) < 1e-12f) s = camUp;
            side[i] = glm::normalize(s) * (line.width * 0.5f);
        }
        const Vec4 params(0, 0, 0, 4);
        for (size_t i = 0; i + 1 < n; ++i) {
            const Color c0 = Lerp(line.color, line.endColor, float(i) / float(n - 1));
            const Color c1 = Lerp(line.color, line.endColor, float(i + 1) / float(n - 1));
            const SpriteVertex a{line.points[i] - side[i], {0, -1}, c0, none, params};
            const SpriteVertex b{line.points[i] + side[i], {0, 1}, c0, none, params};
            const SpriteVertex c{line.points[i + 1] + side[i + 1], {0, 1}, c1, none, params};
            const SpriteVertex d{line.points[i + 1] - side[i + 1], {0, -1}, c1, none, params};
            sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
        }
    }

    for (const ParticleItem& p : q.particles) {
        const float h = p.size * 0.5f;
        Vec3 r = camRight * h, u = camUp * h;
        if (p.shape == ParticleShape::Square) {
            const float cs = std::cos(p.spin), sn = std::sin(p.spin);
            const Vec3 r2 = r * cs + u * sn, u2 = u * cs - r * sn;
            r = r2;
            u = u2 * (0.55f + 0.45f * std::abs(std::sin(p.spin * 0.7f)));  // confetti flutters
        }
        const Vec4 params(0, 0, 0, p.shape == ParticleShape::Square ? 3.0f : 2.0f);
        const SpriteVertex a{p.position - r - u, {-1, -1}, p.color, none, params};
        const SpriteVertex b{p.position + r - u, {1, -1}, p.color, none, params};
        const SpriteVertex c{p.position + r + u, {1, 1}, p.color, none, params};
        const SpriteVertex d{p.position - r + u, {-1, 1}, p.color, none, params};
        sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
    }

    for (const TextItem& t : q.texts) {
        Vec3 right, up;
        if (t.faceCamera) {
            right = camRight;
            up = camUp;
        } else {
            right = t.rotation * VEC_RIGHT;
            up = t.rotation * VEC_UP;
        }
        // Layout units: x right, y down, one line high.
        Mat4 m(1);
        m[0] = Vec4(right * t.size, 0);
        m[1] = Vec4(-up * t.size, 0);
        m[2] = Vec4(glm::cross(right, up), 0);
        m[3] = Vec4(t.position, 1);
        const float ax = t.anchor == TextAnchor::Left ? 0.0f : t.anchor == TextAnchor::Right ? -1.0f : -0.5f;
        const float align = t.anchor == TextAnchor::Left ? 0.0f : t.anchor == TextAnchor::Right ? 1.0f : 0.5f;
        AddText(sprites_, t.text, true, m, 0, align, t.color, t.outlineColor, t.outline, {ax, -0.5f});
    }
}

void GlRenderer::BuildUi(const RenderQueue& q, const FrameView& view) {
    ui_.clear();
    const float s = view.uiScale;
    const Color none(0, 0, 0, 0);
    auto rect = [&](Vec2 mn, Vec2 mx, const Color& c, float radius, float soft) {
        const Vec2 half = (mx - mn) * 0.5f;
        const Vec4 params(half.x, half.y, radius, 0);
        const Color c2(soft, 0, 0, 0);
        const SpriteVertex a{{mn.x, mn.y, 0}, {-half.x, -half.y}, c, c2, params};
        const SpriteVertex b{{mx.x, mn.y, 0}, {half.x, -half.y}, c, c2, params};
        const SpriteVertex d{{mx.x, mx.y, 0}, {half.x, half.y}, c, c2, params};
        const SpriteVertex e{{mn.x, mx.y, 0}, {-half.x, half.y}, c, c2, params};
        ui_.insert(ui_.end(), {a, b, d, a, d, e});
    };
    for (const UiItem& item : q.ui) {
        if (item.kind == UiItem::Kind::Rect) {
            const UiRectItem& r = item.rect;
            if (r.color.a <= 0) continue;
            const Vec2 mn = r.min * s, mx = r.max * s;
            if (r.cornerRadius > 0) {
                // A soft drop shadow under rounded cards and buttons.
                const float lift = std::min(8.0f * s, (mx.y - mn.y) * 0.08f);
                const float blur = lift * 1.6f;
                rect(mn + Vec2(0, lift) - Vec2(blur), mx + Vec2(0, lift) + Vec2(blur),
                     Color(0.05f, 0.05f, 0.12f, 0.22f * r.color.a * r.color.a), r.cornerRadius * s + blur, blur);
            }
            rect(mn, mx, r.color, r.cornerRadius * s, 0.6f);
        } else {
            const UiTextItem& t = item.text;
            if (t.text.empty() || t.color.a <= 0 || t.size <= 0) continue;
            const float size = t.size * s;
            const Vec2 mn = t.min * s, mx = t.max * s;
            const float maxWidth = t.wrap ? (mx.x - mn.x) / size : 0;
            const FontAtlas& font = FontAtlas::Get();
            const TextLayout layout = font.Layout(t.text, t.bold ? FontFace::Bold : FontFace::Book, maxWidth, t.align);
            const Vec2 extent = layout.size * size;
            const Vec2 origin(mn.x + (mx.x - mn.x - extent.x) * t.align, mn.y + (mx.y - mn.y - extent.y) * t.valign);
            Mat4 m(1);
            m[0][0] = size;
            m[1][1] = size;
            m[3] = Vec4(origin, 0, 1);
            // Light text gets a soft shadow so it reads over a bright scene.
            const float luma = 0.3f * t.color.r + 0.59f * t.color.g + 0.11f * t.color.b;
            if (luma > 0.55f && t.outline <= 0) {
                Mat4 shadow = m;
                shadow[3] += Vec4(0, size * 0.045f, 0, 0);
                AddText(ui_, t.text, t.bold, shadow, maxWidth, t.align, Color(0.05f, 0.05f, 0.15f, 0.5f * t.color.a),
                        none, 0, {0, 0});
            }
            AddText(ui_, t.text, t.bold, m, maxWidth, t.align, t.color, t.outline > 0 ? t.outlineColor : none,
                    t.outline, {0, 0});
        }
    }
}

void GlRenderer::FlushSprites(const std::vector<SpriteVertex>& verts, const Mat4& viewProj, const FrameView& view,
                              const Lighting& light, bool fog) {
    if (verts.empty()) return;
    const unsigned p = spriteProgram_;
    glUseProgram(p);
    SetMat(p, "uViewProj", viewProj);
    SetVec(p, "uEye", view.eye);
    glUniform1f(U(p, "uFogStart"), light.fogStart);
    glUniform1f(U(p, "uFogEnd"), light.fogEnd);
    glUniform1i(U(p, "uFog"), fog ? 1 : 0);
    SetRgb(p, "uFogColor", light.skyHorizon);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTex_);
    glUniform1i(U(p, "uFont"), 1);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(SpriteVertex)), verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    ++stats_.drawCalls;
}

void GlRenderer::Draw(const RenderQueue& q, const FrameView& view, const Lighting& light) {
    stats_ = {};
    stats_.meshInstances = static_cast<int>(q.meshes.size());

    const Vec3 lightDir = glm::normalize(light.direction);
    const float radius = std::max(1.0f, light.shadowDistance * 0.5f);
    const Vec3 focus = view.eye + view.forward * radius;
    const Mat4 lightViewProj = LightViewProj(lightDir, focus, radius * 1.2f, shadowSize_);
    SortInstances(q, view, lightViewProj, light.shadows);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    if (light.shadows) DrawShadows(lightViewProj);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, view.framebuffer.x, view.framebuffer.y);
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
    BuildSprites(q, view);
    FlushSprites(sprites_, view.projection * view.view, view, light, true);

    if (!q.debugLines.empty()) {
        debugLines_.clear();
        for (const LineItem& l : q.debugLines) {
            for (size_t i = 0; i + 1 < l.points.size(); ++i) {
                for (size_t k = 0; k < 2; ++k) {
                    const Vec3& p = l.points[i + k];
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

    // The interface: pixels, origin top-left, over everything.
    glDisable(GL_DEPTH_TEST);
    BuildUi(q, view);
    const Mat4 ortho = glm::orthoLH_NO(0.0f, float(view.framebuffer.x), float(view.framebuffer.y), 0.0f, -1.0f, 1.0f);
    FlushSprites(ui_, ortho, view, light, false);

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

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
