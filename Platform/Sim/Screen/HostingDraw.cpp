#include "Platform/Sim/Screen/HostingSteps.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

namespace {

// ---------------------------------------------------------------------------------------------
// Colours and drawing

platform::Color resolve(const Color& c) {
    platform::Color base;
    switch (c.name) {
        case NamedColor::custom:
            base = c.rgba;
            break;
        case NamedColor::primaryLabel:
            base = platform::Color::sRGB(0, 0, 0, 0.85);
            break;
        case NamedColor::secondaryLabel:
            base = platform::Color::sRGB(0, 0, 0, 0.5);
            break;
        case NamedColor::accent:
        case NamedColor::blue:
            base = platform::Color::sRGB(0, 0.478, 1);
            break;
        case NamedColor::white:
        case NamedColor::controlBackground:
            base = platform::Color::white();
            break;
        case NamedColor::black:
            base = platform::Color::black();
            break;
        case NamedColor::windowBackground:
            base = platform::Color::sRGB(0.925, 0.925, 0.925);
            break;
        case NamedColor::green:
            base = platform::Color::sRGB(0.204, 0.780, 0.349);
            break;
        case NamedColor::orange:
            base = platform::Color::sRGB(1, 0.584, 0);
            break;
        case NamedColor::red:
            base = platform::Color::sRGB(1, 0.231, 0.188);
            break;
    }
    return base.withAlpha(base.alpha * c.opacity);
}

void setSource(cairo_t* cr, const platform::Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void shapePath(cairo_t* cr, const Node& n, Rect r) {
    switch (n.shape) {
        case platform::ui::ShapeKind::rectangle:
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            break;
        case platform::ui::ShapeKind::roundedRectangle:
            appendRoundedRect(cr, r, n.radius);
            break;
        case platform::ui::ShapeKind::capsule:
            appendRoundedRect(cr, r, std::min(r.width(), r.height()) / 2);
            break;
        case platform::ui::ShapeKind::path:
            cairo_save(cr);
            cairo_translate(cr, r.minX(), r.minY());
            appendPath(cr, n.path);
            cairo_restore(cr);
            break;
    }
}

// System symbols as small sketches: their exact artwork is the system's.
void drawSymbol(cairo_t* cr, const std::string& name, Rect r, const platform::Color& c) {
    const double s = std::min(r.width(), r.height());
    const double x = r.midX(), y = r.midY();
    setSource(cr, c);
    cairo_set_line_width(cr, std::max(1.0, s / 9));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const auto check = [&](double k) {
        cairo_move_to(cr, x - 0.3 * s * k, y);
        cairo_line_to(cr, x - 0.08 * s * k, y + 0.22 * s * k);
        cairo_line_to(cr, x + 0.32 * s * k, y - 0.22 * s * k);
    };
    const bool filled = name.ends_with(".fill");
    if (name == "checkmark") {
        check(1);
        cairo_stroke(cr);
    } else if (name.starts_with("chevron.down")) {
        cairo_move_to(cr, x - 0.3 * s, y - 0.12 * s);
        cairo_line_to(cr, x, y + 0.16 * s);
        cairo_line_to(cr, x + 0.3 * s, y - 0.12 * s);
        cairo_stroke(cr);
    } else if (name.find("triangle") != std::string::npos) {
        cairo_move_to(cr, x, y - 0.42 * s);
        cairo_line_to(cr, x + 0.46 * s, y + 0.38 * s);
        cairo_line_to(cr, x - 0.46 * s, y + 0.38 * s);
        cairo_close_path(cr);
        filled ? cairo_fill(cr) : cairo_stroke(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, x, y - 0.14 * s);
        cairo_line_to(cr, x, y + 0.12 * s);
        cairo_move_to(cr, x, y + 0.26 * s);
        cairo_line_to(cr, x, y + 0.27 * s);
        cairo_stroke(cr);
    } else if (name.find("circle") != std::string::npos) {
        cairo_arc(cr, x, y, 0.42 * s, 0, 2 * M_PI);
        if (filled) {
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            if (name.starts_with("minus")) {
                cairo_move_to(cr, x - 0.2 * s, y);
                cairo_line_to(cr, x + 0.2 * s, y);
            } else {
                check(0.8);
            }
        }
        cairo_stroke(cr);
    } else {
        appendRoundedRect(cr, Rect(x - 0.38 * s, y - 0.38 * s, 0.76 * s, 0.76 * s), 0.15 * s);
        filled ? cairo_fill(cr) : cairo_stroke(cr);
    }
}

// The icon of a file: its own picture when it is a readable PNG, an application's icon from
// its bundle, otherwise the generic application icon.
void drawImage(cairo_t* cr, const Node& n, Rect r) {
    std::vector<std::filesystem::path> candidates{*n.file};
    if (n.fileIcon) candidates.push_back(*n.file / "Contents" / "Resources" / "AppIcon.png");
    for (const auto& file : candidates) {
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
            const int w = cairo_image_surface_get_width(png),
                      h = cairo_image_surface_get_height(png);
            cairo_save(cr);
            cairo_translate(cr, r.minX(), r.minY());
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

void drawChildren(cairo_t* cr, const LaidOutView& v) {
    for (const auto& c : v.children)
        drawView(cr, c);
}

// Draws into a group, hands it over as a pattern.
cairo_pattern_t* drawGroup(cairo_t* cr, const LaidOutView& v) {
    cairo_push_group(cr);
    drawChildren(cr, v);
    return cairo_pop_group(cr);
}

}  // namespace

void drawView(cairo_t* cr, const LaidOutView& v) {
    const Node& n = *v.node;
    const Rect f = v.frame;
    switch (n.kind) {
        case Kind::text: {
            const auto align =
                v.env.multilineAlignment == HAlign::leading  ? platform::TextAlignment::left
                : v.env.multilineAlignment == HAlign::center ? platform::TextAlignment::center
                                                             : platform::TextAlignment::right;
            drawParagraphText(cr, n.text, hostingSystemFont(v.env.font), resolve(v.env.color),
                              align, v.env.lineSpacing, v.env.lineLimit.value_or(0),
                              Rect(f.minX(), f.minY(), f.width(), f.height()));
            return;
        }
        case Kind::symbol:
            cairo_save(cr);
            drawSymbol(cr, n.text, f, resolve(v.env.color));
            cairo_restore(cr);
            return;
        case Kind::image:
            drawImage(cr, n, f);
            return;
        case Kind::divider:
            cairo_rectangle(cr, f.minX(), f.minY(), f.width(), f.height());
            cairo_set_source_rgba(cr, 0, 0, 0, 0.1);
            cairo_fill(cr);
            return;
        case Kind::shape:
            cairo_save(cr);
            cairo_new_path(cr);
            shapePath(cr, n, f);
            if (n.fill) {
                setSource(cr, resolve(*n.fill));
                cairo_fill_preserve(cr);
            }
            if (n.stroke) {
                setSource(cr, resolve(*n.stroke));
                cairo_set_line_width(cr, n.lineWidth);
                cairo_stroke_preserve(cr);
            }
            cairo_new_path(cr);
            cairo_restore(cr);
            return;
        case Kind::slider: {
            const double value = n.value.get ? n.value.get() : n.lower;
            const double t = n.upper > n.lower
                                 ? std::clamp((value - n.lower) / (n.upper - n.lower), 0.0, 1.0)
                                 : 0;
            const double knob = 16, y = f.midY();
            const double x0 = f.minX() + knob / 2, x1 = f.maxX() - knob / 2;
            const double kx = x0 + (x1 - x0) * t;
            appendRoundedRect(cr, Rect(f.minX(), y - 2, f.width(), 4), 2);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
            cairo_fill(cr);
            appendRoundedRect(cr, Rect(f.minX(), y - 2, kx - f.minX(), 4), 2);
            setSource(cr, resolve(Color::accent()));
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
            drawView(cr, v.children[1]);
            drawView(cr, v.children[0]);
            return;
        case Kind::opacity: {
            cairo_pattern_t* group = drawGroup(cr, v);
            cairo_set_source(cr, group);
            cairo_paint_with_alpha(cr, std::clamp(n.amount, 0.0, 1.0));
            cairo_pattern_destroy(group);
            return;
        }
        case Kind::grayscale: {
            cairo_pattern_t* group = drawGroup(cr, v);
            cairo_push_group(cr);
            cairo_set_source(cr, group);
            cairo_paint(cr);
            // Saturation taken from a grey, only where the content is.
            cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
            cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, std::clamp(n.amount, 0.0, 1.0));
            cairo_mask(cr, group);
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
            cairo_pattern_destroy(group);
            return;
        }
        case Kind::clip:
            cairo_save(cr);
            appendRoundedRect(cr, f, n.radius);
            cairo_clip(cr);
            drawChildren(cr, v);
            cairo_restore(cr);
            return;
        case Kind::shadow: {
            cairo_pattern_t* group = drawGroup(cr, v);
            cairo_save(cr);
            cairo_translate(cr, n.offset.width, n.offset.height);
            setSource(cr, resolve(n.color.value_or(Color::named(NamedColor::black))));
            cairo_mask(cr, group);
            cairo_restore(cr);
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
            cairo_restore(cr);
            return;
        default:
            drawChildren(cr, v);
            return;
    }
}

namespace {

// ---------------------------------------------------------------------------------------------
// The dump

std::string colorName(const Color& c) {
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
            break;
        case Kind::accessibility:
            if (n.text == "hidden") {
                out << std::string(std::size_t(depth) * 2, ' ') << "Hidden ("
                    << number(v.frame.minX()) << ", " << number(v.frame.minY()) << ", "
                    << number(v.frame.width()) << ", " << number(v.frame.height()) << ")\n";
                return;
            }
            line = "Accessibility " + n.text + (n.label.empty() ? "" : " \"" + n.label + "\"");
            break;
        default:
            break;
    }
    if (!line.empty()) {
        if (n.kind == Kind::text || n.kind == Kind::symbol || n.kind == Kind::shape) {
            if (v.env.opacity != 1) line += " alpha=" + number(v.env.opacity * 100) + "%";
            if (v.env.grayscale) line += " gray";
        }
        if (!v.env.enabled && (n.kind == Kind::button || n.kind == Kind::slider))
            line += " disabled";
        out << std::string(std::size_t(depth) * 2, ' ') << line << " (" << number(v.frame.minX())
            << ", " << number(v.frame.minY()) << ", " << number(v.frame.width()) << ", "
            << number(v.frame.height()) << ")\n";
        ++depth;
    }
    for (const auto& c : v.children)
        dumpView(out, c, depth);
}

}  // namespace lv::sim
