#pragma once
// Keys the game and its development aids read. Letters and digits by their
// character, plus the few named keys the game uses (Escape closes panels, Space
// fires the test explosion, F3 and F12 toggle development overlays and screenshots).

#include <array>
#include <optional>
#include <string_view>

#include "platform/scene/fields.h"

namespace platform {

enum class Key {
    Unknown,
    Escape, Space, Return, Backspace, Tab,
    Left, Right, Up, Down,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Count
};

inline constexpr int KEY_COUNT = static_cast<int>(Key::Count);

// The key's name as scripts and scene files write it ("Escape", "F3", "A", "Num0").
std::string_view KeyName(Key key);
// The key of a name, case-sensitive; nothing for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

template <>
struct EnumNames<Key> {
    static constexpr std::array names{
        "Unknown", "Escape", "Space", "Return", "Backspace", "Tab", "Left", "Right", "Up", "Down",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
        "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9"};
    static_assert(names.size() == static_cast<size_t>(Key::Count));
};

}  // namespace platform
