#pragma once

#include <string>
#include <string_view>

namespace lv {

// The one place where accessibility text (UTF-16) and the program's other text (UTF-8) meet.
// Unpaired surrogates and malformed bytes become U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view text);

}  // namespace lv
