/*
 * Sets short interface text with Pango on Cairo: it measures and paints single-line labels and
 * wrapped paragraphs, and reports their lines, fonts and narrowest width. The functions outside
 * the unnamed namespace take pangoMutex() before they touch Pango, then build a fresh layout with
 * makeLayout, or with makeParagraph, which adds wrapping on top of it. Measuring and drawing share
 * these two builders, so a size and the later painting come from the same font, language and break
 * rules. The state kept between calls is the system language, which fills in for text that names
 * none, and a tiny context for measuring.
 */
#include "Platform/Sim/Text/LabelText.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "Platform/Sim/Text/TextLayout.hpp"

namespace lv::sim {

namespace {

// Starts empty and is read and written only under pangoMutex(). It returns a reference, so
// setSystemTextLanguage assigns straight through it.
std::string& systemLanguage() {
    static std::string language;
    return language;
}

// Matches whole subtags: "zh" accepts "zh", "zh-Hans" and "zh_CN" but not "zhx". The search is
// pinned to position 0 and is case-sensitive.
bool hasPrefix(const std::string& language, const char* prefix) {
    const std::string p(prefix);
    return language == p || language.rfind(p + "-", 0) == 0 || language.rfind(p + "_", 0) == 0;
}

bool isCJK(const std::string& language) {
    return hasPrefix(language, "ja") || hasPrefix(language, "zh") || hasPrefix(language, "ko");
}

// The language of the text: its own, else the system's.
std::string effectiveLanguage(const std::string& language) {
    return language.empty() ? systemLanguage() : language;
}

// The language whose Han forms the text takes: its own when CJK, else the system's.
std::string cjkLanguage(const std::string& language) {
    // With a Japanese system, Han characters in an "en" label take Japanese forms. When neither
    // language is CJK the result is not CJK either, and families() must cope with that.
    return isCJK(language) ? language : systemLanguage();
}

// Meant for codes already known to be Chinese. A bare "zh" has none of these marks and counts as
// simplified.
bool traditional(const std::string& language) {
    return language.find("Hant") != std::string::npos || language.find("TW") != std::string::npos ||
           language.find("HK") != std::string::npos;
}

// The text face first, then the CJK face of the language; both come in every weight the
// labels use (regular, medium, semibold, bold), as the system's faces do. No emoji font in the
// list: listed, it would take digits and spaces too.
std::string families(const std::string& language) {
    const std::string lang = cjkLanguage(language);
    // KR is also the fallback when neither the text nor the system is CJK: "en" text on an "fr"
    // system lists the KR face after Inter.
    const char* cjk = hasPrefix(lang, "ja")   ? "JP"
                      : hasPrefix(lang, "zh") ? (traditional(lang) ? "TC" : "SC")
                                              : "KR";
    return std::string("Inter, Noto Sans CJK ") + cjk;
}

// Pango's name for the language (fontconfig knows "zh-cn", not "zh-Hans").
std::string pangoLanguageName(const std::string& language) {
    // Unlike families(), this keeps a non-CJK language of the text: "en" text on a "ja" system is
    // tagged "en" though its Han face is JP.
    const std::string lang = effectiveLanguage(language);
    if (hasPrefix(lang, "zh")) return traditional(lang) ? "zh-tw" : "zh-cn";
    // Before any system language is set, text without a language is treated as English.
    return lang.empty() ? "en" : lang;
}

PangoWeight pangoWeight(platform::FontWeight weight) {
    switch (weight) {
        case platform::FontWeight::regular:
            return PANGO_WEIGHT_NORMAL;
        case platform::FontWeight::medium:
            return PANGO_WEIGHT_MEDIUM;
        case platform::FontWeight::semibold:
            return PANGO_WEIGHT_SEMIBOLD;
        case platform::FontWeight::bold:
            return PANGO_WEIGHT_BOLD;
    }
    // Reached only by a value outside the cases above.
    return PANGO_WEIGHT_NORMAL;
}

// Drops the one reference a LayoutPtr owns. Callers declare the lock before the layout, so the
// layout is released while the lock is still held; keep that order.
struct GObjectRelease {
    void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectRelease>;

// Call with pangoMutex() held, since it reads the system language. The layout gets a Pango context
// of its own, so the settings below do not leak into other layouts.
LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const platform::Font& font,
                     const std::string& language) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    // Unhinted metrics and unrounded positions: text measures the same at every scale, so a
    // box measured once holds the text wherever it is drawn.
    PangoContext* context = pango_layout_get_context(layout.get());
    // At Pango's usual 96 dpi a 12-point font would come out 16 units high instead of 12.
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context,
                               pango_language_from_string(pangoLanguageName(language).c_str()));
    // The context was changed after the layout was created from it, so the layout must be told to
    // drop anything it derived from the old settings.
    pango_layout_context_changed(layout.get());
    PangoFontDescription* desc = pango_font_description_from_string(families(language).c_str());
    pango_font_description_set_weight(desc, pangoWeight(font.weight));
    // Adding 0.5 rounds to the nearest Pango unit instead of cutting: 13.7 points is 14028.8 units
    // and becomes 14029.
    pango_font_description_set_size(desc, int(font.size * PANGO_SCALE + 0.5));
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
    // Newlines do not start a new line in a label; makeParagraph switches this off again.
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    return layout;
}

