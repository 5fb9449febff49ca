#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lv::sim {

// UTF-8 and UTF-16 conversions of the simulated platform, done by ICU.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);
// Whether `text` is well-formed UTF-8 (no stray, overlong or cut-off sequences, no surrogates).
bool isUtf8(std::string_view text);

// Grapheme-cluster boundaries of a text (ICU's character break rules), as a browser's caret
// moves: never between the halves of a surrogate pair or inside an emoji sequence. Offsets are
// UTF-16 units, clamped into the text.
std::int64_t clusterAfter(std::u16string_view text, std::int64_t offset);
std::int64_t clusterBefore(std::u16string_view text, std::int64_t offset);
// The boundary at or before an offset.
std::int64_t clusterStart(std::u16string_view text, std::int64_t offset);

}  // namespace lv::sim
