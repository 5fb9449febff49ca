#include "Platform/Sim/Screen/SimHosting.hpp"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <tuple>
#include <utility>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Text/LabelText.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"

namespace lv::sim {

using platform::ui::Alignment;
using platform::ui::Color;
using platform::ui::HAlign;
using platform::ui::NamedColor;
using platform::ui::Node;
using platform::ui::NodePtr;
using platform::ui::VAlign;
using Kind = Node::Kind;

namespace {

constexpr double inf = INFINITY;

// A size proposed to a view; none in an axis asks for the view's ideal size there.
struct Proposal {
    std::optional<double> width, height;
};

std::pair<double, double> key(const Proposal& p) {
    return {p.width.value_or(-1), p.height.value_or(-1)};
}

platform::Font systemFont(const platform::ui::Font& f) {
    return platform::Font{f.size, f.weight};
}

// Text measurements outlive a redraw: the same texts are measured at every one.
Size measureText(const std::string& text, const ViewEnvironment& env, std::optional<double> width) {
    using Key = std::tuple<std::string, double, int, double, double, int>;
    static std::mutex mutex;
    static std::map<Key, Size> cache;
    const int lines = env.lineLimit.value_or(0);
    const Key k{text, env.font.size, int(env.font.weight), width.value_or(-1), env.lineSpacing,
                lines};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(k); it != cache.end()) return it->second;
    }
    const Size s = measureParagraphText(text, systemFont(env.font), width, env.lineSpacing, lines);
    std::lock_guard lock(mutex);
    cache.emplace(k, s);
    return s;
}

bool isEmptyView(const LaidOutView& v) {
    return (v.node->kind == Kind::vstack || v.node->kind == Kind::hstack ||
            v.node->kind == Kind::zstack) &&
           v.children.empty();
}

double alignFraction(HAlign a) {
    return a == HAlign::leading ? 0 : a == HAlign::center ? 0.5 : 1;
}
double alignFraction(VAlign a) {
    return a == VAlign::top ? 0 : a == VAlign::center ? 0.5 : 1;
}
Point aligned(Point origin, Size outer, Size inner, Alignment a) {
    return {origin.x + (outer.width - inner.width) * alignFraction(a.horizontal),
            origin.y + (outer.height - inner.height) * alignFraction(a.vertical)};
}

std::optional<double> shrink(std::optional<double> v, double by) {
    if (!v) return v;
    return std::max(0.0, *v - by);
}

// ---------------------------------------------------------------------------------------------
// Step 1: build the tree of this redraw, with identities and inherited values.

void build(LaidOutView& out, const NodePtr& node, std::string path, ViewEnvironment env,
           StackAxis axis, bool decoration,
           const std::function<platform::ui::Interaction(const std::string&)>& interaction) {
    out.node = node.get();
    out.keep = node;
    out.parentAxis = axis;
    out.decoration = decoration;
    const Node& n = *node;
    switch (n.kind) {
        case Kind::environment:
            if (n.font) env.font = *n.font;
            if (n.color) env.color = *n.color;
            if (n.enabled) env.enabled = *n.enabled;
            if (n.lineSpacing) env.lineSpacing = *n.lineSpacing;
            if (n.multilineAlignment) env.multilineAlignment = *n.multilineAlignment;
            if (n.lineLimit) env.lineLimit = *n.lineLimit;
            break;
        case Kind::opacity:
            env.opacity *= n.amount;
            break;
        case Kind::grayscale:
            if (n.amount > 0) env.grayscale = true;
            break;
        case Kind::identity:
            path += "#" + n.text;
            break;
        default:
            break;
    }
    out.path = path;
    out.env = env;

    std::vector<NodePtr> children = n.children;
    if (n.kind == Kind::interactive || n.kind == Kind::button || n.kind == Kind::menu)
        if (n.builder) children = {n.builder(interaction(path)).node()};
    const StackAxis childAxis = n.kind == Kind::hstack   ? StackAxis::horizontal
                                : n.kind == Kind::vstack ? StackAxis::vertical
                                                         : StackAxis::none;
    out.children.resize(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const bool isDecoration = (n.kind == Kind::background || n.kind == Kind::overlay) && i == 1;
        build(out.children[i], children[i], path + "/" + std::to_string(i), env, childAxis,
              isDecoration, interaction);
    }
}

