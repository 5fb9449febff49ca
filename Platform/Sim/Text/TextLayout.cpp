#include "Platform/Sim/Text/TextLayout.hpp"

#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace lv::sim {

bool isHardLineSeparator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029' || c == u'\u0085';
}

// GCC says __SANITIZE_ADDRESS__; clang 14 answers only __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define LV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(LV_ADDRESS_SANITIZER)
// fontconfig keeps the font patterns it has read for the life of the process and frees them
// only on an explicit shutdown, which a process that may lay out text until its end never calls.
// Tesseract's word-list loader (DawgLoader) hands its lists to no owner that frees them when the
// engine ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:tesseract::DawgLoader::Load\n";
}
// Quietly: the self-check's output is read line by line.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

std::recursive_mutex& pangoMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// One font map for the process, and contexts with fixed font options: no hinting of outlines or
// metrics and no rounding of glyph positions, so every layout is the same on every run and
// advances are the fonts' own fractional ones. Called with the lock held.
PangoContext* makeContext(PangoDirection direction) {
    static PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    PangoContext* c = pango_font_map_create_context(map);
    pango_context_set_base_dir(c, direction);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
}

// One context per base direction, since a layout reads its context's direction whenever it lays
// itself out again.
PangoContext* sharedContext(PangoDirection direction = PANGO_DIRECTION_LTR) {
    static PangoContext* ltr = makeContext(PANGO_DIRECTION_LTR);
    static PangoContext* rtl = makeContext(PANGO_DIRECTION_RTL);
    return direction == PANGO_DIRECTION_RTL ? rtl : ltr;
}

// A size Pango can hold: finite, positive, far below the range of its integer units.
double sanePointSize(double size) {
    if (!std::isfinite(size) || size <= 0) return TextStyle{}.size;
    return std::clamp(size, 0.5, 2000.0);
}

PangoFontDescription* describe(const TextStyle& style) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d,
                                      style.family.empty() ? "sans-serif" : style.family.c_str());
    pango_font_description_set_absolute_size(d, sanePointSize(style.size) * PANGO_SCALE);
    pango_font_description_set_weight(d, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// A font's share of a line, as a browser computes a normal line height: ascent, descent and
// line gap each rounded to whole units, the gap split evenly above and below.
struct LineShare {
    double above = 0, below = 0;
    double ascent = 0, content = 0;  // the rounded ascent, and ascent plus descent
};

LineShare shareOf(PangoFont* font) {
    static std::map<PangoFont*, LineShare> cache;
    if (!font) return {};
    auto it = cache.find(font);
    if (it != cache.end()) return it->second;
    // The font's own table values through HarfBuzz (scaled to the size in Pango units): Pango's
    // metrics of a colour bitmap font such as the emoji font are far too small.
    hb_font_extents_t extents{};
    hb_font_get_h_extents(pango_font_get_hb_font(font), &extents);
    const double ascent = extents.ascender / double(PANGO_SCALE);
    const double descent = -extents.descender / double(PANGO_SCALE);
    const double gap = std::max(0.0, std::round(extents.line_gap / double(PANGO_SCALE)));
    LineShare share{std::round(ascent) + gap / 2, std::round(descent) + gap / 2, std::round(ascent),
                    std::round(ascent) + std::round(descent)};
    g_object_ref(font);  // the key stays valid for the cache's lifetime
    cache.emplace(font, share);
    return share;
}

PangoFont* primaryFont(const TextStyle& style) {
    PangoFontDescription* d = describe(style);
    PangoContext* context = sharedContext();
    PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(context), context, d);
    pango_font_description_free(d);
    return font;
}

}  // namespace

struct TextLayout::Pango {
    PangoLayout* layout = nullptr;
    std::vector<double> lineX;
};

