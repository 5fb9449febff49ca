/*
 * Paints a laid-out tree of hosted interface nodes with cairo, and writes the same tree out as
 * indented text. The drawing walk starts at a node, switches on its kind and recurses into the
 * children, using their frames as they stand, so the whole tree shares one coordinate space.
 * Opacity, grayscale and shadow first draw their children into an off-screen group and then treat
 * it as one picture; clips and scrolls narrow the context around the children and restore it
 * afterwards. The slider functions turn a value into a knob position and a position back into a
 * value with the same track ends, so drawing and hit positions agree. Colours stay symbolic in the
 * tree and are resolved for the light or dark appearance at the moment of painting.
 */
#include "Platform/Sim/Screen/HostingSteps.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

// Width over height of a symbol's box. drawSymbol divides by it to find the scale, so a drawing in
// symbolDrawings that is wider or narrower than a square needs its factor here as well.
double symbolWidthFactor(const std::string& name) {
    // The speakers are as wide as the platform's: the one with waves half again as wide as high.
    if (name == "speaker.fill") return 0.8;
    if (name == "speaker.wave.3.fill") return 1.5;
    // Other names get a square box, and so does the empty frame drawn for a name without a
    // drawing.
    return 1;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Colours and drawing

platform::Color named(NamedColor name, bool dark) {
    using platform::Color;
    // Alpha is part of the label colours, so they let the ground show through; the caller's own
    // opacity is multiplied in afterwards by resolveHostedColor.
    switch (name) {
        case NamedColor::custom:
            // A custom colour carries its own channels, which resolveHostedColor takes without
            // coming here.
            return Color::clear();
        case NamedColor::primaryLabel:
            return dark ? Color::sRGB(1, 1, 1, 0.85) : Color::sRGB(0, 0, 0, 0.85);
        case NamedColor::secondaryLabel:
            return dark ? Color::sRGB(1, 1, 1, 0.55) : Color::sRGB(0, 0, 0, 0.5);
        case NamedColor::accent:
        case NamedColor::blue:
            return dark ? Color::sRGB(0.039, 0.518, 1) : Color::sRGB(0, 0.478, 1);
        case NamedColor::white:
            return Color::white();
        case NamedColor::controlBackground:
            return dark ? Color::sRGB(0.118, 0.118, 0.118) : Color::white();
        case NamedColor::black:
            return Color::black();
        case NamedColor::windowBackground:
            return dark ? Color::sRGB(0.196, 0.196, 0.196) : Color::sRGB(0.925, 0.925, 0.925);
        case NamedColor::green:
            return dark ? Color::sRGB(0.188, 0.820, 0.345) : Color::sRGB(0.204, 0.780, 0.349);
        case NamedColor::orange:
            return dark ? Color::sRGB(1, 0.624, 0.039) : Color::sRGB(1, 0.584, 0);
        case NamedColor::red:
            return dark ? Color::sRGB(1, 0.271, 0.227) : Color::sRGB(1, 0.231, 0.188);
    }
    // Reached only by a value outside the listed names; it gives every path a result.
    return Color::clear();
}

platform::Color resolve(const Color& c, bool dark) {
    return resolveHostedColor(c, dark);
}

// Channels go in straight, not premultiplied: cairo does the multiplication by alpha itself.
void setSource(cairo_t* cr, const platform::Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// Only adds to the current path. The caller clears the path beforehand and decides whether to fill
// it, stroke it or both.
void shapePath(cairo_t* cr, const Node& n, Rect r) {
    switch (n.shape) {
        case platform::ui::ShapeKind::rectangle:
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            break;
        case platform::ui::ShapeKind::roundedRectangle:
            appendRoundedRect(cr, r, n.radius);
            break;
        case platform::ui::ShapeKind::capsule:
            // Half the shorter side makes the ends full half circles: a 100 by 20 frame gets a
            // radius of 10.
            appendRoundedRect(cr, r, std::min(r.width(), r.height()) / 2);
            break;
        case platform::ui::ShapeKind::path:
            // The node's path is relative to its frame, hence the shift to the frame's corner.
            // Restoring undoes the shift but keeps the points, since cairo's current path is not
            // part of the saved state.
            cairo_save(cr);
            cairo_translate(cr, r.minX(), r.minY());
            appendPath(cr, n.path);
            cairo_restore(cr);
            break;
    }
}

// System symbols as small vector drawings, one entry each, in a box one unit high centred at the
// origin (y down) and as wide as the symbol's width factor; their exact artwork is the system's.
// Strokes use the pen set by the caller.
using SymbolDrawing = void (*)(cairo_t*, const platform::Color&);

// Sets the source only and paints nothing. What the symbol draws after this call is white in both
// appearances, as a mark cut into the coloured body.
void fillWhite(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
}

// Leaves an open path for the caller to stroke. The factor k shrinks the points but not the pen,
// so a small check keeps the full line width.
void checkPath(cairo_t* cr, double k) {
    cairo_move_to(cr, -0.3 * k, 0.0);
    cairo_line_to(cr, -0.08 * k, 0.22 * k);
    cairo_line_to(cr, 0.32 * k, -0.22 * k);
}

void circlePath(cairo_t* cr, double r) {
    // Without a new sub-path, cairo would join the last point to the start of the arc with a
    // straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
}

// Runs from the top tip down the right side to the bottom point, then back up the left side with
// the same numbers mirrored in x. A change to one half has to be repeated in the other.
void shieldPath(cairo_t* cr) {
    cairo_move_to(cr, 0, -0.44);
    cairo_curve_to(cr, 0.14, -0.34, 0.28, -0.32, 0.38, -0.32);
    cairo_curve_to(cr, 0.38, 0.06, 0.28, 0.3, 0, 0.44);
    cairo_curve_to(cr, -0.28, 0.3, -0.38, 0.06, -0.38, -0.32);
    cairo_curve_to(cr, -0.28, -0.32, -0.14, -0.34, 0, -0.44);
    cairo_close_path(cr);
}

// The speaker, 0.72 wide and 0.8 high from its left edge at x: a small box, and the cone
// opening from it to the right.
void speakerPath(cairo_t* cr, double x) {
    cairo_move_to(cr, x + 0.04, -0.17);
    cairo_line_to(cr, x + 0.26, -0.17);
    cairo_line_to(cr, x + 0.64, -0.4);
    cairo_curve_to(cr, x + 0.7, -0.43, x + 0.72, -0.4, x + 0.72, -0.36);
    cairo_line_to(cr, x + 0.72, 0.36);
    cairo_curve_to(cr, x + 0.72, 0.4, x + 0.7, 0.43, x + 0.64, 0.4);
    cairo_line_to(cr, x + 0.26, 0.17);
    cairo_line_to(cr, x + 0.04, 0.17);
    cairo_curve_to(cr, x + 0.01, 0.17, x, 0.16, x, 0.13);
    cairo_line_to(cr, x, -0.13);
    cairo_curve_to(cr, x, -0.16, x + 0.01, -0.17, x + 0.04, -0.17);
    cairo_close_path(cr);
}

void roundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    appendRoundedRect(cr, Rect(x, y, w, h), r);
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The lambdas capture nothing, which is what lets them be stored as plain function
// pointers.
const std::map<std::string, SymbolDrawing>& symbolDrawings() {
    static const std::map<std::string, SymbolDrawing> table{
        {"checkmark",
         [](cairo_t* cr, const platform::Color&) {
             checkPath(cr, 1);
             cairo_stroke(cr);
         }},
        {"chevron.down",
         [](cairo_t* cr, const platform::Color&) {
             cairo_move_to(cr, -0.3, -0.12);
             cairo_line_to(cr, 0, 0.16);
             cairo_line_to(cr, 0.3, -0.12);
             cairo_stroke(cr);
         }},
        {"checkmark.circle.fill",
         [](cairo_t* cr, const platform::Color&) {
             circlePath(cr, 0.42);
             cairo_fill(cr);
             fillWhite(cr);
             // At 0.8 the farthest corner of the check is about 0.31 from the centre, so even with
             // half a pen's width added it stays inside the disc of radius 0.42.
             checkPath(cr, 0.8);
             cairo_stroke(cr);
         }},
        {"minus.circle.fill",
         [](cairo_t* cr, const platform::Color&) {
             circlePath(cr, 0.42);
             cairo_fill(cr);
             fillWhite(cr);
             cairo_move_to(cr, -0.2, 0);
             cairo_line_to(cr, 0.2, 0);
             cairo_stroke(cr);
         }},
        {"xmark.circle",
         [](cairo_t* cr, const platform::Color&) {
             circlePath(cr, 0.4);
             cairo_move_to(cr, -0.15, -0.15);
             cairo_line_to(cr, 0.15, 0.15);
             cairo_move_to(cr, 0.15, -0.15);
             cairo_line_to(cr, -0.15, 0.15);
             cairo_stroke(cr);
         }},
        {"info.circle",
         [](cairo_t* cr, const platform::Color&) {
             circlePath(cr, 0.4);
             cairo_move_to(cr, 0, -0.04);
             cairo_line_to(cr, 0, 0.22);
             cairo_stroke(cr);
             // The stroke before has emptied the path, so this dot starts on its own with no line
             // leading to it.
             cairo_arc(cr, 0, -0.17, 0.05, 0, 2 * M_PI);
             cairo_fill(cr);
         }},
        {"exclamationmark.triangle.fill",
         [](cairo_t* cr, const platform::Color&) {
             cairo_move_to(cr, 0, -0.42);
             cairo_line_to(cr, 0.46, 0.38);
             cairo_line_to(cr, -0.46, 0.38);
             cairo_close_path(cr);
             cairo_fill(cr);
             fillWhite(cr);
             cairo_move_to(cr, 0, -0.14);
             cairo_line_to(cr, 0, 0.12);
             // The point of the exclamation mark: a line only 0.01 long, which the round caps set
             // by drawSymbol widen into a dot as broad as the pen.
             cairo_move_to(cr, 0, 0.26);
             cairo_line_to(cr, 0, 0.27);
             cairo_stroke(cr);
         }},
        {"gearshape",
         [](cairo_t* cr, const platform::Color&) {
             // Eight teeth around a ring with a hole.
             for (int i = 0; i < 8; ++i) {
                 // Steps of 45 degrees. Points are transformed as they are added to the path, so
                 // each tooth keeps its turn after the restore and one fill covers all eight.
                 const double a = i * M_PI / 4;
                 cairo_save(cr);
                 cairo_rotate(cr, a);
                 // The tooth reaches from 0.44 to 0.3 above the centre, where its inner edge meets
                 // the ring stroked below.
                 cairo_rectangle(cr, -0.07, -0.44, 0.14, 0.14);
                 cairo_restore(cr);
             }
             cairo_fill(cr);
             circlePath(cr, 0.3);
             cairo_stroke(cr);
             circlePath(cr, 0.1);
             cairo_stroke(cr);
         }},
        {"command",
         [](cairo_t* cr, const platform::Color&) {
             // The square in the middle with a loop at each corner.
             cairo_rectangle(cr, -0.13, -0.13, 0.26, 0.26);
             for (int sx : {-1, 1})
                 for (int sy : {-1, 1}) {
                     cairo_new_sub_path(cr);
                     // The loop passes 0.156 - 0.11, about 0.046, from the square's corner. The
                     // pen is at least a ninth of the box wide, so the two strokes run into each
                     // other.
                     cairo_arc(cr, sx * 0.24, sy * 0.24, 0.11, 0, 2 * M_PI);
                 }
             cairo_stroke(cr);
         }},
        {"bell",
         [](cairo_t* cr, const platform::Color&) {
             cairo_move_to(cr, -0.34, 0.22);
             cairo_curve_to(cr, -0.22, 0.1, -0.26, -0.06, -0.24, -0.14);
             cairo_curve_to(cr, -0.2, -0.4, 0.2, -0.4, 0.24, -0.14);
             cairo_curve_to(cr, 0.26, -0.06, 0.22, 0.1, 0.34, 0.22);
             cairo_close_path(cr);
             cairo_stroke(cr);
             // With y pointing down, angles from 0 to pi are the lower half of the circle: the
             // clapper hanging under the bell.
             cairo_arc(cr, 0, 0.3, 0.08, 0, M_PI);
             cairo_stroke(cr);
         }},
        {"hand.raised",
         [](cairo_t* cr, const platform::Color&) {
             // Four fingers as rounded bars with gaps between them, standing on the palm, and
             // the thumb out to the left: a thin pen, so the gaps stay open at small sizes.
             cairo_save(cr);
             cairo_set_line_width(cr, 0.075);
             // The fingers stand about 0.13 apart, so the 0.075 pen leaves some 0.055 open between
             // them; the caller's pen of a ninth or more would leave 0.02 or less.
             const double xs[4] = {-0.2, -0.065, 0.07, 0.2};
             const double tops[4] = {-0.26, -0.4, -0.37, -0.26};
             for (int i = 0; i < 4; ++i) {
                 cairo_move_to(cr, xs[i], 0.0);
                 cairo_line_to(cr, xs[i], tops[i]);
             }
             cairo_stroke(cr);
             // The palm: from the first finger's root round the heel to the last one's.
             cairo_move_to(cr, -0.26, 0.02);
             cairo_line_to(cr, -0.26, 0.16);
             cairo_curve_to(cr, -0.26, 0.36, -0.12, 0.44, 0.0, 0.44);
             cairo_curve_to(cr, 0.16, 0.44, 0.26, 0.32, 0.26, 0.16);
             cairo_line_to(cr, 0.26, -0.02);
             cairo_stroke(cr);
             // The thumb.
             cairo_move_to(cr, -0.26, 0.16);
             cairo_line_to(cr, -0.38, 0.02);
             cairo_stroke(cr);
             // Gives back the caller's pen width, which the thin one above replaced.
             cairo_restore(cr);
         }},
        {"lock.shield",
         [](cairo_t* cr, const platform::Color&) {
             shieldPath(cr);
             cairo_stroke(cr);
             roundedBox(cr, -0.13, -0.02, 0.26, 0.2, 0.03);
             cairo_fill(cr);
             // Angles from pi to 2 pi are the upper half here: the lock's shackle. Its ends stop
             // at -0.04, just above the body's top at -0.02, and the round caps close that gap.
             cairo_arc(cr, 0, -0.04, 0.08, M_PI, 2 * M_PI);
             cairo_stroke(cr);
         }},
        {"checkmark.shield",
         [](cairo_t* cr, const platform::Color&) {
             shieldPath(cr);
             cairo_stroke(cr);
             checkPath(cr, 0.55);
             cairo_stroke(cr);
         }},
        {"envelope.fill",
         [](cairo_t* cr, const platform::Color&) {
             roundedBox(cr, -0.44, -0.3, 0.88, 0.6, 0.08);
             cairo_fill(cr);
             fillWhite(cr);
             cairo_move_to(cr, -0.36, -0.22);
             cairo_line_to(cr, 0, 0.06);
             cairo_line_to(cr, 0.36, -0.22);
             cairo_stroke(cr);
         }},
        {"doc.on.doc",
         [](cairo_t* cr, const platform::Color&) {
             // The two sheets are the same size and shifted by 0.18 each way, so together they
             // span -0.32 to 0.32 across and -0.38 to 0.38 down, centred on the origin. Both are
             // outlines, so the rear one shows through the front one.
             roundedBox(cr, -0.32, -0.38, 0.46, 0.58, 0.07);
             cairo_stroke(cr);
             roundedBox(cr, -0.14, -0.2, 0.46, 0.58, 0.07);
             cairo_stroke(cr);
         }},
        {"cursorarrow.rays",
         [](cairo_t* cr, const platform::Color&) {
             cairo_move_to(cr, -0.08, -0.08);
             cairo_line_to(cr, 0.36, 0.08);
             cairo_line_to(cr, 0.14, 0.14);
             cairo_line_to(cr, 0.08, 0.36);
             cairo_close_path(cr);
             cairo_fill(cr);
             for (int i = 0; i < 5; ++i) {
                 // Angles of 135, 180, 225, 270 and 315 degrees: rays to the left of and above the
                 // arrow's tip. The directions from 0 to 90 degrees are left out because the arrow
                 // itself lies there.
                 const double a = M_PI * (0.75 + 0.25 * i);
                 cairo_move_to(cr, -0.1 + 0.2 * std::cos(a), -0.1 + 0.2 * std::sin(a));
                 cairo_line_to(cr, -0.1 + 0.34 * std::cos(a), -0.1 + 0.34 * std::sin(a));
             }
             cairo_stroke(cr);
         }},
        {"speaker.fill",
         [](cairo_t* cr, const platform::Color&) {
             // Half of the speaker's 0.72 width, which centres it in its box of 0.8.
             speakerPath(cr, -0.36);
             cairo_fill(cr);
         }},
        {"speaker.wave.3.fill",
         [](cairo_t* cr, const platform::Color&) {
             // The speaker at the left, three arcs a pen's width apart and more to its right.
             speakerPath(cr, -0.74);
             cairo_fill(cr);
             // The arcs open 40 degrees up and down around a point just inside the cone's right
             // edge. The widest ends at -0.08 + 0.68 = 0.6, which leaves room for the pen within
             // the box's half width of 0.75.
             for (double r : {0.26, 0.47, 0.68}) {
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, -0.08, 0, r, -M_PI * 2 / 9, M_PI * 2 / 9);
             }
             cairo_stroke(cr);
         }},
        {"arrow.up.arrow.down",
         [](cairo_t* cr, const platform::Color&) {
             cairo_move_to(cr, -0.16, 0.36);
             cairo_line_to(cr, -0.16, -0.34);
             cairo_move_to(cr, -0.32, -0.18);
             cairo_line_to(cr, -0.16, -0.36);
             cairo_line_to(cr, 0.0, -0.18);
             cairo_move_to(cr, 0.16, -0.36);
             cairo_line_to(cr, 0.16, 0.34);
             cairo_move_to(cr, 0.0, 0.18);
             cairo_line_to(cr, 0.16, 0.36);
             cairo_line_to(cr, 0.32, 0.18);
             cairo_stroke(cr);
         }},
        {"app.dashed",
         [](cairo_t* cr, const platform::Color&) {
             // An application icon's rounded square, drawn in short dashes with a thin pen, the
             // corners as round as an icon's: no checkbox.
             cairo_save(cr);
             cairo_set_line_width(cr, 0.07);
             // The round caps add half a pen, 0.035, to both ends of a dash, so the gap of 0.1
             // appears as 0.03. A shorter gap or a thicker pen would close the outline.
             const double dash[] = {0.13, 0.1};
             cairo_set_dash(cr, dash, 2, 0.05);
             roundedBox(cr, -0.42, -0.42, 0.84, 0.84, 0.2);
             cairo_stroke(cr);
             // Also ends the dashing, which would otherwise go on into later strokes.
             cairo_restore(cr);
         }},
    };
    return table;
}

// Fits the symbol's unit box into the frame, centred and with its proportions kept, then runs the
// drawing from the table. The drawings rely on the source colour, pen width, round caps and joins
// set here.
void drawSymbol(cairo_t* cr, const std::string& name, Rect r, const platform::Color& c) {
    // The length of one symbol unit. A symbol with factor 1.5 in a 30 by 20 frame gets min(20, 20)
    // = 20; in a 20 by 20 frame the width decides and it gets about 13.3.
    const double s = std::min(r.width() / symbolWidthFactor(name), r.height());
    cairo_save(cr);
    // Drawn as one shape in the colour at full strength, then laid down at its opacity: where
    // a symbol's parts overlap, no seam shows darker.
    cairo_push_group(cr);
    // Moves and scales after the group has begun, so that popping the group undoes them and the
    // finished picture is laid down in the caller's space.
    cairo_translate(cr, r.midX(), r.midY());
    cairo_scale(cr, s, s);
    setSource(cr, c.withAlpha(1));
    // A ninth of the symbol's height, but no thinner than one unit of the caller's space. The
    // division by s cancels the scaling above: at s = 18 the pen is 2 units wide, at s = 6 it is
    // held at 1 instead of 0.67.
    cairo_set_line_width(cr, std::max(1.0, s / 9) / s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const auto& table = symbolDrawings();
    if (auto it = table.find(name); it != table.end()) {
        it->second(cr, c);
    } else {
        // A symbol this system lacks: its frame, as an empty box.
        roundedBox(cr, -0.38, -0.38, 0.76, 0.76, 0.15);
        cairo_stroke(cr);
    }
    cairo_pop_group_to_source(cr);
    // The colour's alpha comes in here, once for the whole symbol, so white details fade together
    // with the body.
    cairo_paint_with_alpha(cr, c.alpha);
    cairo_restore(cr);
}

// The icon of a file: its own picture when it is a readable PNG, an application's icon from
// its bundle, otherwise the generic application icon.
void drawImage(cairo_t* cr, const Node& n, Rect r) {
    // Needs the node's file to be set. The candidates are tried in order and the first that
    // decodes is drawn.
    std::vector<std::filesystem::path> candidates{*n.file};
    if (n.fileIcon) candidates.push_back(*n.file / "Contents" / "Resources" / "AppIcon.png");
    for (const auto& file : candidates) {
        // On failure cairo returns a surface in an error state, not a null pointer. That is why
        // the status is tested and the surface destroyed on both ways out.
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
            const int w = cairo_image_surface_get_width(png),
                      h = cairo_image_surface_get_height(png);
            cairo_save(cr);
            cairo_translate(cr, r.minX(), r.minY());
            // Stretches the picture to the frame on each axis separately, so its proportions are
            // kept only if the frame has them. The lower bound of 1 keeps a zero size from
            // dividing.
            cairo_scale(cr, r.width() / std::max(1, w), r.height() / std::max(1, h));
            cairo_set_source_surface(cr, png, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(png);
            return;
        }
        cairo_surface_destroy(png);
    }
    appendRoundedRect(cr, r.insetBy(r.width() * 0.08, r.height() * 0.08), r.width() * 0.2);
    cairo_set_source_rgb(cr, 0.62, 0.66, 0.72);
    cairo_fill(cr);
}

// Children are painted in list order, so a later one covers an earlier one where they overlap.
void drawChildren(cairo_t* cr, const LaidOutView& v) {
    for (const auto& c : v.children)
        drawView(cr, c);
}

// Takes the colour out of a group's pixels: each moves towards its luminance by `amount`.
void desaturate(cairo_pattern_t* pattern, double amount) {
    cairo_surface_t* surface = nullptr;
    // Leaves the pixels as they are when there is nothing to take out, or when the group is not a
    // 32-bit ARGB image in memory: the loop below reads whole 32-bit pixels and would misread
    // another layout.
    if (amount <= 0 || cairo_pattern_get_surface(pattern, &surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return;
    // Cairo must finish its pending drawing before the bytes are touched directly, and be told of
    // the change afterwards by the call that marks the surface dirty.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may be more than four times the width.
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            if ((p >> 24) == 0) continue;
            // Premultiplied channels: the luminance is premultiplied too.
            const double r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // The weights add up to 1, so the luminance cannot exceed the pixel's alpha and the
            // mixed channels remain valid premultiplied values. For channels 200, 100, 50 it is
            // about 117.65; with an amount of 0.5 they become 159, 109 and 84.
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const auto mixTo = [&](double c) {
                return std::uint32_t(std::clamp(c + (luma - c) * amount, 0.0, 255.0) + 0.5);
            };
            // The alpha byte is carried over unchanged, so edges and see-through parts keep their
            // shape.
            row[x] = (p & 0xff000000u) | (mixTo(r) << 16) | (mixTo(g) << 8) | mixTo(b);
        }
    }
    cairo_surface_mark_dirty(surface);
}

// Draws into a group, hands it over as a pattern.
cairo_pattern_t* drawGroup(cairo_t* cr, const LaidOutView& v) {
    // The children land on a fresh transparent surface instead of the page. The caller owns the
    // returned pattern and has to destroy it.
    cairo_push_group(cr);
    drawChildren(cr, v);
    return cairo_pop_group(cr);
}

// The overlay scroller's knob, while the content is taller than the view.
void drawScrollIndicator(cairo_t* cr, const LaidOutView& v) {
    const Rect f = v.frame;
    // Half a point of slack keeps the knob away when content and view differ only by rounding. It
    // also guarantees that the travel used as a divisor below is above zero.
    if (v.contentHeight <= f.height() + 0.5) return;
    constexpr double width = 6, inset = 3, shortest = 24;
    const double track = f.height() - 2 * inset;
    // The knob takes the share of the track that the view takes of the content, but at least 24
    // points. A 200-point view on 800 points of content has a track of 194 and a knob of 48.5;
    // scrolled to 300 of 600, the knob starts 75.75 below the view's top.
    const double length = std::max(shortest, track * f.height() / v.contentHeight);
    const double travel = v.contentHeight - f.height();
    const double y =
        f.minY() + inset + (track - length) * std::clamp(v.scrollOffset / travel, 0.0, 1.0);
    appendRoundedRect(cr, Rect(f.maxX() - inset - width, y, width, length), width / 2);
    setSource(cr, v.env.dark ? platform::Color::sRGB(1, 1, 1, 0.45)
                             : platform::Color::sRGB(0, 0, 0, 0.45));
    cairo_fill(cr);
}

}  // namespace

double snapSliderValue(const Node& n, double x) {
    // A NaN would pass straight through the clamp, so values that are not finite become the lower
    // end first. The bounds must be in order, as std::clamp requires.
    if (!std::isfinite(x)) x = n.lower;
    x = std::clamp(x, n.lower, n.upper);
    // Steps count from the lower end, not from zero. The second clamp matters when the range is no
    // whole number of steps: with 0 to 10 in steps of 4, an x of 10 rounds to 12 and is brought
    // back to 10. A step of zero or less means a continuous slider.
    if (n.step > 0)
        x = std::clamp(n.lower + std::round((x - n.lower) / n.step) * n.step, n.lower, n.upper);
    return x;
}

// The knob's centre travels between half a knob from either end of the track.
double sliderKnobX(const LaidOutView& v, double value) {
    const Node& n = *v.node;
    // An empty or reversed range puts the knob at the left end instead of dividing by zero; a NaN
    // value ends there too, through the finite test below.
    const double t =
        n.upper > n.lower ? std::clamp((value - n.lower) / (n.upper - n.lower), 0.0, 1.0) : 0;
    const double x0 = v.frame.minX() + kSliderKnob / 2, x1 = v.frame.maxX() - kSliderKnob / 2;
    return x0 + (x1 - x0) * (std::isfinite(t) ? t : 0);
}

// The reverse of sliderKnobX, followed by snapping: a quarter of the way along a slider from 0 to
// 10 in steps of 1 gives 2.5, which snaps to 3. Positions beyond the track give its nearer end,
// and a frame no wider than the knob gives the lower value.
double sliderValueAt(const LaidOutView& v, double x) {
    const Node& n = *v.node;
    const double x0 = v.frame.minX() + kSliderKnob / 2, x1 = v.frame.maxX() - kSliderKnob / 2;
    const double t = x1 > x0 ? std::clamp((x - x0) / (x1 - x0), 0.0, 1.0) : 0;
    return snapSliderValue(n, n.lower + t * (n.upper - n.lower));
}

// The appearance changes named colours only; a custom one is used as stored. The opacity
// multiplies the alpha the colour already has: the dark secondary label at opacity 0.5 ends at
// 0.55 * 0.5 = 0.275.
platform::Color resolveHostedColor(const Color& c, bool dark) {
    const platform::Color base = c.name == NamedColor::custom ? c.rgba : named(c.name, dark);
    return base.withAlpha(base.alpha * c.opacity);
}

// Paints one node and, through recursion, what is below it. Cases that change the clip or the pen
// for their children restore the context before returning, so siblings do not affect each other.
void drawView(cairo_t* cr, const LaidOutView& v) {
    const Node& n = *v.node;
    const Rect f = v.frame;
    switch (n.kind) {
        case Kind::text: {
            const auto align =
                v.env.multilineAlignment == HAlign::leading  ? platform::TextAlignment::left
                : v.env.multilineAlignment == HAlign::center ? platform::TextAlignment::center
                                                             : platform::TextAlignment::right;
            drawParagraphText(cr, n.text, hostingSystemFont(v.env.font),
                              resolve(v.env.color, v.env.dark), align, v.env.lineSpacing,
                              v.env.lineLimit.value_or(0),
                              Rect(f.minX(), f.minY(), f.width(), f.height()), v.env.language);
            return;
        }
        case Kind::symbol:
            cairo_save(cr);
            drawSymbol(cr, n.text, f, resolve(v.env.color, v.env.dark));
            cairo_restore(cr);
            return;
        case Kind::image:
            drawImage(cr, n, f);
            return;
        case Kind::divider:
            cairo_rectangle(cr, f.minX(), f.minY(), f.width(), f.height());
            setSource(cr, v.env.dark ? platform::Color::sRGB(1, 1, 1, 0.1)
                                     : platform::Color::sRGB(0, 0, 0, 0.1));
            cairo_fill(cr);
            return;
        case Kind::shape:
            cairo_save(cr);
            // Drops any path left by earlier drawing, which would otherwise be filled and stroked
            // along with this shape.
            cairo_new_path(cr);
            shapePath(cr, n, f);
            if (n.fill) {
                setSource(cr, resolve(*n.fill, v.env.dark));
                // Keeps the path for the stroke. The fill goes first because the stroke straddles
                // the outline, and its inner half would be covered by a later fill.
                cairo_fill_preserve(cr);
            }
            if (n.stroke) {
                setSource(cr, resolve(*n.stroke, v.env.dark));
                cairo_set_line_width(cr, n.lineWidth);
                cairo_stroke_preserve(cr);
            }
            // The preserving calls leave the path in place and the restore does not remove it, so
            // it is cleared by hand.
            cairo_new_path(cr);
            cairo_restore(cr);
            return;
        case Kind::slider: {
            const double knob = kSliderKnob, y = f.midY();
            // The value is read from its getter at each drawing, so the knob follows the current
            // state; sliderKnobX holds a value outside the range at the track's end.
            const double kx = sliderKnobX(v, n.value.get ? n.value.get() : n.lower);
            appendRoundedRect(cr, Rect(f.minX(), y - 2, f.width(), 4), 2);
            setSource(cr, v.env.dark ? platform::Color::sRGB(1, 1, 1, 0.15)
                                     : platform::Color::sRGB(0, 0, 0, 0.12));
            cairo_fill(cr);
            // The accent part ends under the knob's centre, and the knob painted next hides that
            // end.
            appendRoundedRect(cr, Rect(f.minX(), y - 2, kx - f.minX(), 4), 2);
            setSource(cr, resolve(Color::accent(), v.env.dark));
            cairo_fill(cr);
            cairo_arc(cr, kx, y, knob / 2, 0, 2 * M_PI);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
            cairo_set_line_width(cr, 0.5);
            cairo_stroke(cr);
            return;
        }
        case Kind::background:
            // The second child is the background and has to be painted first, so that the first
            // child, the content, lies on top. Both must be present.
            drawView(cr, v.children[1]);
            drawView(cr, v.children[0]);
            return;
        case Kind::opacity: {
            // Fading the group as a whole keeps overlapping children from showing through one
            // another, as they would if each were faded alone.
            cairo_pattern_t* group = drawGroup(cr, v);
            cairo_set_source(cr, group);
            cairo_paint_with_alpha(cr, std::clamp(n.amount, 0.0, 1.0));
            cairo_pattern_destroy(group);
            return;
        }
        case Kind::grayscale: {
            cairo_pattern_t* group = drawGroup(cr, v);
            desaturate(group, std::clamp(n.amount, 0.0, 1.0));
            cairo_set_source(cr, group);
            cairo_paint(cr);
            cairo_pattern_destroy(group);
            return;
        }
        case Kind::clip:
            cairo_save(cr);
            appendRoundedRect(cr, f, n.radius);
            // Clipping uses up the path and can only narrow the area; the restore below is what
            // lifts it again.
            cairo_clip(cr);
            drawChildren(cr, v);
            cairo_restore(cr);
            return;
        case Kind::shadow: {
            cairo_pattern_t* group = drawGroup(cr, v);
            // The shade: the content's shape in the shadow colour, moved and blurred by the
            // radius at the pixels' scale.
            cairo_push_group(cr);
            cairo_translate(cr, n.offset.width, n.offset.height);
            setSource(cr, resolve(n.color.value_or(Color::named(NamedColor::black)), v.env.dark));
            // Uses the group's alpha as a stencil for the shadow colour, so half-transparent
            // content casts a fainter shade. The shift applies only inside this inner group.
            cairo_mask(cr, group);
            cairo_pattern_t* shade = cairo_pop_group(cr);
            double scale = 1, unused = 0;
            cairo_user_to_device_distance(cr, &scale, &unused);
            // The blur counts in device pixels while the radius is in the context's units, so it
            // is multiplied by the context's horizontal scale. A radius of 4 at scale 2 gives a
            // sigma of 4 / 2 * 2 = 4.
            if (n.radius > 0) blurPattern(shade, n.radius / 2 * std::abs(scale));
            cairo_set_source(cr, shade);
            cairo_paint(cr);
            cairo_pattern_destroy(shade);
            // The content goes on after its shade; in the other order the shade would darken it.
            cairo_set_source(cr, group);
            cairo_paint(cr);
            cairo_pattern_destroy(group);
            return;
        }
        case Kind::scroll:
            cairo_save(cr);
            cairo_rectangle(cr, f.minX(), f.minY(), f.width(), f.height());
            cairo_clip(cr);
            drawChildren(cr, v);
            // Drawn after the children, so the knob lies over the content, and still inside the
            // clip.
            drawScrollIndicator(cr, v);
            cairo_restore(cr);
            return;
        default:
            // Stacks, buttons and other kinds without a case above have no pixels of their own
            // here; what shows is their children.
            drawChildren(cr, v);
            return;
    }
}

namespace {

// ---------------------------------------------------------------------------------------------
// The dump

std::string colorName(const Color& c) {
    // Indexed by the enumerator's value, so the list has to keep the order and length of
    // NamedColor. The switch in named does not depend on that order.
    static const char* names[] = {
        "custom",           "primary", "secondary", "accent", "white", "black", "controlBackground",
        "windowBackground", "green",   "orange",    "red",    "blue"};
    std::string s = names[int(c.name)];
    if (c.name == NamedColor::custom) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "rgba(%.2f,%.2f,%.2f,%.2f)", c.rgba.red, c.rgba.green,
                      c.rgba.blue, c.rgba.alpha);
        s = buf;
    }
    if (c.opacity != 1) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "@%g", c.opacity);
        s += buf;
    }
    return s;
}