// ---------------------------------------------------------------------------------------------
// Step 2: sizes. Each view answers the size it takes for a proposal; stacks divide their main
// axis among their children, least flexible first.

Size sizeOf(LaidOutView& v, Proposal p);

struct Slot {
    LaidOutView* child;
    Proposal proposal;
    Size size;
};

std::vector<Slot> stackSlots(LaidOutView& v, Proposal p) {
    const bool horizontal = v.node->kind == Kind::hstack;
    std::vector<LaidOutView*> kids;
    for (auto& c : v.children)
        if (!isEmptyView(c)) kids.push_back(&c);
    const std::size_t n = kids.size();
    std::vector<Slot> slots(n);
    if (n == 0) return slots;
    const std::optional<double> main = horizontal ? p.width : p.height;
    const auto along = [&](std::optional<double> m) {
        return horizontal ? Proposal{m, p.height} : Proposal{p.width, m};
    };
    const auto mainOf = [&](Size s) { return horizontal ? s.width : s.height; };
    if (!main || std::isinf(*main)) {
        for (std::size_t i = 0; i < n; ++i)
            slots[i] = {kids[i], along(main), sizeOf(*kids[i], along(main))};
        return slots;
    }
    // Measure each child: the least it takes and how much it can grow. A child that grows
    // without end (a spacer, a stretched frame) is greedy: it takes what the others leave.
    std::vector<double> least(n), flexibility(n);
    std::vector<bool> greedy(n);
    for (std::size_t i = 0; i < n; ++i) {
        least[i] = mainOf(sizeOf(*kids[i], along(0)));
        const double most = mainOf(sizeOf(*kids[i], along(inf)));
        flexibility[i] = most - least[i];
        greedy[i] = std::isinf(most);
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
    // Resolve the flexible lengths: each child in turn gets an equal share of what is left
    // among the children of its kind, after the least the greedy ones still need.
    double remaining = *main - v.node->spacing * double(n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        double reserved = 0;
        std::size_t peers = 0;
        for (std::size_t j = k; j < n; ++j) {
            if (greedy[order[j]] != greedy[i]) {
                if (greedy[order[j]]) reserved += least[order[j]];
            } else {
                ++peers;
            }
        }
        const double share = std::max(0.0, remaining - reserved) / double(peers);
        const Proposal q = along(share);
        slots[i] = {kids[i], q, sizeOf(*kids[i], q)};
        remaining -= mainOf(slots[i].size);
    }
    return slots;
}

Proposal frameProposal(const Node& n, Proposal p) {
    if (n.width || n.height) return {n.width ? n.width : p.width, n.height ? n.height : p.height};
    const auto clampAxis = [](std::optional<double> v, std::optional<double> lo,
                              std::optional<double> hi) -> std::optional<double> {
        if (!v) return v;
        double x = *v;
        if (hi) x = std::min(x, *hi);
        if (lo) x = std::max(x, *lo);
        return x;
    };
    return {clampAxis(p.width, n.minWidth, n.maxWidth),
            clampAxis(p.height, n.minHeight, n.maxHeight)};
}

double flexibleAxis(std::optional<double> proposed, double child, std::optional<double> lo,
                    std::optional<double> hi) {
    if (!lo && !hi) return child;
    if (!proposed) {
        double x = child;
        if (hi) x = std::min(x, *hi);
        if (lo) x = std::max(x, *lo);
        return x;
    }
    const double low = lo.value_or(child);
    const double high = std::max(low, hi.value_or(child));
    return std::clamp(*proposed, low, high);
}

Size computeSize(LaidOutView& v, Proposal p) {
    const Node& n = *v.node;
    switch (n.kind) {
        case Kind::vstack:
        case Kind::hstack: {
            const bool horizontal = n.kind == Kind::hstack;
            const auto slots = stackSlots(v, p);
            double main = 0, cross = 0;
            for (const Slot& s : slots) {
                main += horizontal ? s.size.width : s.size.height;
                cross = std::max(cross, horizontal ? s.size.height : s.size.width);
            }
            if (!slots.empty()) main += n.spacing * double(slots.size() - 1);
            return horizontal ? Size{main, cross} : Size{cross, main};
        }
        case Kind::zstack: {
            Size s;
            for (auto& c : v.children) {
                const Size cs = sizeOf(c, p);
                s = {std::max(s.width, cs.width), std::max(s.height, cs.height)};
            }
            return s;
        }
        case Kind::text: {
            if (!p.width || std::isinf(*p.width)) return measureText(n.text, v.env, std::nullopt);
            if (v.env.lineLimit == 1) {
                const Size ideal = measureText(n.text, v.env, std::nullopt);
                return {std::min(ideal.width, *p.width), ideal.height};
            }
            return measureText(n.text, v.env, *p.width);
        }
        case Kind::symbol: {
            const double side = std::round(v.env.font.size * 1.2 * 10) / 10;
            return {side, side};
        }
        case Kind::image: {
            const double intrinsic = 32;
            if (!n.resizable) return {intrinsic, intrinsic};
            const auto axis = [&](std::optional<double> x) {
                return x && std::isfinite(*x) ? *x : intrinsic;
            };
            return {axis(p.width), axis(p.height)};
        }
        case Kind::spacer: {
            const double minimum = n.minLength.value_or(8);
            const auto grow = [&](std::optional<double> x) {
                return std::max(minimum, x.value_or(0));
            };
            if (v.parentAxis == StackAxis::horizontal) return {grow(p.width), 0};
            if (v.parentAxis == StackAxis::vertical) return {0, grow(p.height)};
            return {p.width.value_or(0), p.height.value_or(0)};
        }
        case Kind::divider:
            if (v.parentAxis == StackAxis::horizontal) return {1, p.height.value_or(0)};
            return {p.width.value_or(0), 1};
        case Kind::shape:
            return {p.width.value_or(10), p.height.value_or(10)};
        case Kind::slider:
            return {p.width.value_or(200), 20};
        case Kind::scroll: {
            const Size content = sizeOf(v.children[0], {p.width, std::nullopt});
            return {p.width.value_or(content.width), p.height.value_or(content.height)};
        }
        case Kind::padding: {
            const auto& in = n.insets;
            const Size cs = sizeOf(v.children[0], {shrink(p.width, in.leading + in.trailing),
                                                   shrink(p.height, in.top + in.bottom)});
            return {cs.width + in.leading + in.trailing, cs.height + in.top + in.bottom};
        }
        case Kind::frame: {
            const Size cs = sizeOf(v.children[0], frameProposal(n, p));
            if (n.width || n.height)
                return {n.width.value_or(cs.width), n.height.value_or(cs.height)};
            return {flexibleAxis(p.width, cs.width, n.minWidth, n.maxWidth),
                    flexibleAxis(p.height, cs.height, n.minHeight, n.maxHeight)};
        }
        case Kind::fixedSize:
            return sizeOf(v.children[0], {n.fixedHorizontal ? std::nullopt : p.width,
                                          n.fixedVertical ? std::nullopt : p.height});
        default:
            return v.children.empty() ? Size{} : sizeOf(v.children[0], p);
    }
}

Size sizeOf(LaidOutView& v, Proposal p) {
    const auto k = key(p);
    if (auto it = v.sizes.find(k); it != v.sizes.end()) return it->second;
    const Size s = computeSize(v, p);
    v.sizes.emplace(k, s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Step 3: placement, top-down, with the proposals the sizes were measured with.

void place(LaidOutView& v, Point origin, Proposal p) {
    const Size s = sizeOf(v, p);
    v.frame = Rect(origin, s);
    const Node& n = *v.node;
    switch (n.kind) {
        case Kind::vstack:
        case Kind::hstack: {
            const bool horizontal = n.kind == Kind::hstack;
            double cursor = horizontal ? origin.x : origin.y;
            for (const Slot& slot : stackSlots(v, p)) {
                Point at;
                if (horizontal)
                    at = {cursor, origin.y + (s.height - slot.size.height) *
                                                 alignFraction(n.alignment.vertical)};
                else
                    at = {origin.x +
                              (s.width - slot.size.width) * alignFraction(n.alignment.horizontal),
                          cursor};
                place(*slot.child, at, slot.proposal);
                cursor += (horizontal ? slot.size.width : slot.size.height) + n.spacing;
            }
            for (auto& c : v.children)
                if (isEmptyView(c)) c.frame = Rect(origin, Size{});
            return;
        }
        case Kind::zstack:
            for (auto& c : v.children)
                place(c, aligned(origin, s, sizeOf(c, p), n.alignment), p);
            return;
        case Kind::padding: {
            const auto& in = n.insets;
            place(
                v.children[0], {origin.x + in.leading, origin.y + in.top},
                {shrink(p.width, in.leading + in.trailing), shrink(p.height, in.top + in.bottom)});
            return;
        }
        case Kind::frame: {
            const Proposal q = frameProposal(n, p);
            place(v.children[0], aligned(origin, s, sizeOf(v.children[0], q), n.alignment), q);
            return;
        }
        case Kind::background:
        case Kind::overlay: {
            place(v.children[0], origin, p);
            const Proposal q{s.width, s.height};
            place(v.children[1], aligned(origin, s, sizeOf(v.children[1], q), n.alignment), q);
            return;
        }
        case Kind::scroll:
            place(v.children[0], origin, {s.width, std::nullopt});
            return;
        case Kind::fixedSize:
            place(v.children[0], origin,
                  {n.fixedHorizontal ? std::nullopt : p.width,
                   n.fixedVertical ? std::nullopt : p.height});
            return;
        case Kind::offset:
            place(v.children[0], {origin.x + n.offset.width, origin.y + n.offset.height}, p);
            return;
        default:
            for (auto& c : v.children)
                place(c, origin, p);
            return;
    }
}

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

void drawView(cairo_t* cr, const LaidOutView& v);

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

void drawView(cairo_t* cr, const LaidOutView& v) {
    const Node& n = *v.node;
    const Rect f = v.frame;
    switch (n.kind) {
        case Kind::text: {
            const auto align =
                v.env.multilineAlignment == HAlign::leading  ? platform::TextAlignment::left
                : v.env.multilineAlignment == HAlign::center ? platform::TextAlignment::center
                                                             : platform::TextAlignment::right;
            drawParagraphText(cr, n.text, systemFont(v.env.font), resolve(v.env.color), align,
                              v.env.lineSpacing, v.env.lineLimit.value_or(0),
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

template <class F>
void walk(const LaidOutView& v, F&& f) {
    f(v);
    for (const auto& c : v.children)
        walk(c, f);
}

bool takesClicks(const LaidOutView& v) {
    switch (v.node->kind) {
        case Kind::button:
        case Kind::link:
        case Kind::menu:
        case Kind::tap:
        case Kind::slider:
            return v.env.enabled;
        default:
            return false;
    }
}

const LaidOutView* hit(const LaidOutView& v, Point p) {
    for (auto it = v.children.rbegin(); it != v.children.rend(); ++it)
        if (const LaidOutView* h = hit(*it, p)) return h;
    if (takesClicks(v) && v.frame.contains(p)) return &v;
    return nullptr;
}

std::string joinedTexts(const LaidOutView& v) {
    std::string s;
    walk(v, [&](const LaidOutView& x) {
        if (x.node->kind == Kind::text) s += (s.empty() ? "" : " ") + x.node->text;
    });
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The host

SimHosting::SimHosting(std::function<platform::ui::View()> body, Size size)
    : body_(std::move(body)), size_(size), alive_(std::make_shared<bool>(true)) {
    std::weak_ptr<bool> alive = alive_;
    auto queued = std::make_shared<std::atomic<bool>>(false);
    // A write by any writer redraws at once: the notification may come from any thread, the
    // redraw runs on the main queue.
    defaultsToken_ = platform::defaults().addChangeObserver([this, alive, queued] {
        if (queued->exchange(true)) return;
        platform::dispatch().mainQueue().async([this, alive, queued] {
            queued->store(false);
            if (!alive.lock()) return;
            ++redraws_;
            update();
        });
    });
    activationToken_ = platform::workspace().addActivationObserver(
        [this, alive](const std::optional<platform::RunningApplication>& app) {
            if (!alive.lock() || !app) return;
            if (app->processIdentifier == platform::workspace().currentProcessIdentifier())
                post(platform::ui::didBecomeActiveNotification);
        });
}

SimHosting::~SimHosting() {
    alive_.reset();
    tearDown();
}

void SimHosting::setSize(Size size) {
    size_ = size;
}

platform::ui::Interaction SimHosting::interactionAt(const std::string& path) const {
    return {hovered_.count(path) > 0, pressed_ == path};
}

void SimHosting::runHooks(const LaidOutView& old, const LaidOutView& now) {
    std::map<std::string, const Node*> before, after;
    walk(old, [&](const LaidOutView& v) {
        if (v.node && (v.node->kind == Kind::appear || v.node->kind == Kind::change))
            before[v.path] = v.node;
    });
    walk(now, [&](const LaidOutView& v) {
        if (v.node && (v.node->kind == Kind::appear || v.node->kind == Kind::change))
            after[v.path] = v.node;
    });
    std::vector<std::function<void()>> calls;
    for (const auto& [path, node] : before)
        if (!after.count(path) && node->kind == Kind::appear && node->secondAction)
            calls.push_back(node->secondAction);
    for (const auto& [path, node] : after) {
        auto it = before.find(path);
        if (it == before.end()) {
            if (node->kind == Kind::appear && node->action) calls.push_back(node->action);
        } else if (node->kind == Kind::change && it->second->kind == Kind::change &&
                   it->second->changeValue != node->changeValue && node->onChange) {
            const double value = node->changeValue;
            calls.push_back([handler = node->onChange, value] { handler(value); });
        }
    }
    for (auto& call : calls)
        call();
    hooksRan_ = !calls.empty();
}

const LaidOutView& SimHosting::update() {
    if (updating_ && tree_) return *tree_;
    updating_ = true;
    for (int round = 0; round < 4; ++round) {
        auto fresh = std::make_unique<LaidOutView>();
        ViewEnvironment env;
        build(*fresh, body_().node(), "", env, StackAxis::none, false,
              [this](const std::string& path) { return interactionAt(path); });
        if (auto view = view_.lock()) size_ = view->bounds().size;
        place(*fresh, {0, 0}, {size_.width, size_.height});
        auto old = std::move(tree_);
        tree_ = std::move(fresh);
        if (tornDown_) break;
        LaidOutView nothing;
        runHooks(old ? *old : nothing, *tree_);
        // Hooks change state: draw what they made.
        if (!hooksRan_) break;
    }
    updating_ = false;
    return *tree_;
}

void SimHosting::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    // Done while the platform still stands: a closed window may outlive the session.
    platform::defaults().removeChangeObserver(defaultsToken_);
    platform::workspace().removeActivationObserver(activationToken_);
    if (!tree_) return;
    LaidOutView nothing;
    runHooks(*tree_, nothing);
}

std::string SimHosting::dump() {
    std::ostringstream out;
    dumpView(out, update(), 0);
    return out.str();
}

std::vector<std::string> SimHosting::texts() {
    std::vector<std::string> out;
    walk(update(), [&](const LaidOutView& v) {
        if (v.node->kind == Kind::text) out.push_back(v.node->text);
    });
    return out;
}

std::optional<LaidOutView> SimHosting::findText(const std::string& text) {
    std::optional<LaidOutView> found;
    walk(update(), [&](const LaidOutView& v) {
        if (!found && (v.node->kind == Kind::text || v.node->kind == Kind::symbol) &&
            v.node->text == text) {
            found = v;
            found->children.clear();
        }
    });
    return found;
}

std::vector<LaidOutView> SimHosting::findAll(Node::Kind kind) {
    std::vector<LaidOutView> out;
    walk(update(), [&](const LaidOutView& v) {
        if (v.node->kind == kind) out.push_back(v);
    });
    return out;
}

std::optional<Rect> SimHosting::frameOfText(const std::string& text) {
    if (auto v = findText(text)) return v->frame;
    return std::nullopt;
}

const LaidOutView* SimHosting::hitTarget(Point point) const {
    return tree_ ? hit(*tree_, point) : nullptr;
}

bool SimHosting::click(const std::string& text) {
    const auto f = frameOfText(text);
    return f && clickAt({f->midX(), f->midY()});
}

bool SimHosting::clickAt(Point point) {
    return pressAt(point) && releaseAt(point);
}

bool SimHosting::pressAt(Point point) {
    update();
    const LaidOutView* target = hitTarget(point);
    if (!target) return false;
    if (target->node->kind == Kind::button) {
        pressed_ = target->path;
        update();
    }
    return true;
}

bool SimHosting::releaseAt(Point point) {
    update();
    const LaidOutView* target = hitTarget(point);
    const std::optional<std::string> pressed = std::exchange(pressed_, std::nullopt);
    if (!target || (pressed && target->path != *pressed)) {
        update();
        return false;
    }
    std::function<void()> action;
    if (target->node->kind == Kind::button || target->node->kind == Kind::tap)
        action = target->node->action;
    else if (target->node->kind == Kind::link) {
        const std::string url = target->node->text;
        action = [url] { platform::workspace().openURL(url); };
    }
    if (action) action();
    update();
    return true;
}

void SimHosting::hoverAt(std::optional<Point> point) {
    update();
    std::set<std::string> now;
    if (point)
        walk(*tree_, [&](const LaidOutView& v) {
            const Kind k = v.node->kind;
            if ((k == Kind::interactive || k == Kind::button || k == Kind::menu) &&
                v.frame.contains(*point))
                now.insert(v.path);
        });
    if (now == hovered_) return;
    hovered_ = std::move(now);
    update();
}

bool SimHosting::hover(const std::string& text) {
    const auto f = frameOfText(text);
    if (!f) return false;
    hoverAt(Point{f->midX(), f->midY()});
    return true;
}

namespace {

const LaidOutView* menuWithLabel(const LaidOutView& root, const std::string& label) {
    const LaidOutView* found = nullptr;
    walk(root, [&](const LaidOutView& v) {
        if (!found && v.node->kind == Kind::menu && joinedTexts(v).find(label) != std::string::npos)
            found = &v;
    });
    return found;
}

}  // namespace

std::vector<std::string> SimHosting::menuEntries(const std::string& label) {
    std::vector<std::string> out;
    if (const LaidOutView* m = menuWithLabel(update(), label))
        for (const auto& e : m->node->entries)
            out.push_back((e.checked ? "✓ " : "") + e.title);
    return out;
}

bool SimHosting::chooseMenuItem(const std::string& label, const std::string& entry) {
    const LaidOutView* m = menuWithLabel(update(), label);
    if (!m || !m->env.enabled) return false;
    for (const auto& e : m->node->entries)
        if (e.title == entry) {
            const auto action = e.action;
            if (action) action();
            update();
            return true;
        }
    return false;
}

bool SimHosting::dragSlider(double value) {
    const LaidOutView* s = nullptr;
    walk(update(), [&](const LaidOutView& v) {
        if (!s && v.node->kind == Kind::slider) s = &v;
    });
    if (!s || !s->env.enabled || !s->node->value.get) return false;
    const NodePtr keep = s->keep;
    const Node& n = *keep;
    const auto snap = [&](double x) {
        x = std::clamp(x, n.lower, n.upper);
        if (n.step > 0)
            x = std::clamp(n.lower + std::round((x - n.lower) / n.step) * n.step, n.lower, n.upper);
        return x;
    };
    const double target = snap(value);
    double current = snap(n.value.get());
    // Each stop the knob passes is reported, as a drag reports it.
    const double step = n.step > 0 ? n.step : std::abs(target - current);
    while (std::abs(current - target) > 1e-9) {
        current = target > current ? std::min(target, snap(current + step))
                                   : std::max(target, snap(current - step));
        n.value.set(current);
        update();
    }
    return true;
}

void SimHosting::post(const std::string& notification) {
    std::vector<std::function<void()>> actions;
    walk(update(), [&](const LaidOutView& v) {
        if (v.node->kind == Kind::receive && v.node->text == notification && v.node->action)
            actions.push_back(v.node->action);
    });
    for (auto& a : actions)
        a();
    update();
}

void SimHosting::draw(cairo_t* cr, Size size) {
    if (size.width != size_.width || size.height != size_.height) size_ = size;
    drawView(cr, update());
}

SimHosting* simHosting(const platform::View* view) {
    if (!view) return nullptr;
    const auto layer = view->layer();
    const SimLayerBase* base = simLayer(layer.get());
    return base ? base->hosting.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The window system's side

std::shared_ptr<platform::View> SimWindows::makeHostingView(
    Rect frame, std::function<platform::ui::View()> body) {
    auto view = makeView(frame);
    SimLayerBase* layer = simLayer(view->layer().get());
    layer->hosting = std::make_shared<SimHosting>(std::move(body), frame.size);
    layer->hosting->setView(view);
    return view;
}

platform::OpenPanelResult SimWindows::runOpenPanel(const platform::OpenPanelOptions& options) {
    return openPanelHandler ? openPanelHandler(options) : platform::OpenPanelResult{};
}

bool SimWindows::canLoadImage(const std::filesystem::path& file) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return ok;
}

}  // namespace lv::sim