TextLayout::TextLayout(const std::u16string& text, double width, const LayoutOptions& options)
    : text_(text), pango_(std::make_unique<Pango>()) {
    const std::size_t n = text_.size();
    // UTF-8 for Pango, with the byte offset of each unit and the unit at each character's first
    // byte. A lone surrogate becomes U+FFFD and NEL a line separator, which Pango breaks at.
    std::string utf8;
    utf8.reserve(n * 3);
    std::vector<std::size_t> byteOf(n + 1, 0);
    std::vector<long> charOf(n + 1, 0);  // the character index of each unit
    long chars = 0;
    for (std::size_t i = 0; i < n; ++i, ++chars) {
        byteOf[i] = utf8.size();
        charOf[i] = chars;
        char32_t c = text_[i];
        if (isHighSurrogate(text_[i]) && i + 1 < n && isLowSurrogate(text_[i + 1])) {
            c = 0x10000 + ((char32_t(text_[i]) - 0xD800) << 10) + (char32_t(text_[i + 1]) - 0xDC00);
            byteOf[i + 1] = utf8.size();
            charOf[i + 1] = chars;
        } else if (isHighSurrogate(text_[i]) || isLowSurrogate(text_[i])) {
            c = 0xFFFD;
        } else if (c == 0x85) {
            c = 0x2028;
        }
        char buffer[6];
        const int length = g_unichar_to_utf8(gunichar(c), buffer);
        utf8.append(buffer, std::size_t(length));
        if (c >= 0x10000) ++i;
    }
    byteOf[n] = utf8.size();
    charOf[n] = chars;
    std::vector<std::int64_t> unitAt(utf8.size() + 1, -1);
    for (std::size_t i = n + 1; i-- > 0;)
        unitAt[byteOf[i]] = std::int64_t(i);

    std::lock_guard lock(pangoMutex());
    const auto& rtl = options.style.rightToLeft;
    PangoContext* context = sharedContext(rtl && *rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    PangoLayout* layout = pango_layout_new(context);
    pango_->layout = layout;
    if (rtl) {
        // A given direction holds whatever the text starts with; its lines start at its side.
        pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_alignment(layout, *rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    }
    PangoFontDescription* base = describe(options.style);
    pango_layout_set_font_description(layout, base);
    pango_font_description_free(base);

    PangoAttrList* attrs = pango_attr_list_new();
    auto addOver = [&](PangoAttribute* a, std::size_t from, std::size_t to) {
        a->start_index = guint(byteOf[from]);
        a->end_index = guint(byteOf[to]);
        pango_attr_list_insert(attrs, a);
    };
    addOver(pango_attr_insert_hyphens_new(FALSE), 0, n);  // neither text views nor pages hyphenate
    if (!options.style.language.empty())
        addOver(pango_attr_language_new(pango_language_from_string(options.style.language.c_str())),
                0, n);
    for (const StyleSpan& span : options.spans) {
        const auto from = std::size_t(std::clamp<std::int64_t>(span.range.location, 0, n));
        const auto to = std::size_t(
            std::clamp<std::int64_t>(span.range.end(), std::int64_t(from), std::int64_t(n)));
        if (from == to || span.style == options.style) continue;
        PangoFontDescription* d = describe(span.style);
        addOver(pango_attr_font_desc_new(d), from, to);
        pango_font_description_free(d);
        if (!span.style.language.empty())
            addOver(
                pango_attr_language_new(pango_language_from_string(span.style.language.c_str())),
                from, to);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    // A width Pango's integer units can hold wraps; anything else (NaN, an absurd frame) is a
    // line without limit.
    if (std::isfinite(width) && width < 1e6)
        pango_layout_set_width(layout, int(std::max(width, 0.0) * PANGO_SCALE));
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));

    PangoFont* primary = primaryFont(options.style);
    const LineShare strut = shareOf(primary);
    if (primary) g_object_unref(primary);
    std::optional<double> fixedHeight;
    if (const auto& h = options.style.lineHeight; h && std::isfinite(*h) && *h > 0)
        fixedHeight = std::min(*h, 1e6);
    auto measure = [&] {
        int attrCount = 0;
        const PangoLogAttr* logAttrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
        lines_.clear();
        lineTop_.clear(), lineHeight_.clear(), lineBaseline_.clear(), lineWidth_.clear();
        lineRtl_.clear();
        pango_->lineX.clear();
        x_.assign(n, std::numeric_limits<double>::quiet_NaN());
        w_.assign(n, 0);
        clusterHead_.assign(n, false);
        double top = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const double lineX = logical.x / double(PANGO_SCALE);
            const std::int64_t start = unitAt[std::size_t(line->start_index)];
            lines_.push_back(Range{start, 0});
            lineRtl_.push_back(line->resolved_dir == PANGO_DIRECTION_RTL);
            if (lines_.size() > 1)
                lines_[lines_.size() - 2].length = start - lines_[lines_.size() - 2].location;

            LineShare share = strut;
            double cursor = lineX;
            for (GSList* r = line->runs; r; r = r->next) {
                auto* run = static_cast<PangoGlyphItem*>(r->data);
                const LineShare s = shareOf(run->item->analysis.font);
                share.above = std::max(share.above, s.above);
                share.below = std::max(share.below, s.below);
                const int chars = run->item->num_chars;
                std::vector<int> widths(std::size_t(std::max(chars, 0)));
                pango_glyph_item_get_logical_widths(run, utf8.data(), widths.data());
                const double runWidth =
                    pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
                const bool rtl = run->item->analysis.level % 2 == 1;
                double advanced = 0;
                const char* p = utf8.data() + run->item->offset;
                for (int k = 0; k < chars; ++k, p = g_utf8_next_char(p)) {
                    const double w = widths[std::size_t(k)] / double(PANGO_SCALE);
                    const std::int64_t u = unitAt[std::size_t(p - utf8.data())];
                    if (u >= 0 && std::size_t(u) < n) {
                        x_[std::size_t(u)] =
                            rtl ? cursor + runWidth - advanced - w : cursor + advanced;
                        w_[std::size_t(u)] = w;
                    }
                    advanced += w;
                }
                cursor += runWidth;
            }
            pango_->lineX.push_back(lineX);
            if (fixedHeight) {
                // Half the leading above the primary font's ascent and descent, half below.
                const double leading = *fixedHeight - strut.content;
                share.above = strut.ascent + leading / 2;
                share.below = *fixedHeight - share.above;
            }
            lineTop_.push_back(top);
            lineHeight_.push_back(share.above + share.below);
            lineBaseline_.push_back(top + share.above);
            top += share.above + share.below;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        lines_.back().length = std::int64_t(n) - lines_.back().location;

        // A grapheme cluster's box belongs to its first unit: the characters that continue it fold
        // their widths into it.
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            const Range line = lines_[l];
            double lineEnd = pango_->lineX[l];
            std::int64_t head = -1;
            for (std::int64_t u = line.location; u < line.end(); ++u) {
                const auto i = std::size_t(u);
                if (std::isnan(x_[i])) continue;
                const long c = charOf[i];
                const bool starts = c >= attrCount || logAttrs[c].is_cursor_position;
                if (starts || head < 0) {
                    head = u;
                    clusterHead_[i] = true;
                } else {
                    const auto h = std::size_t(head);
                    const double left = std::min(x_[h], x_[i]);
                    const double right = std::max(x_[h] + w_[h], x_[i] + w_[i]);
                    x_[h] = left;
                    w_[h] = right - left;
                    x_[i] = left;
                    w_[i] = 0;
                }
                lineEnd = std::max(lineEnd, x_[i] + w_[i]);
            }
            // Units no run holds: the second half of a pair sits with its first half, a separator
            // at the line's end.
            for (std::int64_t u = line.location; u < line.end(); ++u) {
                const auto i = std::size_t(u);
                if (!std::isnan(x_[i])) continue;
                x_[i] = (isLowSurrogate(text_[i]) && u > line.location) ? x_[i - 1] : lineEnd;
                w_[i] = 0;
            }
            lineWidth_.push_back(lineEnd - pango_->lineX[l]);
        }
    };
    measure();
    // A native view breaks a word that fits no line by characters; Pango's own fallback would
    // also break inside runs of blanks, which no text system does, so it is only asked for
    // when a word overflows.
    if (options.breakLongWords && overflows(width)) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        measure();
    }
}

