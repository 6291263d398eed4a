/*
 * Bakes two font faces into one signed-distance atlas and turns UTF-8 text into quads that sample
 * it. The first FontAtlas::Get() does the baking; from then on the glyph and kerning tables, kept
 * in bake pixels and sorted for binary search, are only read. Layout splits text into lines,
 * measures them with LineWidth and divides by the line height, so callers get line units.
 * TextLayoutCache keeps finished layouts under a hash of their inputs; EndFrame moves stale
 * entries to a spare list, from which Get takes storage for new texts.
 */
#include "platform/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/render/font_glyphs.h"
#include "platform/services/log.h"

namespace platform {
namespace {

// Indexed by FontFace, so the order must match the enum: Bold is 0, Book is 1.
constexpr const char* FONT_FILES[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

// Printable ASCII plus the few signs the game's labels use (font_glyphs.h).
std::vector<uint32_t> Codepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = FIRST_ASCII_GLYPH; c <= LAST_ASCII_GLYPH; ++c) cps.push_back(c);
    for (uint32_t c : EXTRA_GLYPHS) cps.push_back(c);
    // EXTRA_GLYPHS is not in ascending order. Bake appends glyphs in the order of this list, and
    // Face::Find needs them sorted by codepoint.
    std::sort(cps.begin(), cps.end());
    return cps;
}

// Decodes one UTF-8 sequence; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // Number of continuation bytes after the lead byte; a stray continuation byte (0x80 to 0xBF)
    // gives -1.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
    // bytes. For C3 97, 0x03 shifted left by 6 and joined with 0x17 gives U+00D7.
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so decoding resumes at it and a cut-off sequence
        // does not swallow the character that follows.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

const FontAtlas& FontAtlas::Get() {
    static std::once_flag once;
    static FontAtlas* atlas = nullptr;
    // The atlas is never deleted, so references to it stay valid until the process ends.
    std::call_once(once, [] { atlas = new FontAtlas(); });
    return *atlas;
}

FontAtlas::FontAtlas() : pixels_(size_t(ATLAS_SIZE) * ATLAS_SIZE, 0) {
    // Both faces share this pen, so the second continues in the row where the first stopped.
    int penX = 1, penY = 1, rowHeight = 0;
    empty_ = false;
    for (int f = 0; f < 2; ++f) Bake(faces_[f], FONT_FILES[f], penX, penY, rowHeight);
    // If one file failed to load, its face takes a copy of the other's tables; the copied UVs
    // point at the same atlas pixels. The atlas counts as empty only when both failed.
    if (faces_[0].glyphs.empty() && !faces_[1].glyphs.empty()) faces_[0] = faces_[1];
    if (faces_[1].glyphs.empty() && !faces_[0].glyphs.empty()) faces_[1] = faces_[0];
    empty_ = faces_[0].glyphs.empty();
}

// Fills one face and packs its glyphs into the atlas in rows, left to right. On a read failure the
// face keeps no glyphs, which the constructor and the layout methods test for.
void FontAtlas::Bake(Face& face, const char* path, int& penX, int& penY, int& rowHeight) {
    std::ifstream in(path, std::ios::binary);
    // stb_truetype keeps a pointer into this buffer, so it must outlive every use of `info`.
    std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        Log::Error(std::string("font: cannot read ") + path + "; text will not be drawn");
        return;
    }
    face.scale = stbtt_ScaleForPixelHeight(&info, BAKE_PIXELS);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    face.ascent = float(ascent) * face.scale;
    // The font's line gap is left out, so this comes to BAKE_PIXELS, the height the scale was
    // chosen for.
    face.lineHeight = float(ascent - descent) * face.scale;