// A context for measuring only; main thread, like every label.
cairo_t* measuringContext() {
    // One pixel is enough because nothing is painted here. Both objects are made on first use and
    // kept for the life of the process.
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

PangoAlignment pangoAlignment(platform::TextAlignment alignment) {
    switch (alignment) {
        case platform::TextAlignment::left:
            return PANGO_ALIGN_LEFT;
        case platform::TextAlignment::center:
            return PANGO_ALIGN_CENTER;
        case platform::TextAlignment::right:
            return PANGO_ALIGN_RIGHT;
    }
    return PANGO_ALIGN_LEFT;
}

// Covers the precomposed syllables, the conjoining jamo and the compatibility jamo, in that order.
bool isHangul(gunichar c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) ||
           (c >= 0x3130 && c <= 0x318F);
}

// Korean labels break between words, as the system's labels do: no break inside a run of
// letters that holds Hangul.
void keepHangulWordsWhole(PangoLayout* layout, const std::string& text) {
    // Walks the text one character at a time and puts a no-break attribute over each
    // blank-separated run that holds Hangul. In "가나 ab" the first word gets bytes 0 to 6 and "ab"
    // gets nothing.
    PangoAttrList* attrs = nullptr;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    const char* word = nullptr;
    bool hangul = false;
    for (const char* p = begin;; p = g_utf8_next_char(p)) {
        // The end of the text acts as a space, so the last word is closed by the same branch and
        // nothing is read past the end.
        const gunichar c = p < end ? g_utf8_get_char(p) : ' ';
        if (g_unichar_isspace(c)) {
            if (word && hangul) {
                if (!attrs) attrs = pango_attr_list_new();
                PangoAttribute* a = pango_attr_allow_breaks_new(FALSE);
                // Attribute ranges are byte offsets into the UTF-8 text, not character counts.
                a->start_index = guint(word - begin);
                a->end_index = guint(p - begin);
                pango_attr_list_insert(attrs, a);
            }
            word = nullptr;
            hangul = false;
        } else {
            if (!word) word = p;
            hangul = hangul || isHangul(c);
        }
        if (p >= end) break;
    }
    // Text without Hangul leaves the layout's attributes untouched.
    if (!attrs) return;
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so ours is dropped here.
    pango_attr_list_unref(attrs);
}

