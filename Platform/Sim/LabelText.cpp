/*
 * Measures and draws label text with Pango on cairo. Both paths build their layout in the same
 * helper, so a measured size rests on the same fonts, weight and scale as the drawing. Measuring
 * sets no width and gets the text's natural size; drawing fits the text to a box, centres it
 * vertically and clips it.
 */
#include "Platform/Sim/LabelText.hpp"

#include <pango/pangocairo.h>

#include <memory>

namespace lv::sim {

namespace {

// Pango falls back along this list for characters a family lacks, so its order affects both looks
// and measured widths.
constexpr const char* kFamily = "Liberation Sans, Noto Sans CJK KR, Noto Color Emoji";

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
    return PANGO_WEIGHT_NORMAL;
}

struct GObjectRelease {
    void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectRelease>;

LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const platform::Font& font) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    // At 72 dots per inch a point equals one cairo unit: size 12 gives 12 units, where 96 would
    // give 16. The layout must then be told that its context changed.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 72);
    pango_layout_context_changed(layout.get());
    PangoFontDescription* desc = pango_font_description_from_string(kFamily);
    pango_font_description_set_weight(desc, pangoWeight(font.weight));
    // Pango counts in 1/1024 of a point; adding 0.5 rounds to the nearest, so 12.7 becomes 13005,
    // not 13004.
    pango_font_description_set_size(desc, int(font.size * PANGO_SCALE + 0.5));
    pango_layout_set_font_description(layout.get(), desc);
    // The layout keeps its own copy of the description.
    pango_font_description_free(desc);
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    return layout;
}

// A context for measuring only; main thread, like every label.
cairo_t* measuringContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

}  // namespace

Size measureLabelText(const std::string& text, const platform::Font& font) {
    LayoutPtr layout = makeLayout(measuringContext(), text, font);
    PangoRectangle logical;
    // The logical extents, unlike the ink's, include line height and trailing spaces, so empty
    // text still has a height.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return Size{double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

void drawLabelText(cairo_t* cr, const std::string& text, const platform::Font& font,
                   platform::Color color, platform::TextAlignment alignment, bool truncate,
                   Rect box) {
    if (text.empty() || box.width() <= 0) return;
    LayoutPtr layout = makeLayout(cr, text, font);
    // Alignment and the ellipsis work against this width; without truncation, longer text wraps
    // within it.
    pango_layout_set_width(layout.get(), int(box.width() * PANGO_SCALE));
    if (truncate) pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    switch (alignment) {
        case platform::TextAlignment::left:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
            break;
        case platform::TextAlignment::center:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
            break;
        case platform::TextAlignment::right:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
            break;
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double height = double(logical.height) / PANGO_SCALE;
    cairo_save(cr);
    cairo_rectangle(cr, box.minX(), box.minY(), box.width(), box.height());
    cairo_clip(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Text 16 high in a box of 20 starts 2 down; text 24 high starts 2 above, and the clip trims
    // both ends equally.
    cairo_move_to(cr, box.minX(), box.minY() + (box.height() - height) / 2);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

}  // namespace lv::sim