bool TextLayout::overflows(double width) const {
    for (std::size_t i = 0; i < text_.size(); ++i)
        if (w_[i] > 0 && text_[i] != u' ' && text_[i] != u'\t' && x_[i] + w_[i] > width + 1e-6)
            return true;
    return false;
}

TextLayout::~TextLayout() {
    std::lock_guard lock(pangoMutex());
    if (pango_->layout) g_object_unref(pango_->layout);
}

std::int64_t TextLayout::lineForIndex(std::int64_t index) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                               [](std::int64_t i, const Range& r) { return i < r.location; });
    if (it == lines_.begin()) return 0;
    return std::int64_t(it - lines_.begin()) - 1;
}

Rect TextLayout::lineRect(std::int64_t line) const {
    const auto l = std::size_t(std::clamp<std::int64_t>(line, 0, std::int64_t(lines_.size()) - 1));
    return Rect(pango_->lineX[l], lineTop_[l], lineWidth_[l], lineHeight_[l]);
}

double TextLayout::baseline(std::int64_t line) const {
    return lineBaseline_[std::size_t(
        std::clamp<std::int64_t>(line, 0, std::int64_t(lines_.size()) - 1))];
}

bool TextLayout::isRightToLeft(std::int64_t line) const {
    return lineRtl_[std::size_t(
        std::clamp<std::int64_t>(line, 0, std::int64_t(lines_.size()) - 1))];
}

