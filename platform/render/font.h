#pragma once
// FontAtlas: DejaVu Sans (bold and book) baked once into one signed-distance-field
// atlas (stb_truetype), so one texture draws crisp labels and outlines at any size,
// from a popup's "x5" to a 200-pixel title. Layout is plain CPU work and runs
// headless too (measuring text needs no window).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/math.h"

namespace platform {

enum class FontFace { Bold = 0, Book = 1 };

// One glyph placed by a layout: a rectangle in layout units (a line is 1 high, y
// down from the top of the first line) and its atlas rectangle (0..1).
struct GlyphQuad {
    Vec2 min, max;
    Vec2 uvMin, uvMax;
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    Vec2 size{0, 0};  // extent of the laid-out text in line units
    int lines = 0;
};

class FontAtlas {
public:
    static constexpr int ATLAS_SIZE = 1024;
    // Distance in bake pixels that the field spans either side of an edge; in
    // the shader an alpha of 0.5 is the glyph's edge.
    static constexpr float SDF_PADDING = 8;
    static constexpr float BAKE_PIXELS = 56;  // line height the glyphs are baked at

    // The shared atlas, baked on first use (thread-safe). Missing font files leave
    // it empty: text then draws nothing, and one error is logged.
    static const FontAtlas& Get();

    // Lays out UTF-8 text: '\n' breaks lines; with maxWidth > 0 (line units) lines
    // also break between words that would overflow. `align` 0 left, 0.5 centre, 1 right.
    TextLayout Layout(std::string_view text, FontFace face, float maxWidth = 0, float align = 0.5f) const;
    // The same into `out`, reusing its room and that of `lines` (scratch for the line
    // breaks): laying out again into kept storage allocates nothing once it is big enough.
    void Layout(TextLayout& out, std::vector<std::string_view>& lines, std::string_view text, FontFace face,
                float maxWidth, float align) const;
    // Width of one line of text in line units.
    float LineWidth(std::string_view text, FontFace face) const;

    const std::vector<uint8_t>& Pixels() const { return pixels_; }  // ATLAS_SIZE² single channel
    bool Empty() const { return empty_; }
    // How much of a line unit one SDF padding step is (the outline width limit).
    float PaddingInLineUnits() const { return SDF_PADDING / BAKE_PIXELS; }

private:
    FontAtlas();
    struct Glyph {
        uint32_t codepoint = 0;
        Vec2 offset{0, 0};  // top-left relative to the pen on the baseline, bake pixels, y down
        Vec2 size{0, 0};    // bake pixels
        Vec2 uvMin{0, 0}, uvMax{0, 0};
        float advance = 0;  // bake pixels
    };
    struct Face {
        std::vector<Glyph> glyphs;  // sorted by codepoint
        std::vector<std::pair<uint64_t, float>> kerning;  // (a << 32 | b) -> bake pixels, sorted
        float scale = 0;      // stb scale for BAKE_PIXELS
        float ascent = 0;     // bake pixels
        float lineHeight = 0; // bake pixels
        const Glyph* Find(uint32_t cp) const;
    };
    void Bake(Face& face, const char* path, int& penX, int& penY, int& rowHeight);
    float Kern(const Face& face, uint32_t a, uint32_t b) const;

    Face faces_[2];
    std::vector<uint8_t> pixels_;
    bool empty_ = true;
};

// The layouts of the texts drawn lately, so that a text is laid out once and then
// drawn from its layout until it changes: each frame asks for its texts, and at the
// frame's end the layouts no frame has asked for in KEEP_FRAMES frames are dropped.
// Asking for a text laid out before makes no allocation, and neither does a text that
// changes once the cache has dropped as many as it lays out: a dropped layout's
// storage (its entry, text and glyph quads) is kept and taken by the next new text.
// One thread at a time.
class TextLayoutCache {
public:
    static constexpr uint64_t KEEP_FRAMES = 120;
    TextLayoutCache();

    const TextLayout& Get(std::string_view text, FontFace face, float maxWidth, float align);
    void EndFrame();
    size_t Size() const { return entries_.size(); }
    // Texts laid out since the cache was made (a text asked for again is not laid out again).
    uint64_t Layouts() const { return layouts_; }

private:
    struct Entry {
        std::string text;
        FontFace face{};
        float maxWidth = 0;
        float align = 0;
        uint64_t lastFrame = 0;
        TextLayout layout;
    };
    using Entries = std::unordered_map<uint64_t, Entry>;
    Entries entries_;  // by a hash of text, face, width and alignment
    std::vector<Entries::node_type> spare_;  // dropped entries, their storage kept for new texts
    std::vector<std::string_view> lines_;    // line-break scratch
    uint64_t frame_ = 0;
    uint64_t layouts_ = 0;
};

}  // namespace platform
