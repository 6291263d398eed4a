// The sprite batches of the renderer: ribbons, particles and world texts in the
// scene, and the interface's rounded rectangles and texts over it. Everything is
// built into one vertex list per batch and drawn with one call.

#include <algorithm>
#include <cmath>

#include "platform/render/font.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_util.h"
#include "platform/render/line_renderer.h"

namespace platform {

using namespace gl;

// Turns the lines, particles, texts and interface items of a RenderQueue into textured triangles,
// six vertices a quad. BuildSprites fills sprites_ in world space and BuildUi fills ui_ in scaled
// interface units; both clear their list first and append glyphs through AddText. FlushSprites
// then uploads whichever list it is given and draws it in one call, so building has to come before
// flushing. The shape number in params.w lets one program draw all the kinds, and the order of the
// vertices decides what is painted over what.
constexpr float DOT_OUTLINE = 1.6f;  // a dotted line's outline disc, times the dot's width

// Appends one quad per glyph. Layout coordinates are in line heights, and toWorld gives them their
// size and place; anchorShift is a fraction of the layout's extent, so -0.5 centres the text on
// the origin.
void GlRenderer::AddText(std::vector<SpriteVertex>& out, const TextLayout& layout, const Mat4& toWorld,
                         const Color& color, const Color& outlineColor, float outline, Vec2 anchorShift) {
    // The outline in distance-field units (0.5 is the edge), kept inside the baked padding.
    const float sdfPerLine = FontAtlas::BAKE_PIXELS * (128.0f / FontAtlas::SDF_PADDING) / 255.0f;
    // The factor turns line heights into field values. Were BAKE_PIXELS 48 and SDF_PADDING 8, it
    // would be 48 * 16 / 255, about 3, and an outline of 0.05 would move the edge from 0.5 to
    // 0.35. The cap at 0.45 keeps that edge at 0.05 or above, so the outline cannot fill the whole
    // quad.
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
    // The first two columns of the inverse view are the camera's right and up axes in world space.
    const Vec3 camRight(inv[0]), camUp(inv[1]);
    const Color none(0, 0, 0, 0);
    // A camera-facing square around `at`, half-sides r and u (a particle, a dot).
    auto square = [&](const Vec3& at, const Vec3& r, const Vec3& u, const Color& c, const Vec4& params) {
        // The corners run from -1 to 1, so the shader's soft dot, which fades out at length 1,
        // just touches the sides of the square.
        const SpriteVertex a{at - r - u, {-1, -1}, c, none, params};
        const SpriteVertex b{at + r - u, {1, -1}, c, none, params};
        const SpriteVertex cc{at + r + u, {1, 1}, c, none, params};
        const SpriteVertex d{at - r + u, {-1, 1}, c, none, params};
        sprites_.insert(sprites_.end(), {a, b, cc, a, cc, d});
    };

    // Ribbons: each segment's sides turn toward the eye. Dotted lines: soft round dots
    // of the line's width facing the eye, so the far ones are drawn smaller.
    for (const LineItem& line : q.lines) {
        const Vec3* points = q.linePoints.data() + line.first;
        const size_t n = line.count;
        if (line.dotSpacing > 0) {
            const Vec3 r = camRight * (line.width * 0.5f), u = camUp * (line.width * 0.5f);
            const Vec4 dot(0, 0, 0, 2);
            // The outlines first, so that where dots crowd (far off) none cuts into another.
            if (line.dotOutline.a > 0) {
                // Both passes use the same spacing and offset, so the discs land exactly behind
                // their dots: a width of 0.1 gives half-sides of 0.08 here and 0.05 below.
                ForEachDot(points, n, line.dotSpacing, line.dotOffset, [&](const Vec3& p, float) {
                    square(p, r * DOT_OUTLINE, u * DOT_OUTLINE, line.dotOutline, dot);
                });
            }
            ForEachDot(points, n, line.dotSpacing, line.dotOffset,
                       [&](const Vec3& p, float t) { square(p, r, u, Lerp(line.color, line.endColor, t), dot); });
            continue;
        }
        std::vector<Vec3>& side = ribbonSides_;
        side.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const Vec3 prev = points[i > 0 ? i - 1 : i];
            const Vec3 next = points[i + 1 < n ? i + 1 : i];
            Vec3 tangent = next - prev;
            // Coinciding neighbours leave no direction, and normalizing a zero vector would put
            // NaNs into the vertices.
            if (glm::dot(tangent, tangent) < 1e-12f) tangent = camRight;
            // The side is perpendicular to both the line and the ray from the eye, which turns the
            // ribbon's flat face to the viewer. Where the line points straight at the eye the
            // product vanishes, and camUp stands in.
            Vec3 s = glm::cross(glm::normalize(tangent), points[i] - view.eye);
            if (glm::dot(s, s) < 1e-12f) s = camUp;
            side[i] = glm::normalize(s) * (line.width * 0.5f);
        }
        const Vec4 params(0, 0, 0, 4);
        // Neighbouring segments share the side and colour at their common point, so no gap shows
        // at a bend. With 5 points, segment 1 blends from 0.25 to 0.5. A single point never enters
        // the loop, which also avoids dividing by n - 1 = 0.
        for (size_t i = 0; i + 1 < n; ++i) {
            const Color c0 = Lerp(line.color, line.endColor, float(i) / float(n - 1));
            const Color c1 = Lerp(line.color, line.endColor, float(i + 1) / float(n - 1));
            const SpriteVertex a{points[i] - side[i], {0, -1}, c0, none, params};
            const SpriteVertex b{points[i] + side[i], {0, 1}, c0, none, params};
            const SpriteVertex c{points[i + 1] + side[i + 1], {0, 1}, c1, none, params};
            const SpriteVertex d{points[i + 1] - side[i + 1], {0, -1}, c1, none, params};
            sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
        }
    }

