#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Accessibility.hpp"
#include "Platform/Geometry.hpp"

namespace lv::logfmt {

// Textual forms used in debug log lines.
std::string number(double value);                              // "12.5", "3"
std::string truncated(double value);                           // whole number towards zero
std::string rect(const Rect& r);                               // "(x, y, width, height)"
std::string point(Point p);                                    // "(x, y)", truncated
std::string range(const Range& r);                             // "{location, length}"
std::string marker(const platform::AXTextMarker& m);           // hex bytes
std::string value(const std::optional<platform::AXValue>& v);  // a raw value or "nil"
std::string quoted(const std::u16string& text);  // the text as UTF-8 between double quotes
std::string boolean(bool b);                     // "true" / "false"
// The first `characters` user-perceived characters of a text.
std::u16string firstCharacters(const std::u16string& text, std::int64_t characters);

}  // namespace lv::logfmt
