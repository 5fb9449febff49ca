#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

namespace lv::sim {

// Label text in the simulated system font (Inter), laid out by Pango at 72 dpi so one point is
// one unit. Han and kana take the Noto Sans CJK face of the text's language (JP for
// "ja", SC for "zh-Hans", TC for "zh-Hant", KR for "ko"); text without a language of its own
// takes the system's. Emoji come from the colour emoji font only through fontconfig's fallback,
// for characters the text fonts lack: that font also has digits and the space (keycap bases).
//
// `language` is a language code such as "ko", "en" or "zh-Hans"; empty: the system's.

// The language of text that names none: the first of the system's preferred languages.
void setSystemTextLanguage(std::string language);

// The size of one line of text.
Size measureLabelText(const std::string& text, const platform::Font& font,
                      const std::string& language = {});

// Draws one line of text in `box` (cairo user space, y down): aligned horizontally, centred
// vertically, and cut at the end with an ellipsis when it does not fit and `truncate` is set.
void drawLabelText(cairo_t* cr, const std::string& text, const platform::Font& font,
                   platform::Color color, platform::TextAlignment alignment, bool truncate,
                   Rect box, const std::string& language = {});

// A paragraph: wrapped at word boundaries to `width` (none: one line per paragraph), lines
// `lineSpacing` apart beyond the font's own; `maxLines` 1 keeps one line cut with an ellipsis.
// The size is the widest line by the lines' height.
Size measureParagraphText(const std::string& text, const platform::Font& font,
                          std::optional<double> width, double lineSpacing, int maxLines,
                          const std::string& language = {});
// Draws it from the top of `box`, each line aligned within the box's width.
void drawParagraphText(cairo_t* cr, const std::string& text, const platform::Font& font,
                       platform::Color color, platform::TextAlignment alignment, double lineSpacing,
                       int maxLines, Rect box, const std::string& language = {});

// The width of the widest piece of `text` that has no line break opportunity inside it (its
// longest word): the narrowest it can be set without breaking a word.
double longestWordWidth(const std::string& text, const platform::Font& font,
                        const std::string& language = {});

// The lines a paragraph is set in at `width`, each as its text (trailing blanks included).
std::vector<std::string> paragraphLines(const std::string& text, const platform::Font& font,
                                        double width, const std::string& language = {});

// How one line of text is set: each run of glyphs with the family of the face that draws it.
std::vector<std::pair<std::string, std::string>> labelTextFaces(const std::string& text,
                                                                const platform::Font& font,
                                                                const std::string& language = {});

}  // namespace lv::sim