    for (const ParticleItem& p : q.particles) {
        const float h = p.size * 0.5f;
        Vec3 r = camRight * h, u = camUp * h;
        if (p.shape == ParticleShape::Square) {
            const float cs = std::cos(p.spin), sn = std::sin(p.spin);
            // Both turned axes are computed from the old r and u before either is overwritten. The
            // turn stays in the camera plane.
            const Vec3 r2 = r * cs + u * sn, u2 = u * cs - r * sn;
            r = r2;
            // The height varies between 0.55 and 1 times the full one; at spin 0 it is 0.55.
            u = u2 * (0.55f + 0.45f * std::abs(std::sin(p.spin * 0.7f)));  // confetti flutters
        }
        square(p.position, r, u, p.color, Vec4(0, 0, 0, p.shape == ParticleShape::Square ? 3.0f : 2.0f));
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
        // Up is negated because layout y runs downward: a glyph at y = 1 lies one text size below
        // the position.
        m[1] = Vec4(-up * t.size, 0);
        m[2] = Vec4(glm::cross(right, up), 0);
        m[3] = Vec4(t.position, 1);
        // The shift is a share of the text's width: for a text 4 units wide, Right moves it by -4
        // so that its right edge sits on the position. The align value below sets the lines within
        // the text to the same side.
        const float ax = t.anchor == TextAnchor::Left ? 0.0f : t.anchor == TextAnchor::Right ? -1.0f : -0.5f;
        const float align = t.anchor == TextAnchor::Left ? 0.0f : t.anchor == TextAnchor::Right ? 1.0f : 0.5f;
        AddText(sprites_, worldTexts_.Get(t.text, FontFace::Bold, 0, align), m, t.color, t.outlineColor, t.outline,
                {ax, -0.5f});
    }
}

