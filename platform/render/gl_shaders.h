#pragma once
// GLSL sources of the renderer's programs (private to platform/render): GLSL 3.30
// core on the desktop, GLSL ES 3.00 for WebGL 2 in the browser (the same bodies
// under the version line and default precisions chosen when the game is built).

#include <string>

#ifdef __EMSCRIPTEN__
#define BLASTLINE_GLSL \
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
#else
#define BLASTLINE_GLSL "#version 330 core\n"
#endif

namespace platform::shaders {

inline constexpr const char* MESH_VS = BLASTLINE_GLSL R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;   // 2..5
layout(location = 6) in vec4 iN0;
layout(location = 7) in vec4 iN1;
layout(location = 8) in vec4 iN2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in vec4 iEmission;  // rgb, shininess
layout(location = 11) in float iReceive;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
// The material values are the same over a whole instance: flat, so the software
// rasteriser need not interpolate them.
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLight;
flat out vec4 vColor;
flat out vec4 vEmission;
flat out float vReceive;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vLight = LightCoords(w);
    vNormal = mat3(iN0.xyz, iN1.xyz, iN2.xyz) * aNormal;
    vColor = iColor;
    vEmission = iEmission;
    vReceive = iReceive;
    gl_Position = uViewProj * w;
}
)";

// Small parts merged into one vertex buffer on the CPU (already in world space):
// a software rasteriser pays per instance, so a crowd of tiny parts goes as one draw.
// Whether a part receives shadows is not a vertex value here: the batch is drawn in
// groups, each with the fragment program made for it.
inline constexpr const char* MERGED_VS = BLASTLINE_GLSL R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aEmission;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
#ifdef SHADOWS
out vec3 vLight;
#endif
flat out vec4 vColor;
#ifdef SURFACE
flat out vec4 vEmission;
#endif
void main() {
    vWorld = aPos;
#ifdef SHADOWS
    vLight = LightCoords(vec4(aPos, 1.0));
#endif
    vNormal = aNormal;
    vColor = aColor;
#ifdef SURFACE
    vEmission = aEmission;
#endif
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* MERGED_SHADOW_VS = BLASTLINE_GLSL R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * vec4(aPos, 1.0); }
)";

// The lit fragment program, one source for several programs: a software rasteriser
// runs both sides of every branch, so work a group of parts never needs is left out
// when the program is built rather than skipped at run time. The caller puts its
// choices after the version line (see WithChoices):
//   PER_INSTANCE  shadows and highlights decided per part (vReceive, vEmission.a)
//   SHADOWS       the shadow map is sampled
//   SURFACE       the highlight and the glow are added (matte parts that do not
//                 glow pass no vEmission at all: one value less to interpolate)
inline constexpr const char* MESH_FS = BLASTLINE_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
#ifdef SHADOWS
in vec3 vLight;
#endif
flat in vec4 vColor;
#ifdef SURFACE
flat in vec4 vEmission;
#endif
#ifdef PER_INSTANCE
flat in float vReceive;
#endif
uniform sampler2DShadow uShadow;
uniform int uShadows;
uniform float uShadowTexel;
uniform float uShadowStrength;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
out vec4 fragColor;

vec3 Linear(vec3 c) { return c * c; }

#ifdef SHADOWS
float Shadow(float ndl) {
    vec3 p = vLight;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    float bias = mix(0.0025, 0.0006, clamp(ndl, 0.0, 1.0));
    // Two hardware-compared (bilinear) taps a texel apart: a soft edge about three
    // texels wide; each tap costs a software rasteriser four reads per pixel.
    vec2 o = vec2(uShadowTexel);
    float s = texture(uShadow, vec3(p.xy + vec2(-0.5, -0.3) * o, p.z - bias))
            + texture(uShadow, vec3(p.xy + vec2(0.5, 0.3) * o, p.z - bias));
    return s * 0.5;
}
#endif

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -uLightDir;
    vec3 v = normalize(uEye - vWorld);
    float ndl = dot(n, l);
    // Wrapped diffuse: the shaded side keeps some form instead of going flat.
    float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
