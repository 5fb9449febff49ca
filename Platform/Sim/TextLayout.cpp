/*
 * Lays text out on a fixed grid and answers queries about it. The constructor walks the units
 * once, filling the x of each unit and the list of line ranges, which follow one another without
 * gaps and number at least one. The queries derive everything else from those two tables: a line's
 * index times the line height gives its y, and boxOf supplies the boxes that boundsOf and size
 * combine.
 */
#include "Platform/Sim/TextLayout.hpp"

#include <algorithm>
#include <cmath>

namespace lv::sim {

bool isHardLineSeparator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029' || c == u'\u0085';
}

namespace {
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool isWrapSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}
}  // namespace

TextLayout::TextLayout(const std::u16string& text, double width) : text_(text) {
    const std::int64_t n = static_cast<std::int64_t>(text.size());
    x_.assign(text.size(), 0);
    // At least one column, so a width below one advance still puts a character on each line. A
    // width of 44 gives 5 columns.
    const std::int64_t maxColumns = std::max<std::int64_t>(1, std::int64_t(width / kAdvance));
    std::int64_t lineStart = 0, columns = 0, breakAfterSpace = -1;
    auto place = [&](std::int64_t from, std::int64_t to) {  // recomputes x over a line's start
        std::int64_t col = 0;
        for (std::int64_t k = from; k < to; ++k) {
            // The second half of a pair sits with its first half, as in the main pass.
            if (isLowSurrogate(text[k]) && k > from) {
                x_[k] = x_[k - 1];
                continue;
            }
            x_[k] = double(col) * kAdvance;
            if (!isLowSurrogate(text[k]) && !isHardLineSeparator(text[k])) ++col;
        }
        return col;
    };
    for (std::int64_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (isHardLineSeparator(c)) {
            std::int64_t end = i + 1;
            // CR LF ends one line, not two; i then moves to its last unit because the loop adds
            // one.
            if (c == u'\r' && end < n && text[end] == u'\n') ++end;
            x_[i] = double(columns) * kAdvance;
            if (end > i + 1) x_[i + 1] = x_[i];
            lines_.push_back(Range{lineStart, end - lineStart});
            lineStart = end;
            columns = 0;
            breakAfterSpace = -1;
            i = end - 1;
            continue;
        }
        if (isLowSurrogate(c)) {
            x_[i] = i > 0 ? x_[i - 1] : 0;
            continue;
        }
        // Blanks never start a new line: they may run past the width and hang at the line's end.
        if (isWrapSpace(c)) {
            x_[i] = double(columns) * kAdvance;
            ++columns;
            breakAfterSpace = i + 1;
            continue;
        }
        // Breaks after the line's last blank, or right here when the word fills the whole line.
        // With 5 columns, "ab cdef" overflows at "e": the first line takes 3 units, place() moves
        // "cd" to x 0 and 8 and returns 2, so "e" lands at 16.
        if (columns + 1 > maxColumns && columns > 0) {
            std::int64_t breakAt = breakAfterSpace > lineStart ? breakAfterSpace : i;
            lines_.push_back(Range{lineStart, breakAt - lineStart});
            lineStart = breakAt;
            columns = place(lineStart, i);
            breakAfterSpace = -1;
        }
        x_[i] = double(columns) * kAdvance;
        ++columns;
    }
    // Adds the last line, an empty one for empty text or after a final separator. The empty() test
    // comes before text[n - 1], which needs a unit to read.
    if (lineStart < n || lines_.empty() || isHardLineSeparator(text[n - 1]))
        lines_.push_back(Range{lineStart, n - lineStart});
}

std::int64_t TextLayout::lineForIndex(std::int64_t index) const {
    // Finds the first line starting after the index and steps back one, so an index on a line's
    // start belongs to that line and one past the end to the last.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                               [](std::int64_t i, const Range& r) { return i < r.location; });
    if (it == lines_.begin()) return 0;
    return std::int64_t(it - lines_.begin()) - 1;
}

Rect TextLayout::boxOf(std::int64_t index) const {
    const std::int64_t line = lineForIndex(index);
    const double y = double(line) * kLineHeight;
    if (index < 0 || index >= std::int64_t(text_.size())) {
        const Range& r = lines_[line];
        // The caret after the last unit: for "ab" on one line, 8 + 8 = 16. An empty last line puts
        // it at 0.
        double x = r.length > 0 ? x_[r.end() - 1] + kAdvance : 0;
        return Rect(x, y, 0, kLineHeight);
    }
    const char16_t c = text_[index];
    double w = (isHardLineSeparator(c) || isLowSurrogate(c)) ? 0 : kAdvance;
    return Rect(x_[index], y, w, kLineHeight);
}

Rect TextLayout::boundsOf(Range range) const {
    if (range.length <= 0) return boxOf(range.location);
    Rect result = Rect::null();
    for (std::int64_t i = range.location; i < range.end(); ++i)
        result = result.unionWith(boxOf(i));
    return result;
}

std::int64_t TextLayout::indexAt(Point p) const {
    const std::int64_t n = std::int64_t(text_.size());
    if (n == 0) return 0;
    std::int64_t line = std::clamp<std::int64_t>(std::int64_t(std::floor(p.y / kLineHeight)), 0,
                                                 std::int64_t(lines_.size()) - 1);
    const Range& r = lines_[line];
    // An empty last line starts at n, so the answer is held to the last unit.
    std::int64_t best = std::min(r.location, n - 1);
    for (std::int64_t i = r.location; i < r.end() && i < n; ++i) {
        if (isLowSurrogate(text_[i]) || isHardLineSeparator(text_[i])) continue;
        // x never falls along a line, so the last match is the character under the point, or the
        // line's last one when the point lies beyond it.
        if (x_[i] <= p.x) best = i;
    }
    return best;
}

Size TextLayout::size() const {
    double w = 0;
    for (std::size_t i = 0; i < text_.size(); ++i)
        w = std::max(w, boxOf(std::int64_t(i)).maxX());
    return Size{w, double(lines_.size()) * kLineHeight};
}

}  // namespace lv::sim