// The last line is one unit that cannot be broken (a lone word, "す。") below other lines.
bool lastLineIsAnOrphan(PangoLayout* layout) {
    const int count = pango_layout_get_line_count(layout);
    if (count < 2) return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, count - 1);
    const char* text = pango_layout_get_text(layout);
    int n = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &n);
    // Lines are given in bytes but the break attributes are indexed by character, so both ends are
    // converted: "す。" is six bytes and two characters.
    const long first = g_utf8_pointer_to_offset(text, text + line->start_index);
    long last = g_utf8_pointer_to_offset(text, text + line->start_index + line->length);
    // Trailing blanks are left out, or the break opportunity after them could hide a lone word.
    while (last > first && attrs[last - 1].is_white)
        --last;
    // Starts at the second character, because the break before the first is the one that began
    // this line. With "ab cd" on the last line, the break before "c" means it is no orphan.
    for (long c = first + 1; c < last && c < n; ++c)
        if (attrs[c].is_line_break) return false;
    // A last line that is empty or all blanks does not count.
    return last > first;
}

// Rounds up to a Pango unit, then adds the slack: 100.3 points is 102707.2 units, so 102708 + 512
// = 103220. Negative widths become zero, because Pango reads -1 as no limit.
void setWrapWidth(PangoLayout* layout, double width) {
    // Half a point of slack, as for labels: a width measured for the text must hold it.
    pango_layout_set_width(layout,
                           int(std::ceil(std::max(0.0, width) * PANGO_SCALE)) + PANGO_SCALE / 2);
}

LayoutPtr makeParagraph(cairo_t* cr, const std::string& text, const platform::Font& font,
                        std::optional<double> width, double lineSpacing, int maxLines,
                        const std::string& language) {
    LayoutPtr layout = makeLayout(cr, text, font, language);
    pango_layout_set_single_paragraph_mode(layout.get(), FALSE);
    pango_layout_set_spacing(layout.get(), int(lineSpacing * PANGO_SCALE));
    // Without a finite width nothing wraps, and maxLines has no effect.
    if (width && std::isfinite(*width)) {
        setWrapWidth(layout.get(), *width);
        // Only the value 1 is special; 0 or 3 both wrap to as many lines as the text needs.
        if (maxLines == 1) {
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        } else {
            // Between words; a word longer than the whole width breaks between characters.
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
            keepHangulWordsWhole(layout.get(), text);
            // No unit left alone on the last line: the lines above push words down to it, in
            // narrower lines, as long as the paragraph keeps its number of lines.
            if (lastLineIsAnOrphan(layout.get())) {
                // Tries narrower widths in steps of two points, down to just above half: for 200
                // that is 198, 196 and so on to 102. The first width without an orphan wins. An
                // extra line ends the search, since the paragraph must not grow taller.
                const int lines = pango_layout_get_line_count(layout.get());
                bool pushed = false;
                for (double w = *width - 2; w > *width / 2; w -= 2) {
                    setWrapWidth(layout.get(), w);
                    if (pango_layout_get_line_count(layout.get()) > lines) break;
                    if (!lastLineIsAnOrphan(layout.get())) {
                        pushed = true;
                        break;
                    }
                }
                // No narrower width helped, so the last one tried must be undone.
                if (!pushed) setWrapWidth(layout.get(), *width);
            }
        }
    }
    return layout;
}

}  // namespace

void setSystemTextLanguage(std::string language) {
    // Affects layouts built afterwards; sizes already returned are not revised.
    std::lock_guard lock(pangoMutex());
    systemLanguage() = std::move(language);
}

