#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Accessibility/SelectionUnit.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Text.hpp"

namespace lv {

// Pure text logic: the sentence, run of sentences or paragraph around a UTF-16 index.
namespace TextRange {

// The range around `index`, trimmed of surrounding blanks; nothing when the index lies outside
// the text, the unit is a point-to-point range, nothing encloses the index or the piece is blank.
std::optional<Range> range(const std::u16string& text, std::int64_t index,
                           const SelectionUnit& unit);

// The calling thread's own sentence tokenizer, made on first use and kept for the thread's life.
platform::SentenceTokenizer& sentenceTokenizer();

// Trims blanks from both ends of a range of `text`; a surrogate unit is never blank.
std::optional<Range> trimmed(const std::u16string& text, Range range);
// The text without the blanks at its ends.
std::u16string trimmedText(std::u16string_view text);
// The whitespace-and-newline set; a surrogate unit is never blank.
bool isBlank(char16_t unit);

}  // namespace TextRange

}  // namespace lv
