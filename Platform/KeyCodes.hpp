#pragma once

#include <cstdint>

namespace lv::platform {

// Virtual key codes of the keyboard (US layout positions), as keyboard events carry them. The
// program and the simulated keyboard read the same names.
namespace keyCode {
inline constexpr std::uint16_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9,
                               b = 11, q = 12, w = 13, e = 14, r = 15, y = 16, t = 17;
inline constexpr std::uint16_t one = 18, two = 19, three = 20, four = 21, six = 22, five = 23,
                               nine = 25, seven = 26, eight = 28, zero = 29;
inline constexpr std::uint16_t o = 31, u = 32, i = 34, p = 35, l = 37, j = 38, k = 40, n = 45,
                               m = 46;
inline constexpr std::uint16_t returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53;
inline constexpr std::uint16_t command = 55, shift = 56, option = 58, control = 59, fn = 63;
inline constexpr std::uint16_t keypad2 = 84;
}  // namespace keyCode

}  // namespace lv::platform
