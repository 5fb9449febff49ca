#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"

typedef struct _cairo cairo_t;

namespace lv::sim {

// A font as an application asks for it: a family name that fontconfig resolves (with its own
// fallback for the characters the family lacks) and a size in points, which are the simulated
// screen's units and a browser's CSS pixels alike.
struct TextStyle {
    std::string family = "Liberation Sans";  // the system-like face of native text
    double size = 13;
    bool bold = false;
    bool italic = false;
    std::string language;  // a BCP 47 tag that steers the fallback for CJK; empty: none
    // A fixed height for every line (a page's CSS line-height), the text centred in it;
    // nothing: the fonts' own. Only the whole text's style sets it.
    std::optional<double> lineHeight;
    // The paragraph's base direction: a page's (its "dir", left to right unless it says
    // otherwise) sets it; nothing: the direction of the text's first strong character, as a
    // native text view's natural direction follows. A right-to-left paragraph starts at the
    // right. Only the whole text's style sets it.
    std::optional<bool> rightToLeft;

    bool operator==(const TextStyle&) const = default;
};

// A style over a part of the text (a bold run of a paragraph), in UTF-16 units.
struct StyleSpan {
    Range range;
    TextStyle style;
};

struct LayoutOptions {
    TextStyle style;
    // A native text view breaks a word longer than the line; a browser lets it overflow.
    bool breakLongWords = true;
    std::vector<StyleSpan> spans;
};

// The simulated text system's layout, through Pango with fontconfig's font resolution and
// HarfBuzz shaping: proportional advances, CJK and emoji from fallback fonts, lines wrapped at
// word boundaries at the given width and broken at line separators. Line heights are the
// fonts' own normal line spacing (ascent, descent and line gap, each rounded to a whole unit as
// a browser does), the tallest font of a line setting its height. Positions are unhinted and
// fractional, so they are the same on every run.
//
// Everything accessibility reports (line ranges, boxes, hits) and what is drawn come from this
// one layout, so they agree. Boxes are relative to the text's top-left corner; a unit's box
// spans its line's height. The queries read tables filled at construction and may be called
// from any thread; construction, drawing and destruction call Pango under `pangoMutex()`.
class TextLayout {
public:
    TextLayout(const std::u16string& text, double width, const LayoutOptions& options = {});
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Each line's range, with the blanks that hang at its end and the separator that ends it.
    const std::vector<Range>& lines() const { return lines_; }
    std::int64_t lineForIndex(std::int64_t index) const;
    // The rectangle of a line: its top, its height, and the width of its text.
    Rect lineRect(std::int64_t line) const;
    // The baseline of a line, from the text's top.
    double baseline(std::int64_t line) const;
    // Whether a line's paragraph runs right to left (the base direction it was laid out in).
    bool isRightToLeft(std::int64_t line) const;
    // The box of one UTF-16 unit: a grapheme cluster's box belongs to its first unit; the other
    // units of the cluster and separators are empty boxes at its right edge.
    Rect boxOf(std::int64_t index) const;
    // The smallest rectangle around the boxes of a range (an empty range gives a caret box).
    Rect boundsOf(Range range) const;
    // The index of the character under a point: the one on the point's line whose box holds
    // its x (right-to-left runs included), or beside every box the nearest.
    std::int64_t indexAt(Point point) const;
    Size size() const;

    // Draws the text in the context's current source with the text's top-left corner at
    // `origin` (the coordinates of the boxes plus `origin`), each line at its baseline, so a
    // compositor paints every glyph inside the boxes accessibility reports for it.
    void draw(cairo_t* cr, Point origin) const;

    // The height of one line of a style's primary font, and its average character width.
    static double lineHeightOf(const TextStyle& style);
    static double averageCharWidthOf(const TextStyle& style);

private:
    struct Pango;
    std::u16string text_;
    std::unique_ptr<Pango> pango_;
    std::vector<Range> lines_;
    std::vector<double> lineTop_, lineHeight_, lineBaseline_, lineWidth_;
    std::vector<bool> lineRtl_;
    std::vector<double> x_, w_;      // x and width of each unit within its line
    std::vector<bool> clusterHead_;  // the unit starts a grapheme cluster

    bool overflows(double width) const;
};

bool isHardLineSeparator(char16_t c);

// Pango and fontconfig are not thread-safe: every call into them, in the simulator and in
// anything that draws with its layouts, holds this lock.
std::recursive_mutex& pangoMutex();

}  // namespace lv::sim