    const auto cps = Codepoints();
    const int pad = static_cast<int>(SDF_PADDING);
    // A font cut down too far (the web build's) would draw empty boxes: say which signs it lacks.
    std::string missing;
    for (uint32_t cp : cps) {
        if (stbtt_FindGlyphIndex(&info, int(cp)) == 0) {
            char hex[12];
            std::snprintf(hex, sizeof hex, " U+%04X", cp);
            missing += hex;
        }
    }
    // This only reports: such a sign is still baked below from the font's glyph 0, so Find returns
    // that glyph and not '?'.
    if (!missing.empty()) Log::Error(std::string("font: ") + path + " has no glyph for" + missing);
    for (uint32_t cp : cps) {
        Glyph g;
        g.codepoint = cp;
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, int(cp), &adv, &lsb);
        g.advance = float(adv) * face.scale;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // An edge has the value 128 and each pixel of distance changes it by 128 / 8 = 16, so the
        // field falls to 0 at 8 pixels outside, just where the padding ends.
        unsigned char* sdf = stbtt_GetCodepointSDF(&info, face.scale, int(cp), pad, 128, 128.0f / SDF_PADDING, &w,
                                                   &h, &xoff, &yoff);
        if (sdf) {
            // Starts a new row when the glyph and its one-pixel gap do not fit: at penX 970 a
            // glyph 60 wide would need 1031 of 1024.
            if (penX + w + 1 > ATLAS_SIZE) {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            // A glyph that finds no room below keeps size 0, as does one without an outline such
            // as the space. It still gets its advance, so it takes up width but draws nothing.
            if (penY + h + 1 <= ATLAS_SIZE) {
                for (int y = 0; y < h; ++y) {
                    std::copy_n(sdf + y * w, w, pixels_.begin() + (penY + y) * ATLAS_SIZE + penX);
                }
                g.offset = {float(xoff), float(yoff)};
                g.size = {float(w), float(h)};
                g.uvMin = Vec2(float(penX), float(penY)) / float(ATLAS_SIZE);
                g.uvMax = Vec2(float(penX + w), float(penY + h)) / float(ATLAS_SIZE);
                penX += w + 1;
                rowHeight = std::max(rowHeight, h);
            }
            stbtt_FreeSDF(sdf, nullptr);
        }
        face.glyphs.push_back(g);
    }
    for (uint32_t a : cps) {
        for (uint32_t b : cps) {
            const int k = stbtt_GetCodepointKernAdvance(&info, int(a), int(b));
            if (k != 0) face.kerning.emplace_back((uint64_t(a) << 32) | b, float(k) * face.scale);
        }
    }
    std::sort(face.kerning.begin(), face.kerning.end());
}

const FontAtlas::Glyph* FontAtlas::Face::Find(uint32_t cp) const {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), cp,
                               [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
    if (it != glyphs.end() && it->codepoint == cp) return &*it;
    // Falls back to '?' once; the test stops the recursion if '?' itself is absent.
    if (cp != '?') return Find('?');
    return nullptr;
}

float FontAtlas::Kern(const Face& face, uint32_t a, uint32_t b) const {
    const uint64_t key = (uint64_t(a) << 32) | b;
    auto it = std::lower_bound(face.kerning.begin(), face.kerning.end(), key,
                               [](const std::pair<uint64_t, float>& e, uint64_t k) { return e.first < k; });
    return it != face.kerning.end() && it->first == key ? it->second : 0.0f;
}

float FontAtlas::LineWidth(std::string_view text, FontFace which) const {
    const Face& face = faces_[int(which)];
    if (face.glyphs.empty()) return 0;
    float x = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') break;
        const Glyph* g = face.Find(cp);
        if (!g) continue;
        // Kerning is looked up by the text's own codepoints, so a character drawn as '?' because
        // it was not baked gets none.
        if (prev) x += Kern(face, prev, cp);
        x += g->advance;
        prev = cp;
    }
    return x / face.lineHeight;
}

TextLayout FontAtlas::Layout(std::string_view text, FontFace which, float maxWidth, float align) const {
    TextLayout out;
    std::vector<std::string_view> lines;
    Layout(out, lines, text, which, maxWidth, align);
    return out;
}

