#pragma once
// The characters the font atlas bakes: printable ASCII (U+0020..U+007E, which
// covers every text the game builds at run time: digits, "x", coin amounts, level
// numbers) and the few signs below that the game's labels use. Any other
// character draws as '?'. The web build cuts its fonts down to exactly this set
// (tools/font_subset reads this file), so a sign added here is all it takes.

#include <cstdint>

namespace platform {

inline constexpr uint32_t FIRST_ASCII_GLYPH = 0x20;
inline constexpr uint32_t LAST_ASCII_GLYPH = 0x7E;
inline constexpr uint32_t EXTRA_GLYPHS[] = {0x00D7 /* × */, 0x2022 /* • */, 0x2026 /* … */, 0x00B0 /* ° */};

}  // namespace platform