#if defined(SHADOWS) && defined(PER_INSTANCE)
    float shadow = (uShadows == 1 && vReceive > 0.5) ? Shadow(ndl) : 1.0;
#elif defined(SHADOWS)
    float shadow = Shadow(ndl);
#else
    float shadow = 1.0;
#endif
    shadow = min(shadow, smoothstep(-0.3, 0.1, ndl));
    vec3 albedo = Linear(vColor.rgb);
    vec3 ambient = mix(Linear(uGroundAmbient), Linear(uSkyAmbient), n.y * 0.5 + 0.5);
    float direct = diffuse * mix(1.0 - uShadowStrength, 1.0, shadow);
    vec3 color = albedo * (ambient + Linear(uLightColor) * direct);
#ifdef SURFACE
    float shin = vEmission.a;
    if (shin > 0.0) {
        vec3 h = normalize(l + v);
        color += Linear(uLightColor) * pow(max(dot(n, h), 0.0), mix(12.0, 96.0, shin)) * shin * 0.5 * shadow;
    }
#endif
    // A soft rim keeps toy-like shapes apart from the ground behind them (a cube by
    // multiplying: pow costs a logarithm and an exponential per pixel).
    float rim = 1.0 - max(dot(n, v), 0.0);
    color += albedo * (rim * rim * rim) * 0.18;
#ifdef SURFACE
    color += Linear(vEmission.rgb);
#endif
    float fog = smoothstep(uFogStart, uFogEnd, length(vWorld - uEye));
    color = mix(color, Linear(uFogColor), fog);
    fragColor = vec4(sqrt(max(color, vec3(0.0))), vColor.a);
}
)";

// Where a world point falls in the shadow map (0..1) and its depth there. The light's
// projection is orthographic, so this is affine: computed per vertex, it
// interpolates exactly, and no pixel pays for the matrix.
inline constexpr const char* LIGHT_COORDS = R"(
vec3 LightCoords(vec4 world) {
    vec4 l = uLightViewProj * world;
    return l.xyz / l.w * 0.5 + 0.5;
}
)";

// A lit program's source (MESH_VS, MERGED_VS, MESH_FS) with its choices written in
// after the version line; a vertex program gets LightCoords after its uniforms.
inline std::string WithChoices(const char* source, bool perInstance, bool shadows, bool surface) {
    std::string src = source;
    std::string defines;
    if (perInstance) defines += "#define PER_INSTANCE\n";
    if (shadows) defines += "#define SHADOWS\n";
    if (surface) defines += "#define SURFACE\n";
    src.insert(src.find('\n') + 1, defines);
    const size_t main = src.find("void main()");
    if (main != std::string::npos && src.find("LightCoords(") != std::string::npos) src.insert(main, LIGHT_COORDS);
    return src;
}

inline constexpr const char* SHADOW_VS = BLASTLINE_GLSL R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (iModel * vec4(aPos, 1.0)); }
)";

inline constexpr const char* SHADOW_FS = BLASTLINE_GLSL R"(
void main() {}
)";

inline constexpr const char* SKY_VS = BLASTLINE_GLSL R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

inline constexpr const char* SKY_FS = BLASTLINE_GLSL R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float t = smoothstep(-0.05, 0.55, dir.y);
    vec3 c = mix(uHorizon, uTop, t);
    fragColor = vec4(c, 1.0);
}
)";