Rect TextLayout::boxOf(std::int64_t index) const {
    const auto line = std::size_t(lineForIndex(index));
    const double y = lineTop_[line], h = lineHeight_[line];
    if (index < 0 || index >= std::int64_t(text_.size()))
        return Rect(pango_->lineX[line] + (index < 0 ? 0 : lineWidth_[line]), y, 0, h);
    const auto i = std::size_t(index);
    return Rect(x_[i], y, w_[i], h);
}

Rect TextLayout::boundsOf(Range range) const {
    if (range.length <= 0) return boxOf(range.location);
    Rect result = Rect::null();
    const std::int64_t from = std::max<std::int64_t>(range.location, 0);
    const std::int64_t to = std::min<std::int64_t>(range.end(), std::int64_t(text_.size()));
    for (std::int64_t i = from; i < to; ++i)
        result = result.unionWith(boxOf(i));
    return result.isNull() ? boxOf(range.location) : result;
}

std::int64_t TextLayout::indexAt(Point p) const {
    const std::int64_t n = std::int64_t(text_.size());
    if (n == 0) return 0;
    // The line whose top is the last at or above the point (comparisons only: a NaN or an
    // absurd coordinate picks an end line, never an undefined conversion).
    std::int64_t line =
        std::int64_t(std::upper_bound(lineTop_.begin(), lineTop_.end(), p.y) - lineTop_.begin()) -
        1;
    line = std::clamp<std::int64_t>(line, 0, std::int64_t(lines_.size()) - 1);
    const Range& r = lines_[std::size_t(line)];
    // The character whose box holds the point's x, in whichever direction its run goes; beside
    // every box, the nearest one (the line's start or end as drawn).
    std::int64_t best = std::min(r.location, n - 1);
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::int64_t i = r.location; i < r.end() && i < n; ++i) {
        const auto k = std::size_t(i);
        // The rest of a cluster belongs to its first unit; a separator is no character.
        if (!clusterHead_[k] || isHardLineSeparator(text_[k])) continue;
        if (x_[k] <= p.x && p.x < x_[k] + w_[k]) return i;
        const double distance = p.x < x_[k] ? x_[k] - p.x : p.x - (x_[k] + w_[k]);
        if (distance <= bestDistance) {  // a tie goes to the later (a hanging blank)
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

Size TextLayout::size() const {
    double w = 0;
    for (std::size_t l = 0; l < lines_.size(); ++l)
        w = std::max(w, pango_->lineX[l] + lineWidth_[l]);
    return Size{w, lineTop_.back() + lineHeight_.back()};
}

void TextLayout::draw(cairo_t* cr, Point origin) const {
    std::lock_guard lock(pangoMutex());
    if (!cr || !pango_->layout) return;
    cairo_save(cr);
    int index = 0;
    for (GSList* l = pango_layout_get_lines_readonly(pango_->layout); l; l = l->next, ++index) {
        const auto i = std::size_t(index);
        cairo_move_to(cr, origin.x + pango_->lineX[i], origin.y + lineBaseline_[i]);
        pango_cairo_show_layout_line(cr, static_cast<PangoLayoutLine*>(l->data));
    }
    cairo_restore(cr);
}

double TextLayout::lineHeightOf(const TextStyle& style) {
    std::lock_guard lock(pangoMutex());
    PangoFont* font = primaryFont(style);
    const LineShare s = shareOf(font);
    if (font) g_object_unref(font);
    return s.above + s.below;
}

double TextLayout::averageCharWidthOf(const TextStyle& style) {
    std::lock_guard lock(pangoMutex());
    PangoFont* font = primaryFont(style);
    if (!font) return sanePointSize(style.size) / 2;
    PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
    const double w = pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    g_object_unref(font);
    return w;
}

}  // namespace lv::sim