std::string number(double v) {
    char buf[32];
    // Rounds to a tenth, so tiny layout differences do not change the dump: 12.34 gives 12.3, and
    // 12.0 gives 12. Adding 0.0 turns a negative zero, as from -0.04, into a plain 0.
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10 + 0.0);
    return buf;
}

const char* weightName(platform::FontWeight w) {
    switch (w) {
        case platform::FontWeight::regular:
            return "regular";
        case platform::FontWeight::medium:
            return "medium";
        case platform::FontWeight::semibold:
            return "semibold";
        case platform::FontWeight::bold:
            return "bold";
    }
    return "regular";
}

}  // namespace

// Writes a node before its children, two spaces deeper per printed ancestor. A node whose line
// stays empty is skipped, and its children move up to its level.
void dumpView(std::ostringstream& out, const LaidOutView& v, int depth) {
    const Node& n = *v.node;
    std::string line;
    switch (n.kind) {
        case Kind::vstack:
        case Kind::hstack:
        case Kind::zstack:
            if (!v.children.empty())
                line = n.kind == Kind::vstack   ? "VStack"
                       : n.kind == Kind::hstack ? "HStack"
                                                : "ZStack";
            break;
        case Kind::text: {
            std::string font = number(v.env.font.size) + "/" + weightName(v.env.font.weight);
            // The caption styles are named in place of size and weight, so their lines do not
            // depend on the font numbers behind them.
            if (v.env.font.style == platform::ui::TextStyle::caption) font = "caption";
            if (v.env.font.style == platform::ui::TextStyle::caption2) font = "caption2";
            line = "Text \"" + n.text + "\" font=" + font + " color=" + colorName(v.env.color);
            break;
        }
        case Kind::symbol:
            line = "Symbol \"" + n.text + "\" color=" + colorName(v.env.color);
            break;
        case Kind::image:
            line = std::string(n.fileIcon ? "Icon \"" : "Image \"") + n.file->string() + "\"";
            break;
        case Kind::divider:
            line = "Divider";
            break;
        case Kind::shape:
            // A decorative shape prints no line of its own, though any children are still visited.
            if (!v.decoration) {
                line = n.shape == platform::ui::ShapeKind::capsule ? "Capsule" : "Shape";
                if (n.fill) line += " fill=" + colorName(*n.fill);
            }
            break;
        case Kind::slider:
            line = "Slider value=" + number(n.value.get ? n.value.get() : 0);
            break;
        case Kind::button:
            line = "Button";
            break;
        case Kind::menu:
            line = "Menu";
            break;
        case Kind::link:
            line = "Link \"" + n.text + "\"";
            break;
        case Kind::scroll:
            line = "ScrollView";
            // The same half-point threshold as in drawScrollIndicator, so size and offset are
            // listed exactly when the knob is drawn.
            if (v.contentHeight > v.frame.height() + 0.5)
                line += " content=" + number(v.contentHeight) + " offset=" + number(v.scrollOffset);
            break;
        case Kind::accessibility:
            if (n.text == "hidden") {
                out << std::string(std::size_t(depth) * 2, ' ') << "Hidden ("
                    << number(v.frame.minX()) << ", " << number(v.frame.minY()) << ", "
                    << number(v.frame.width()) << ", " << number(v.frame.height()) << ")\n";
                // Returns without visiting the children, so a hidden subtree shows as this single
                // line. Only the dump does this: drawView still paints such a node's children.
                return;
            }
            line = "Accessibility " + n.text + (n.label.empty() ? "" : " \"" + n.label + "\"");
            if (n.labelHidden) line += " label-hidden";
            if (!n.accessibilityValue.empty()) line += " value=" + n.accessibilityValue;
            break;
        default:
            break;
    }
    if (!line.empty()) {
        if (n.kind == Kind::text || n.kind == Kind::symbol || n.kind == Kind::shape) {
            // The opacity held in the environment, written as a percentage: 0.5 reads "alpha=50%".
            if (v.env.opacity != 1) line += " alpha=" + number(v.env.opacity * 100) + "%";
            if (v.env.grayscale) line += " gray";
        }
        if (!v.env.enabled && (n.kind == Kind::button || n.kind == Kind::slider))
            line += " disabled";
        out << std::string(std::size_t(depth) * 2, ' ') << line << " (" << number(v.frame.minX())
            << ", " << number(v.frame.minY()) << ", " << number(v.frame.width()) << ", "
            << number(v.frame.height()) << ")\n";
        // Only a printed line indents what follows. The depth is this call's own copy, so siblings
        // of the node are not affected.
        ++depth;
    }
    for (const auto& c : v.children)
        dumpView(out, c, depth);
}

}  // namespace lv::sim