void GlRenderer::BuildUi(const RenderQueue& q, const FrameView& view) {
    ui_.clear();
    const float s = view.uiScale;
    const Color none(0, 0, 0, 0);
    auto rect = [&](Vec2 mn, Vec2 mx, const Color& c, float radius, float soft) {
        // The texture coordinates hold the offset from the centre, from which the shader measures
        // the distance to the rounded edge; soft travels in the red of the second colour.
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
            if (r.ball) {
                // The largest ball the rectangle holds, centred; the shader lights it.
                const Vec2 c = (mn + mx) * 0.5f;
                // A rectangle of 80 by 60 gives a radius of 30.
                const float radius = std::min(mx.x - mn.x, mx.y - mn.y) * 0.5f;
                const Vec4 params(radius, radius, 0, 5);
                const Color glow(r.emission.r, r.emission.g, r.emission.b, r.shininess);
                const SpriteVertex a{{c.x - radius, c.y - radius, 0}, {-radius, -radius}, r.color, glow, params};
                const SpriteVertex b{{c.x + radius, c.y - radius, 0}, {radius, -radius}, r.color, glow, params};
                const SpriteVertex d{{c.x + radius, c.y + radius, 0}, {radius, radius}, r.color, glow, params};
                const SpriteVertex e{{c.x - radius, c.y + radius, 0}, {-radius, radius}, r.color, glow, params};
                ui_.insert(ui_.end(), {a, b, d, a, d, e});
                continue;
            }
            if (r.cornerRadius > 0) {
                // A soft drop shadow under rounded cards and buttons.
                const float lift = std::min(8.0f * s, (mx.y - mn.y) * 0.08f);
                // At scale 1 a card 50 high gets a lift of 4 and a blur of 6.4; from a height of
                // 100 the lift stays at 8.
                const float blur = lift * 1.6f;
                // Growing the radius by the same blur keeps the corners concentric. Alpha enters
                // squared, so the shadow of a fading card goes faster than the card: at 0.5 it is
                // 0.055 instead of 0.11.
                rect(mn + Vec2(0, lift) - Vec2(blur), mx + Vec2(0, lift) + Vec2(blur),
                     Color(0.05f, 0.05f, 0.12f, 0.22f * r.color.a * r.color.a), r.cornerRadius * s + blur, blur);
            }
            rect(mn, mx, r.color, r.cornerRadius * s, 0.6f);
        } else {
            const UiTextItem& t = item.text;
            // Rejecting sizes of 0 or less also protects the division by size below.
            if (t.text.empty() || t.color.a <= 0 || t.size <= 0) continue;
            const float size = t.size * s;
            const Vec2 mn = t.min * s, mx = t.max * s;
            // Width in line heights: 300 pixels at size 20 make 15. The interface scale cancels
            // out, so apart from rounding it does not change the line breaks.
            const float maxWidth = t.wrap ? (mx.x - mn.x) / size : 0;
            const TextLayout& layout = uiTexts_.Get(t.text, t.bold ? FontFace::Bold : FontFace::Book, maxWidth, t.align);
            const Vec2 extent = layout.size * size;
            // Align and valign share out the free space: in a box from 10 to 110, a text 40 wide
            // with align 0.5 starts at 10 + 60 * 0.5 = 40. A text wider than its box makes that
            // space negative and sticks out.
            const Vec2 origin(mn.x + (mx.x - mn.x - extent.x) * t.align, mn.y + (mx.y - mn.y - extent.y) * t.valign);
            Mat4 m(1);
            m[0][0] = size;
            m[1][1] = size;
            m[3] = Vec4(origin, 0, 1);
            // Light text gets a soft shadow so it reads over a bright scene.
            const float luma = 0.3f * t.color.r + 0.59f * t.color.g + 0.11f * t.color.b;
            // White (1.0) and yellow (0.89) get the shadow, pure red (0.3) does not. It is
            // appended before the text so that the glyphs cover it.
            if (luma > 0.55f && t.outline <= 0) {
                Mat4 shadow = m;
                shadow[3] += Vec4(0, size * 0.045f, 0, 0);
                AddText(ui_, layout, shadow, Color(0.05f, 0.05f, 0.15f, 0.5f * t.color.a), none, 0, {0, 0});
            }
            AddText(ui_, layout, m, t.color, t.outline > 0 ? t.outlineColor : none, t.outline, {0, 0});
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
    // The interface's positions are not world points, so their distance from the eye means
    // nothing; without fog the shader uses 0.
    glUniform1i(U(p, "uFog"), fog ? 1 : 0);
    SetRgb(p, "uFogColor", light.skyHorizon);
    // The interface's lit balls are lit as the world is.
    SetRgb(p, "uLightColor", LightColor(light));
    SetRgb(p, "uSkyAmbient", light.skyAmbient);
    SetRgb(p, "uGroundAmbient", light.groundAmbient);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTex_);
    glUniform1i(U(p, "uFont"), 1);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    // Respecifying the whole store lets the driver hand out fresh memory instead of waiting for a
    // draw still using the old contents. The layout in spriteVao_ refers to the buffer's name and
    // stays valid.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(SpriteVertex)), verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    ++stats_.drawCalls;
}

}  // namespace platform
