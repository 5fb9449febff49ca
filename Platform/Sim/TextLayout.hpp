#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"

namespace lv::sim {

// The simulated text system's deterministic layout: every character (code point) advances by
// the same width, every line has the same height, lines wrap at word boundaries at the given
// width and break hard at line separators. Boxes are relative to the text's top-left corner.
class TextLayout {
public:
    static constexpr double kAdvance = 8;
    static constexpr double kLineHeight = 20;

    TextLayout(const std::u16string& text, double width);

    // Each line's range, with the blanks that hang at its end and the separator that ends it.
    const std::vector<Range>& lines() const { return lines_; }
    std::int64_t lineForIndex(std::int64_t index) const;
    // The box of one UTF-16 unit; separators and the second half of a surrogate pair are empty.
    Rect boxOf(std::int64_t index) const;
    // The smallest rectangle around the boxes of a range (an empty range gives a caret box).
    Rect boundsOf(Range range) const;
    // The index of the character nearest to a point.
    std::int64_t indexAt(Point point) const;
    Size size() const;

private:
    const std::u16string& text_;
    std::vector<Range> lines_;
    std::vector<double> x_;  // x of each unit within its line
};

bool isHardLineSeparator(char16_t c);

}  // namespace lv::sim
