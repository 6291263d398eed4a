#pragma once
// The game's tables keyed by name (pools, sounds, haptic patterns): each is one list
// of names in code, and an entry's id is its place in that list. The data files
// that fill the tables name their entries, so their order means nothing.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace game {

// The place of `name` in `names`; used in a constant, a name not in the list does not compile.
template <size_t N>
constexpr int IdOfName(const std::array<const char*, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    throw std::invalid_argument("no entry of the table has this name");
}

}  // namespace game