void FontAtlas::Layout(TextLayout& out, std::vector<std::string_view>& lines, std::string_view text,
                       FontFace which, float maxWidth, float align) const {
    out.quads.clear();
    out.size = {0, 0};
    out.lines = 0;
    lines.clear();
    const Face& face = faces_[int(which)];
    if (face.glyphs.empty()) return;

    // Break into lines: hard breaks first, then greedy word wrap.
    size_t start = 0;
    // With `<=`, empty text still gives one empty line, and a trailing '\n' adds an empty last
    // line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        while (maxWidth > 0 && LineWidth(para, which) > maxWidth) {
            size_t cut = std::string_view::npos;
            // Looks for the last space whose prefix still fits, measuring each prefix from the
            // start of the line; that space is dropped at the break.
            for (size_t sp = para.find(' '); sp != std::string_view::npos; sp = para.find(' ', sp + 1)) {
                if (LineWidth(para.substr(0, sp), which) > maxWidth) break;
                cut = sp;
            }
            if (cut == std::string_view::npos || cut == 0) break;  // one long word stays whole
            lines.push_back(para.substr(0, cut));
            para = para.substr(cut + 1);
        }
        lines.push_back(para);
        start = end + 1;
    }

    const float inv = 1.0f / face.lineHeight;
    float widest = 0;
    for (const auto line : lines) widest = std::max(widest, LineWidth(line, which));
    for (size_t l = 0; l < lines.size(); ++l) {
        const float width = LineWidth(lines[l], which);
        // Lines are aligned within the widest line, not within maxWidth. With a widest line of 10,
        // a width of 6 and align 0.5, the line starts 2 line units in, or 112 bake pixels.
        float x = (widest - width) * align * face.lineHeight;
        const float baseline = face.ascent + float(l) * face.lineHeight;
        uint32_t prev = 0;
        for (size_t i = 0; i < lines[l].size();) {
            const uint32_t cp = NextCodepoint(lines[l], i);
            const Glyph* g = face.Find(cp);
            if (!g) continue;
            if (prev) x += Kern(face, prev, cp);
            if (g->size.x > 0) {
                const Vec2 p(x + g->offset.x, baseline + g->offset.y);
                out.quads.push_back({p * inv, (p + g->size) * inv, g->uvMin, g->uvMax});
            }
            x += g->advance;
            prev = cp;
        }
    }
    out.lines = static_cast<int>(lines.size());
    out.size = {widest, float(lines.size())};
}

namespace {
// Different inputs can share a hash, so Get compares the stored fields before it trusts a match.
uint64_t HashLayoutKey(std::string_view text, FontFace face, float maxWidth, float align) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(text.data(), text.size());
    const int f = static_cast<int>(face);
    mix(&f, sizeof f);
    mix(&maxWidth, sizeof maxWidth);
    mix(&align, sizeof align);
    return h;
}
}  // namespace

namespace {
constexpr size_t SPARE_ENTRIES = 32;  // made with the cache: the first texts that change take these
constexpr size_t ENTRY_TEXT_ROOM = 32;
constexpr size_t ENTRY_QUAD_ROOM = 32;
}  // namespace

TextLayoutCache::TextLayoutCache() {
    entries_.reserve(512);
    spare_.reserve(512);
    lines_.reserve(16);
    for (size_t i = 0; i < SPARE_ENTRIES; ++i) {
        // A map node can only be made through the map, so each one is inserted under a throwaway
        // key and taken out again. The map ends up empty, and Get sets the real key.
        auto node = entries_.extract(entries_.emplace(uint64_t(i), Entry{}).first);
        node.mapped().text.reserve(ENTRY_TEXT_ROOM);
        node.mapped().layout.quads.reserve(ENTRY_QUAD_ROOM);
        spare_.push_back(std::move(node));
    }
}

// The returned reference survives later insertions, since map nodes do not move. It holds until
// EndFrame drops the entry or another text with the same hash overwrites it.
const TextLayout& TextLayoutCache::Get(std::string_view text, FontFace face, float maxWidth, float align) {
    const uint64_t key = HashLayoutKey(text, face, maxWidth, align);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (spare_.empty()) {
            it = entries_.emplace(key, Entry{}).first;
        } else {
            auto node = std::move(spare_.back());
            spare_.pop_back();
            node.key() = key;
            // The lookup above found no such key, so this insertion succeeds. The node still holds
            // its old text and quads, which are overwritten below within their existing capacity.
            it = entries_.insert(std::move(node)).position;
        }
    } else if (it->second.text == text && it->second.face == face && it->second.maxWidth == maxWidth &&
               it->second.align == align) {
        it->second.lastFrame = frame_;
        return it->second.layout;
    }
    // A new text, or two texts with one hash (the later one takes the place).
    Entry& e = it->second;
    e.text.assign(text);
    e.face = face;
    e.maxWidth = maxWidth;
    e.align = align;
    e.lastFrame = frame_;
    ++layouts_;
    FontAtlas::Get().Layout(e.layout, lines_, text, face, maxWidth, align);
    return e.layout;
}

void TextLayoutCache::EndFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;  // a sweep now and then is enough
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Sweeps come every 30 frames, so an entry goes 121 to 150 frames after its last use: one
        // last used at frame 0 survives the sweep at 120 and is dropped at 150.
        if (frame_ - it->second.lastFrame > KEEP_FRAMES) {
            // Taken before extract(), which invalidates `it`.
            auto next = std::next(it);
            spare_.push_back(entries_.extract(it));
            it = next;
        } else {
            ++it;
        }
    }
}

}  // namespace platform
