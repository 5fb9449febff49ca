#pragma once

#include <string>
#include <string_view>

namespace lv::sim {

// UTF-8 and UTF-16 conversions of the simulated platform, done by ICU.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

}  // namespace lv::sim
