#include "Features/Selection/CutSelection.hpp"

#include <cstdint>
#include <string_view>

#include "Accessibility/TextRange.hpp"

namespace lv::CutSelection {

std::optional<Range> exactRange(const std::u16string& text, Range selected,
                                const std::u16string& expected) {
    const std::int64_t length = std::int64_t(text.size());
    // The selection comes from another process: check it before it indexes the text, in a form
    // that cannot overflow.
    if (expected.empty() || selected.location < 0 || selected.length <= 0 ||
        selected.location > length || selected.length > length - selected.location)
        return std::nullopt;

    const std::u16string_view selectedText = std::u16string_view(text).substr(
        std::size_t(selected.location), std::size_t(selected.length));
    if (selectedText != expected && TextRange::trimmedText(selectedText) != expected)
        return std::nullopt;

    const std::size_t found = selectedText.find(expected);
    if (found == std::u16string_view::npos) return std::nullopt;
    return Range{selected.location + std::int64_t(found), std::int64_t(expected.size())};
}

}  // namespace lv::CutSelection
