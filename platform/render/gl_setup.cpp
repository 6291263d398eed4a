// The renderer's GL objects: programs, the primitive meshes at every level of
// detail with their instance attributes, the dynamic batches, the shadow map and
// the font atlas texture.

#include <algorithm>
#include <cstddef>

#include "platform/render/font.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/gl_util.h"

namespace platform {
namespace {

// Creates the renderer's GL objects and deletes them again in the destructor; both need a current
// GL context. Init links the programs first, then records the vertex layouts, uploads the
// primitive meshes and makes the shadow map and the font texture, returning false with a message
// in error when a stage fails. Compile and Link turn GLSL text into a GL name, with 0 standing for
// failure. WeldOutline reduces a mesh to bare positions for shadow casting, and Init keeps the
// results in outlines_ on the CPU.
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

// The fragment shader is not compiled once the vertex shader has failed, so error keeps the log of
// the first failure.
unsigned Link(const char* vs, const char* fs, std::string& error) {
    const unsigned v = Compile(GL_VERTEX_SHADER, vs, error);
    const unsigned f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) return 0;
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader merely flags it; GL frees it along with the program, so the
    // shader names need not be kept.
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

}  // namespace

// Rebuilds the index list over distinct positions, so vertices that differ in their normals alone
// become one. Positions merge on exact equality, and the linear search costs indices times
// positions, which suits small meshes welded once.
GlRenderer::Outline GlRenderer::WeldOutline(const MeshData& data, MeshShape shape) {
    Outline o;
    for (uint32_t index : data.indices) {
        const Vec3& p = data.vertices[index].position;
        auto it = std::find(o.positions.begin(), o.positions.end(), p);
        // For a new position `it` is the end, so the index equals the current count, the slot the
        // next line fills: with 3 positions stored, a fourth gets index 3. Take it before
        // push_back, which may invalidate `it`.
        o.indices.push_back(static_cast<uint32_t>(it - o.positions.begin()));
        if (it == o.positions.end()) o.positions.push_back(p);
    }
    // The shadow pass draws only faces toward the light; the open shapes get their
    // other side so that they cast seen from behind too.
    if (shape == MeshShape::Plane || shape == MeshShape::Quad) {
        // n is fixed first because the list grows inside the loop. Each triangle is added again
        // with its last two corners swapped, which reverses the winding: 0, 1, 2 gives 0, 2, 1.
        // The braces copy the three values before insert can move the storage.
        const size_t n = o.indices.size();
        for (size_t t = 0; t + 2 < n; t += 3) o.indices.insert(o.indices.end(), {o.indices[t], o.indices[t + 2], o.indices[t + 1]});
    }
    return o;
}

GlRenderer::GlRenderer() = default;

// GL ignores the name 0 in these deletes, so objects that a failed Init never made are harmless as
// long as their members hold 0.
GlRenderer::~GlRenderer() {
    for (auto& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    const unsigned buffers[] = {instanceVbo_, spriteVbo_, lineVbo_, mergedVbo_, mergedIbo_, mergedShadowVbo_,
                                mergedShadowIbo_};
    // The count must match the array above; adding a name there means raising it here.
    glDeleteBuffers(7, buffers);
    const unsigned vaos[] = {spriteVao_, lineVao_, emptyVao_, mergedVao_, mergedShadowVao_};
    glDeleteVertexArrays(5, vaos);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    if (samplesQuery_[0]) glDeleteQueries(2, samplesQuery_);
    if (fragmentsQuery_[0]) glDeleteQueries(2, fragmentsQuery_);
    const unsigned textures[] = {shadowTex_, fontTex_};
    glDeleteTextures(2, textures);
    for (unsigned p : {meshProgram_, seeThroughProgram_, shadowProgram_, skyProgram_, spriteProgram_, lineProgram_,
                       mergedShadowProgram_, stretchProgram_}) {
        glDeleteProgram(p);
    }
    for (unsigned p : mergedPrograms_) glDeleteProgram(p);
}

bool GlRenderer::Init(std::string& error) {
    using namespace shaders;
    const std::string instancedFs = WithChoices(MESH_FS, true, true, true);
    const std::string instancedVs = WithChoices(MESH_VS, true, true, true);
    meshProgram_ = Link(instancedVs.c_str(), instancedFs.c_str(), error);
    const std::string seeThroughFs = WithChoices(MESH_FS, true, false, true);
    // A failed link yields 0 and the tests below then skip the later links, so error keeps the
    // first message. The chain relies on the program members being 0 until they are linked.
    if (meshProgram_) seeThroughProgram_ = Link(instancedVs.c_str(), seeThroughFs.c_str(), error);
    if (seeThroughProgram_) shadowProgram_ = Link(SHADOW_VS, SHADOW_FS, error);
    if (shadowProgram_) skyProgram_ = Link(SKY_VS, SKY_FS, error);
    if (skyProgram_) spriteProgram_ = Link(SPRITE_VS, SPRITE_FS, error);
    if (spriteProgram_) lineProgram_ = Link(LINE_VS, LINE_FS, error);
    if (lineProgram_) stretchProgram_ = Link(STRETCH_VS, STRETCH_FS, error);
    // Bit 0 of g switches SHADOWS and bit 1 SURFACE, so group 2 has highlights and glow but
    // samples no shadow map. Both stages get the same choices, or the fragment shader could read
    // an input that the vertex shader does not write.
    for (size_t g = 0; g < MERGED_GROUPS && stretchProgram_; ++g) {
        const std::string vs = WithChoices(MERGED_VS, false, (g & 1) != 0, (g & 2) != 0);
        const std::string fs = WithChoices(MESH_FS, false, (g & 1) != 0, (g & 2) != 0);
        mergedPrograms_[g] = Link(vs.c_str(), fs.c_str(), error);
        if (!mergedPrograms_[g]) return false;
    }
    if (mergedPrograms_.back()) mergedShadowProgram_ = Link(MERGED_SHADOW_VS, SHADOW_FS, error);
    if (!mergedShadowProgram_) return false;

    glGenVertexArrays(1, &mergedVao_);
    // The vertex array remembers the index buffer and, per attribute, the array buffer bound when
    // glVertexAttribPointer runs. Hence the buffers are bound first; their contents can be
    // supplied later without repeating the layout.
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
        // The radius is measured from the local origin, not from the middle of the box: bounds of
        // -0.5 to 0.5 on each axis give the root of 0.75, about 0.87.
        localRadius_[i] = std::max(glm::length(data.boundsMin), glm::length(data.boundsMax));
    }
    for (size_t i = 0; i < SHAPES; ++i) {
        outlines_[MESH_SLOTS + i] = WeldOutline(BuildPrimitiveMesh(MeshShape(i), SMALL_CASTER_SEGMENTS), MeshShape(i));
    }
    for (size_t i = 0; i < meshes_.size(); ++i) {
        // Slots run through all the shapes at one level before the next: if SHAPES were 6, slot 8
        // would be shape 2 at level 1. A slot is therefore level * SHAPES + shape.
        const MeshData& data = PrimitiveMesh(MeshShape(i % SHAPES), int(i / SHAPES));
        outlines_[i] = WeldOutline(data, MeshShape(i % SHAPES));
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

        // Switching the array buffer here leaves attributes 0 and 1 on the mesh's own buffer and
        // points the rest at instanceVbo_, which the mesh vertex arrays share.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei stride = sizeof(InstanceData);
        // A mat4 attribute takes four locations, one per column: column 3 is location 5, 48 bytes
        // into model. A divisor of 1 advances the value once per instance instead of once per
        // vertex.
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
    // A line vertex is 7 floats, 28 bytes: 3 of position, then 4 of colour from byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), (void*)(3 * sizeof(float)));

    // The core profile needs a vertex array bound for any draw, even with SKY_VS and STRETCH_VS,
    // which build their corners from gl_VertexID and read no attributes.
    glGenVertexArrays(1, &emptyVao_);
    glBindVertexArray(0);

    // Shadow map: depth compared in hardware, so each PCF tap is already bilinear.
    // 16 bits resolve 1/65536 of the light's depth range (about 2 mm at the default
    // shadow distance), far finer than the receivers' bias, and half the memory a
    // software rasteriser clears and the taps read.
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Shadow() treats points outside the map as lit, but its taps step half a texel sideways;
    // clamping keeps a tap at the border from wrapping to the far side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow needs comparison mode: a lookup then returns the share of texels that
    // pass, 1 for lit and 0 for shadowed, instead of a depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum noColour = GL_NONE;  // (glDrawBuffer is not in OpenGL ES)
    // With no colour attachment, colour drawing and reading are switched off. This is state of the
    // bound framebuffer, so the default one is unaffected.
    glDrawBuffers(1, &noColour);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow framebuffer is incomplete";
        return false;
    }

#ifndef __EMSCRIPTEN__
    canCountFragments_ = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
#endif

    const FontAtlas& font = FontAtlas::Get();
    glGenTextures(1, &fontTex_);
    glBindTexture(GL_TEXTURE_2D, fontTex_);
    // Pixels are one byte each; at the default alignment of 4, GL would expect padding after rows
    // whose width is not a multiple of 4. The setting is context state and stays at 1 afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::ATLAS_SIZE, FontAtlas::ATLAS_SIZE, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL keeps an error recorded until it is read, so one check covers the calls above. The comma
    // expression fills in error, then yields false.
    return glGetError() == GL_NO_ERROR || (error = "GL error during set-up", false);
}

}  // namespace platform
