#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

namespace lv::sim {

// Label text in the simulated system font (Liberation Sans, with Noto fonts for CJK and emoji
// through fontconfig's fallback), laid out by Pango at 72 dpi so one point is one unit.

// The size of one line of text.
Size measureLabelText(const std::string& text, const platform::Font& font);

// Draws one line of text in `box` (cairo user space, y down): aligned horizontally, centred
// vertically, and cut at the end with an ellipsis when it does not fit and `truncate` is set.
void drawLabelText(cairo_t* cr, const std::string& text, const platform::Font& font,
                   platform::Color color, platform::TextAlignment alignment, bool truncate,
                   Rect box);

// A paragraph: wrapped at word boundaries to `width` (none: one line per paragraph), lines
// `lineSpacing` apart beyond the font's own; `maxLines` 1 keeps one line cut with an ellipsis.
// The size is the widest line by the lines' height.
Size measureParagraphText(const std::string& text, const platform::Font& font,
                          std::optional<double> width, double lineSpacing, int maxLines);
// Draws it from the top of `box`, each line aligned within the box's width.
void drawParagraphText(cairo_t* cr, const std::string& text, const platform::Font& font,
                       platform::Color color, platform::TextAlignment alignment, double lineSpacing,
                       int maxLines, Rect box);

}  // namespace lv::sim