Size measureParagraphText(const std::string& text, const platform::Font& font,
                          std::optional<double> width, double lineSpacing, int maxLines,
                          const std::string& language) {
    std::lock_guard lock(pangoMutex());
    LayoutPtr layout =
        makeParagraph(measuringContext(), text, font, width, lineSpacing, maxLines, language);
    PangoRectangle logical;
    // Logical extents cover the full font height and advances rather than the inked pixels, so the
    // height does not depend on which letters occur.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return Size{double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

void drawParagraphText(cairo_t* cr, const std::string& text, const platform::Font& font,
                       platform::Color color, platform::TextAlignment alignment, double lineSpacing,
                       int maxLines, Rect box, const std::string& language) {
    // A box without width draws nothing.
    if (text.empty() || box.width() <= 0) return;
    std::lock_guard lock(pangoMutex());
    LayoutPtr layout = makeParagraph(cr, text, font, box.width(), lineSpacing, maxLines, language);
    pango_layout_set_alignment(layout.get(), pangoAlignment(alignment));
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Only the box's top-left corner and width are used. There is no clip, so lines that run past
    // its bottom are still painted.
    cairo_move_to(cr, box.minX(), box.minY());
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

Size measureLabelText(const std::string& text, const platform::Font& font,
                      const std::string& language) {
    std::lock_guard lock(pangoMutex());
    LayoutPtr layout = makeLayout(measuringContext(), text, font, language);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return Size{double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

void drawLabelText(cairo_t* cr, const std::string& text, const platform::Font& font,
                   platform::Color color, platform::TextAlignment alignment, bool truncate,
                   Rect box, const std::string& language) {
    if (text.empty() || box.width() <= 0) return;
    std::lock_guard lock(pangoMutex());
    LayoutPtr layout = makeLayout(cr, text, font, language);
    // Half a point of slack: a box measured for the text itself must never cut it.
    pango_layout_set_width(layout.get(),
                           int(std::ceil(box.width() * PANGO_SCALE)) + PANGO_SCALE / 2);
    // The ellipsis depends on the width set just above, which tells Pango where to cut.
    if (truncate) pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout.get(), pangoAlignment(alignment));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double height = double(logical.height) / PANGO_SCALE;
    cairo_save(cr);
    cairo_rectangle(cr, box.minX(), box.minY(), box.width(), box.height());
    // Limits painting to the box until cairo_restore brings back the caller's clip and colour.
    cairo_clip(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Centres by the logical height: a 14-unit line in a 20-unit box starts 3 units down. In a
    // 10-unit box it starts 2 units above the top, and the clip trims both edges equally.
    cairo_move_to(cr, box.minX(), box.minY() + (box.height() - height) / 2);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

double longestWordWidth(const std::string& text, const platform::Font& font,
                        const std::string& language) {
    std::lock_guard lock(pangoMutex());
    LayoutPtr layout = makeLayout(measuringContext(), text, font, language);
    // Newlines must separate words here too.
    pango_layout_set_single_paragraph_mode(layout.get(), FALSE);
    // Set at no width between words only, each word stands on a line of its own, as wide as it
    // is; the widest line is the longest word.
    keepHangulWordsWhole(layout.get(), text);
    // Without the fallback to character breaks used for paragraphs, a word stays whole even at
    // zero width.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
    pango_layout_set_width(layout.get(), 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

std::vector<std::string> paragraphLines(const std::string& text, const platform::Font& font,
                                        double width, const std::string& language) {
    std::lock_guard lock(pangoMutex());
    // Breaks depend on neither line spacing nor any maxLines but 1, so these are the lines a
    // wrapped paragraph of this width is drawn in.
    LayoutPtr layout = makeParagraph(measuringContext(), text, font, width, 0, 0, language);
    std::vector<std::string> lines;
    for (int i = 0; i < pango_layout_get_line_count(layout.get()); ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), i);
        // Start and length are byte offsets into the same UTF-8 text, so they can slice it
        // directly. The newline that ends a paragraph belongs to no line.
        lines.push_back(text.substr(std::size_t(line->start_index), std::size_t(line->length)));
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> labelTextFaces(const std::string& text,
                                                                const platform::Font& font,
                                                                const std::string& language) {
    std::lock_guard lock(pangoMutex());
    LayoutPtr layout = makeLayout(measuringContext(), text, font, language);
    std::vector<std::pair<std::string, std::string>> runs;
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        // The iterator yields a null run at the end of a line. In a do-while loop, continue goes
        // to the condition, so the iterator still advances.
        if (!run) continue;
        PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
        // The family name belongs to the description, so it is copied into the result before the
        // description is freed. With the fonts installed, "A한" in Korean gives "A" with Inter and
        // "한" with Noto Sans CJK KR.
        runs.emplace_back(
            text.substr(std::size_t(run->item->offset), std::size_t(run->item->length)),
            pango_font_description_get_family(desc));
        pango_font_description_free(desc);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return runs;
}

}  // namespace lv::sim