// The scene drawn at a render scale under 1, stretched over the whole framebuffer
// (one triangle; bilinear through the sampler, the cheapest way on a software GL).
inline constexpr const char* STRETCH_VS = BLASTLINE_GLSL R"(
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* STRETCH_FS = BLASTLINE_GLSL R"(
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// Ribbons, particles, texts (world and interface) and rounded rectangles, one program.
// params.w picks the shape: 0 rounded rectangle, 1 SDF glyph, 2 soft dot, 3 solid, 4 ribbon,
// 5 lit ball (colour in aColor; emission rgb and shininess in aColor2).
inline constexpr const char* SPRITE_VS = BLASTLINE_GLSL R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aColor2;
layout(location = 4) in vec4 aParams;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uFogStart;
uniform float uFogEnd;
uniform int uFog;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
out vec4 vParams;
out float vFog;
void main() {
    vUv = aUv;
    vColor = aColor;
    vColor2 = aColor2;
    vParams = aParams;
    vFog = uFog == 1 ? smoothstep(uFogStart, uFogEnd, length(aPos - uEye)) : 0.0;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* SPRITE_FS = BLASTLINE_GLSL R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vColor2;
in vec4 vParams;
in float vFog;
uniform sampler2D uFont;
uniform vec3 uFogColor;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
out vec4 fragColor;
void main() {
    int mode = int(vParams.w + 0.5);
    vec4 c = vColor;
    if (mode == 0) {
        // Rounded rectangle: vUv is the offset from the centre in pixels.
        vec2 half_ = vParams.xy;
        float r = min(vParams.z, min(half_.x, half_.y));
        vec2 q = abs(vUv) - half_ + vec2(r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        float soft = max(vColor2.r, 0.5);
        c.a *= 1.0 - smoothstep(-soft, soft, d);
    } else if (mode == 1) {
        float d = texture(uFont, vUv).r;
        float w = max(fwidth(d) * 0.75, 0.002);
        float fill = smoothstep(0.5 - w, 0.5 + w, d);
        float edge = 0.5 - vParams.x;
        float outline = vParams.x > 0.0 ? smoothstep(edge - w, edge + w, d) : 0.0;
        float a = fill * vColor.a + (1.0 - fill) * outline * vColor2.a;
        vec3 rgb = mix(vColor2.rgb, vColor.rgb, fill);
        c = vec4(rgb, a);
    } else if (mode == 2) {
        float d = length(vUv);
        c.a *= 1.0 - smoothstep(0.55, 1.0, d);
    } else if (mode == 4) {
        c.a *= 1.0 - smoothstep(0.6, 1.0, abs(vUv.y));
    } else if (mode == 5) {
        // A ball lit as the lit program lights a surface (wrapped diffuse, sky and ground
        // ambient, highlight, rim, glow), by a light from the upper left: a material as worn.
        vec2 p = vUv / vParams.x;
        p.y = -p.y;
        float r2 = dot(p, p);
        float aa = 1.5 / max(vParams.x, 1.0);
        c.a *= 1.0 - smoothstep(1.0 - aa, 1.0, sqrt(r2));
        vec3 n = vec3(p, sqrt(max(1.0 - r2, 0.0)));
        vec3 l = normalize(vec3(-0.45, 0.6, 0.65));
        float diffuse = clamp((dot(n, l) + 0.3) / 1.3, 0.0, 1.0);
        vec3 albedo = vColor.rgb * vColor.rgb;
        vec3 ambient = mix(uGroundAmbient * uGroundAmbient, uSkyAmbient * uSkyAmbient, n.y * 0.5 + 0.5);
        vec3 light = uLightColor * uLightColor;
        vec3 lit = albedo * (ambient + light * diffuse);
        float shin = vColor2.a;
        if (shin > 0.0) lit += light * pow(max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0), mix(12.0, 96.0, shin)) * shin * 0.5;
        float rim = 1.0 - n.z;
        lit += albedo * (rim * rim * rim) * 0.18;
        lit += vColor2.rgb * vColor2.rgb;
        c.rgb = sqrt(max(lit, vec3(0.0)));
    }
    if (c.a <= 0.003) discard;
    c.rgb = mix(c.rgb, uFogColor, vFog);
    fragColor = c;
}
)";

inline constexpr const char* LINE_VS = BLASTLINE_GLSL R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

inline constexpr const char* LINE_FS = BLASTLINE_GLSL R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace platform::shaders
