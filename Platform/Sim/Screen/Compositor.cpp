/*
 * Paints the simulated desktop with Cairo and hands it out as straight RGBA images, which can also
 * be cropped and kept as PNG. A picture builds up back to front: screens, applications' windows,
 * menu bars, the program's windows, then open status menus. The order matters, since a window's
 * backdrop blurs whatever is already painted. For each program window a Painter walks the layer
 * tree recursively, using offscreen groups for opacity, blur, masks and shadows. Desktop geometry
 * runs down from the top left, but layers have y up, so drawing flips at each window and back
 * again for text, hosted views and the title bar.
 */
#include "Platform/Sim/Screen/Compositor.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Sim/Screen/SimLayers.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

using platform::Color;

// ---------------------------------------------------------------------------------------------
// Images

ScreenImage::Pixel ScreenImage::pixel(int x, int y) const {
    // Outside the image the answer is a default Pixel, so callers may probe past the edges without
    // checking first.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // The factors widen to size_t before multiplying, so the index of a large image cannot
    // overflow int. Rows are packed, four bytes to a pixel, with no padding between them.
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Takes a point in the same top-left desktop space as `area`. Rounding goes down rather than
// towards zero, so a point just outside stays outside: with the area starting at x 100 and scale
// 2, x 99.8 gives -0.4, which becomes column -1 and not column 0.
ScreenImage::Pixel ScreenImage::at(Point global) const {
    return pixel(int(std::floor((global.x - area.minX()) * scale)),
                 int(std::floor((global.y - area.minY()) * scale)));
}

namespace {

// These three deleters let unique_ptr hold Cairo's reference-counted objects. Each drops one
// reference, so an object that a context still uses as its source lives on until that context lets
// go.
struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternRelease {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternRelease>;

// Cairo keeps premultiplied native-endian ARGB; images hand out straight RGBA.
ScreenImage toImage(cairo_surface_t* surface, Rect area, double scale) {
    // Cairo may hold back drawing, so it has to be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    ScreenImage image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.scale = scale;
    image.area = area;
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    // Cairo may pad its rows, so the source steps by stride while the output is packed tightly.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = row[x];
            const int a = int(p >> 24);
            // Undoes the premultiplication, rounding to nearest: alpha 128 with a stored 64 gives
            // (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids dividing by zero. The cap at
            // 255 catches a stored channel that is larger than its alpha.
            const auto straight = [a](std::uint32_t c) {
                if (a == 255) return int(c);
                return a == 0 ? 0 : std::min(255, int((c * 255 + std::uint32_t(a) / 2) / a));
            };
            std::uint8_t* out = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            out[0] = std::uint8_t(straight((p >> 16) & 0xff));
            out[1] = std::uint8_t(straight((p >> 8) & 0xff));
            out[2] = std::uint8_t(straight(p & 0xff));
            out[3] = std::uint8_t(a);
        }
    }
    return image;
}

}  // namespace

// The reverse of toImage: straight RGBA is premultiplied into a Cairo surface, which then encodes
// the file. The result is false when Cairo reports that writing failed.
bool ScreenImage::writePng(const std::filesystem::path& file) const {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const int stride = cairo_image_surface_get_stride(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* in = &rgba[(std::size_t(y) * width + x) * 4];
            const std::uint32_t a = in[3];
            // Adding 127 rounds to nearest. A channel of 128 at alpha 128 becomes (16384 + 127) /
            // 255 = 64, which toImage turns back into 128. At low alpha several straight values
            // share one premultiplied value, so a round trip can lose colour detail there.
            const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
        }
    }
    // The pixels were written behind Cairo's back, so it must be told before it reads them.
    cairo_surface_mark_dirty(surface.get());
    return cairo_surface_write_to_png(surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::optional<ScreenImage> ScreenImage::readPng(const std::filesystem::path& file, Rect area,
                                                double scale) {
    SurfacePtr surface(cairo_image_surface_create_from_png(file.c_str()));
    // Cairo returns a surface in an error state, not null, for a file it can't open or decode, so
    // the status is what tells failure. `area` and `scale` come from the caller and are not
    // checked against the picture's size.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32) {
        // An opaque PNG reads as RGB24: draw it onto ARGB32 so every pixel reads the same way.
        const int w = cairo_image_surface_get_width(surface.get());
        const int h = cairo_image_surface_get_height(surface.get());
        SurfacePtr argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        ContextPtr cr(cairo_create(argb.get()));
        cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
        cairo_paint(cr.get());
        // The assignment releases the decoded surface and keeps the ARGB32 one, so the conversion
        // below sees the same layout on both routes.
        surface = std::move(argb);
    }
    return toImage(surface.get(), area, scale);
}

// Rounds the wanted rectangle outwards to whole pixels, so a partly covered pixel is kept, and
// cuts it to the image. The far edges are clamped to no less than the near ones, so a rectangle
// wholly outside gives a size of zero and never a negative one.
ScreenImage ScreenImage::cropped(Rect global) const {
    const int x0 = std::clamp(int(std::floor((global.minX() - area.minX()) * scale)), 0, width);
    const int y0 = std::clamp(int(std::floor((global.minY() - area.minY()) * scale)), 0, height);
    const int x1 = std::clamp(int(std::ceil((global.maxX() - area.minX()) * scale)), x0, width);
    const int y1 = std::clamp(int(std::ceil((global.maxY() - area.minY()) * scale)), y0, height);
    ScreenImage out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.scale = scale;
    // The area is worked out again from the pixel edges, not copied from the request, so at()
    // still finds the right pixel. With an image starting at 0 and scale 2, a request from 10.3 to
    // 20.3 takes columns 20 to 41 and covers 10 to 20.5.
    out.area = Rect(area.minX() + x0 / scale, area.minY() + y0 / scale, out.width / scale,
                    out.height / scale);
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    for (int y = 0; y < out.height; ++y)
        std::copy_n(&rgba[(std::size_t(y0 + y) * width + x0) * 4], std::size_t(out.width) * 4,
                    &out.rgba[std::size_t(y) * out.width * 4]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Drawing helpers

// A rounded rectangle; like Core Animation, a radius beyond half a side becomes half that side.
void appendRoundedRect(cairo_t* cr, Rect r, double radius) {
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    // Without a radius the corners need no arcs. This also covers a rectangle with no width or
    // height, whose radius has just been clamped to 0.
    if (radius <= 0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Starting a new subpath keeps Cairo from drawing a line from an earlier current point to the
    // first arc. Between the arcs that same joining line is wanted: it forms the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Adds to the current path without clearing it, so callers that want this path alone call
// cairo_new_path first.
void appendPath(cairo_t* cr, const platform::Path& path) {
    using Kind = platform::Path::Element::Kind;
    for (const auto& e : path.elements()) {
        switch (e.kind) {
            case Kind::move:
                cairo_move_to(cr, e.point.x, e.point.y);
                break;
            case Kind::line:
                cairo_line_to(cr, e.point.x, e.point.y);
                break;
            case Kind::curve:
                cairo_curve_to(cr, e.control1.x, e.control1.y, e.control2.x, e.control2.y,
                               e.point.x, e.point.y);
                break;
            case Kind::arc:
                // Drawing happens with y up, so Cairo's increasing angles run anticlockwise.
                if (e.clockwise)
                    cairo_arc_negative(cr, e.point.x, e.point.y, e.radius, e.startAngle,
                                       e.endAngle);
                else
                    cairo_arc(cr, e.point.x, e.point.y, e.radius, e.startAngle, e.endAngle);
                break;
            case Kind::close:
                cairo_close_path(cr);
                break;
        }
    }
}

namespace {

void setSource(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// Replaces the current path with the part between two fractions of its length.
void trimPath(cairo_t* cr, double from, double to) {
    // Flattening turns curves into short straight pieces, whose lengths can simply be added up.
    // The copy belongs to this function and has to be destroyed, which happens as soon as its
    // points are in `subpaths`.
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    std::vector<std::vector<Point>> subpaths;
    Point start{};
    // Each element is a header followed by its points, and header.length counts them all, so
    // stepping by it lands on the next header.
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t& d = flat->data[i];
        switch (d.header.type) {
            case CAIRO_PATH_MOVE_TO:
                start = {flat->data[i + 1].point.x, flat->data[i + 1].point.y};
                subpaths.push_back({start});
                break;
            case CAIRO_PATH_LINE_TO:
                if (subpaths.empty()) subpaths.push_back({start});
                subpaths.back().push_back({flat->data[i + 1].point.x, flat->data[i + 1].point.y});
                break;
            case CAIRO_PATH_CLOSE_PATH:
                // Closing draws an edge back to the first point. Adding that point again makes the
                // edge count towards the length and lets it be trimmed like the others.
                if (!subpaths.empty()) subpaths.back().push_back(subpaths.back().front());
                break;
            case CAIRO_PATH_CURVE_TO:
                break;
        }
    }
    cairo_path_destroy(flat);
    double total = 0;
    for (const auto& sp : subpaths)
        for (std::size_t k = 1; k < sp.size(); ++k)
            total += std::hypot(sp[k].x - sp[k - 1].x, sp[k].y - sp[k - 1].y);
    // The fractions apply to the length of all subpaths together, not to each one. Two lines of
    // length 10 trimmed from 0.25 to 0.75 give 5 to 15: the second half of the first line and the
    // first half of the second.
    const double a = std::clamp(from, 0.0, 1.0) * total, b = std::clamp(to, 0.0, 1.0) * total;
    // The path was cleared above, so an empty range leaves nothing to stroke.
    if (b <= a) return;
    double walked = 0;
    for (const auto& sp : subpaths) {
        bool drawing = false;
        for (std::size_t k = 1; k < sp.size(); ++k) {
            const Point p = sp[k - 1], q = sp[k];
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            // The overlap of the wanted stretch with this segment, both measured along the whole
            // path. It is empty when s1 does not pass s0.
            const double s0 = std::max(a, walked), s1 = std::min(b, walked + len);
            if (len > 0 && s1 > s0) {
                const auto lerp = [&](double s) {
                    const double t = (s - walked) / len;
                    return Point{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
                };
                const Point u = lerp(s0), v = lerp(s1);
                if (!drawing) cairo_move_to(cr, u.x, u.y);
                cairo_line_to(cr, v.x, v.y);
                // Only a segment kept up to its end lets the next one carry on from it. Carrying
                // on gives a line join at the corner, where a fresh move would end one line and
                // start another, each with its own cap.
                drawing = s1 >= walked + len;
            } else {
                drawing = false;
            }
            walked += len;
        }
    }
}

// Three box blurs approximate a Gaussian of standard deviation sigma (pixels), on premultiplied
// ARGB, with transparent pixels beyond the edges.
void blurSurface(cairo_surface_t* surface, double sigma) {
    // Sigma is in pixels here, so callers multiply their points by the scale. Below half a pixel
    // the surface stays as it is.
    if (sigma < 0.5) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // Counted in pixels from here on, since `data` is a pointer to whole 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    if (!data || w == 0 || h == 0) return;
    // Box sizes for three passes (the usual "boxes for Gauss").
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const int m = int(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) /
                                  (-4.0 * lower - 4)));
    // Only the part with ink, plus what the three boxes spread, can change: blur that region.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = data + std::size_t(y) * std::size_t(stride);
        int first = 0;
        while (first < w && row[first] == 0)
            ++first;
        if (first == w) continue;
        int last = w - 1;
        // Needs no bounds check: the row is known to have ink, so the walk stops at `first` at the
        // latest.
        while (row[last] == 0)
            --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    // A wholly transparent surface has nothing to spread.
    if (x1 < 0) return;
    // Three passes of the larger box reach three times its radius, and one more pixel is added for
    // room. With an upper box of 5 that is 3 * 4 / 2 + 1 = 7 pixels on each side.
    const int reach = 3 * (upper - 1) / 2 + 1;
    x0 = std::max(0, x0 - reach);
    y0 = std::max(0, y0 - reach);
    x1 = std::min(w - 1, x1 + reach);
    y1 = std::min(h - 1, y1 + reach);
    // From here `data` points at the region's top-left pixel, so the loops below count from 0 but
    // still step by the full surface's stride.
    data += std::size_t(y0) * std::size_t(stride) + std::size_t(x0);
    const int regionW = x1 - x0 + 1;
    const int regionH = y1 - y0 + 1;
    std::vector<std::uint32_t> line(std::size_t(std::max(regionW, regionH)));
    std::vector<std::uint32_t> out(line.size());
    // Blurs the first n pixels of `line` in place with one box. The sum slides along, so the cost
    // per pixel does not grow with the radius. The four channels share the same steps, which keeps
    // colour from exceeding alpha, as premultiplied pixels require.
    const auto pass = [&](int n, int radius) {
        // Sliding sums over [i - radius, i + radius].
        int sum[4] = {0, 0, 0, 0};
        const int size = 2 * radius + 1;
        const auto add = [&](int j, int sign) {
            // Pixels beyond the ends add nothing, yet the sum is still divided by the full box, so
            // they count as transparent. A lone 255 at the edge under a box of 3 becomes (255 + 1)
            // / 3 = 85.
            if (j < 0 || j >= n) return;
            const std::uint32_t p = line[std::size_t(j)];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * int((p >> (8 * c)) & 0xff);
        };
        for (int j = -radius; j <= radius; ++j)
            add(j, 1);
        for (int i = 0; i < n; ++i) {
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= std::uint32_t((sum[c] + size / 2) / size) << (8 * c);
            // Results go to a second buffer because the sliding sum still has to subtract the
            // original values further on.
            out[std::size_t(i)] = p;
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
        std::copy(out.begin(), out.begin() + n, line.begin());
    };
    for (int boxIndex = 0; boxIndex < 3; ++boxIndex) {
        // The first m passes use the smaller box and the rest the larger. A size of 5 means a
        // radius of 2.
        const int radius = ((boxIndex < m ? lower : upper) - 1) / 2;
        for (int y = 0; y < regionH; ++y) {
            std::copy(data + y * stride, data + y * stride + regionW, line.begin());
            pass(regionW, radius);
            std::copy(line.begin(), line.begin() + regionW, data + y * stride);
        }
        // A square box blur splits into rows and then columns, so a column is copied into the same
        // line buffer, blurred and written back.
        for (int x = 0; x < regionW; ++x) {
            for (int y = 0; y < regionH; ++y)
                line[std::size_t(y)] = data[y * stride + x];
            pass(regionH, radius);
            for (int y = 0; y < regionH; ++y)
                data[y * stride + x] = line[std::size_t(y)];
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace

// Blurs the pixels behind a pattern in place. The surface is only borrowed from the pattern, so it
// is not destroyed here. A pattern with no image surface behind it is left as it is.
void blurPattern(cairo_pattern_t* pattern, double sigma) {
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(pattern, &surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
        blurSurface(surface, sigma);
}

namespace {

// An empty answer means no blur filter at all, which drawLayer treats differently from a radius of
// 0. A filter without its radius counts as 10, and the first matching filter in the list decides.
std::optional<double> blurRadius(const SimLayerBase& layer) {
    for (const auto& f : layer.filterList)
        if (f.name == "CIGaussianBlur") {
            auto it = f.inputs.find("inputRadius");
            return it == f.inputs.end() ? 10.0 : it->second;
        }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The layer tree

struct Painter {
    cairo_t* cr;
    double scale;  // pixels per point
    // One moment for the whole picture, so animated values in different layers are taken at the
    // same time.
    double time;

    void drawLayer(const SimLayerBase& layer) const;
    void drawContent(const SimLayerBase& layer, Rect bounds) const;
    void drawGradient(const SimGradientLayer& layer, Rect bounds) const;
    void drawShape(const SimShapeLayer& layer) const;
};

void Painter::drawGradient(const SimGradientLayer& g, Rect b) const {
    if (g.colorList.empty()) return;
    // Start and end are fractions of the bounds, so 0 and 1 are opposite edges whatever the
    // layer's size.
    const Point s{b.minX() + g.start.x * b.width(), b.minY() + g.start.y * b.height()};
    const Point e{b.minX() + g.end.x * b.width(), b.minY() + g.end.y * b.height()};
    PatternPtr pattern(cairo_pattern_create_linear(s.x, s.y, e.x, e.y));
    const std::size_t n = g.colorList.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Colours without a location of their own are spread evenly: three of them land at 0, 0.5
        // and 1. A single colour is handled apart, since the spacing would divide by zero. A
        // location list that is too short covers the colours it reaches, and the others keep their
        // even places.
        double offset = n == 1 ? 0 : double(i) / double(n - 1);
        if (g.locationList && i < g.locationList->size()) offset = (*g.locationList)[i];
        const Color& c = g.colorList[i];
        cairo_pattern_add_color_stop_rgba(pattern.get(), offset, c.red, c.green, c.blue, c.alpha);
    }
    cairo_save(cr);
    // The gradient is painted through a clip, so the rounded corners cut it. Before the first stop
    // and after the last, Cairo continues the end colours out to the edges of the clip.
    appendRoundedRect(cr, b, g.corner);
    cairo_clip(cr);
    cairo_set_source(cr, pattern.get());
    cairo_paint(cr);
    cairo_restore(cr);
}

void Painter::drawShape(const SimShapeLayer& shape) const {
    if (!shape.pathValue || shape.pathValue->isEmpty()) return;
    cairo_save(cr);
    cairo_new_path(cr);
    appendPath(cr, *shape.pathValue);
    if (shape.fill && shape.fill->alpha > 0) {
        cairo_set_fill_rule(cr, shape.rule == platform::FillRule::evenOdd
                                    ? CAIRO_FILL_RULE_EVEN_ODD
                                    : CAIRO_FILL_RULE_WINDING);
        setSource(cr, *shape.fill);
        // The path is preserved because the stroke below uses it too.
        cairo_fill_preserve(cr);
    }
    const double from = shape.presentationValue("strokeStart", shape.strokeFrom, time);
    const double to = shape.presentationValue("strokeEnd", shape.strokeTo, time);
    if (shape.stroke && shape.stroke->alpha > 0 && shape.width > 0 && to > from) {
        // Trimming comes after the fill, so a partly drawn stroke still surrounds a complete fill.
        // It is skipped for the full range, which keeps true curves and closed corners.
        if (from > 0 || to < 1) trimPath(cr, from, to);
        cairo_set_line_width(cr, shape.width);
        switch (shape.cap) {
            case platform::LineCap::butt:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                break;
            case platform::LineCap::round:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                break;
            case platform::LineCap::square:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
                break;
        }
        if (!shape.dash.empty())
            cairo_set_dash(cr, shape.dash.data(), int(shape.dash.size()), shape.dashPhase);
        setSource(cr, *shape.stroke);
        cairo_stroke(cr);
    }
    // Cairo's save and restore do not cover the path. Without this, a shape that is filled but not
    // stroked would leave its outline to be added to whatever is drawn next.
    cairo_new_path(cr);
    cairo_restore(cr);
}

// Paints in a fixed order: background, gradient or shape, hosted view, label, children, border.
// The border comes last and so lies over the children.
void Painter::drawContent(const SimLayerBase& layer, Rect b) const {
    if (layer.background && layer.background->alpha > 0) {
        appendRoundedRect(cr, b, layer.corner);
        setSource(cr, *layer.background);
        cairo_fill(cr);
    }
    if (const auto* g = dynamic_cast<const SimGradientLayer*>(&layer)) drawGradient(*g, b);
    if (const auto* s = dynamic_cast<const SimShapeLayer*>(&layer)) drawShape(*s);
    if (layer.hosting) {
        // Declared views lay out downwards: flip back within the view's bounds.
        cairo_save(cr);
        cairo_translate(cr, b.minX(), b.maxY());
        cairo_scale(cr, 1, -1);
        layer.hosting->draw(cr, Size{b.width(), b.height()});
        cairo_restore(cr);
    }
    if (const SimTextField* label = layer.label; label && label->fontValue) {
        // Text lays out downwards: flip back within the label's bounds.
        cairo_save(cr);
        cairo_translate(cr, b.minX(), b.maxY());
        cairo_scale(cr, 1, -1);
        drawLabelText(cr, label->text, *label->fontValue, label->color, label->align,
                      label->lineBreak == platform::LineBreakMode::truncatingTail,
                      Rect(0, 0, b.width(), b.height()));
        cairo_restore(cr);
    }
    if (!layer.children.empty()) {
        cairo_save(cr);
        // The clip is set inside the save around the children, so it cuts them but neither the
        // background before them nor the border after them.
        if (layer.masks) {
            appendRoundedRect(cr, b, layer.corner);
            cairo_clip(cr);
        }
        std::vector<const SimLayerBase*> order;
        for (const auto& child : layer.children)
            if (const SimLayerBase* c = simLayer(child.get())) order.push_back(c);
        // The sort has to be stable: children with the same z keep their order in the list, so
        // later ones lie on top.
        std::stable_sort(order.begin(), order.end(),
                         [](const SimLayerBase* x, const SimLayerBase* y) { return x->z < y->z; });
        for (const SimLayerBase* c : order)
            drawLayer(*c);
        cairo_restore(cr);
    }
    if (layer.borderWidthValue > 0 && layer.borderColorValue && layer.borderColorValue->alpha > 0) {
        const double w = layer.borderWidthValue;
        // A stroke lies half on each side of its path, so the path moves in by half the width to
        // keep the border inside the bounds. With a width of 2 and a corner of 8, the path has
        // radius 7 and the border's outer edge radius 8.
        appendRoundedRect(cr, b.insetBy(w / 2, w / 2), std::max(0.0, layer.corner - w / 2));
        cairo_set_line_width(cr, w);
        setSource(cr, *layer.borderColorValue);
        cairo_stroke(cr);
    }
}

void Painter::drawLayer(const SimLayerBase& layer) const {
    if (layer.hidden) return;
    const double opacity =
        std::clamp(layer.presentationValue("opacity", layer.opacityValue, time), 0.0, 1.0);
    if (opacity <= 0) return;
    const Rect b = layer.boundsRect;
    const Point pos = layer.positionPoint;
    // The inner lookup is the fallback of the outer one, so "transform.rotation.z" goes first,
    // then "transform.rotation", then no turn.
    const double rotation = layer.presentationValue(
        "transform.rotation.z", layer.presentationValue("transform.rotation", 0, time), time);
    const double zoom = layer.presentationValue("transform.scale", 1, time);

    cairo_save(cr);
    cairo_translate(cr, pos.x, pos.y);
    if (rotation != 0) cairo_rotate(cr, rotation);
    if (zoom != 1) cairo_scale(cr, zoom, zoom);
    // Together these steps put the centre of the bounds at the layer's position, with turning and
    // zooming about that centre. Bounds of 40 by 20 from the origin at position (100, 50) start at
    // (80, 40). This last shift acts first on the points, so moving it before the rotation would
    // swing the layer around its corner.
    cairo_translate(cr, -b.width() / 2 - b.minX(), -b.height() / 2 - b.minY());

    const std::optional<double> blur = blurRadius(layer);
    const bool shadow = layer.shadowOpacityValue > 0 && layer.shadowColorValue;
    // These effects apply to the layer as one finished picture. Fading each piece by itself would
    // let the background show through the children. Other layers are painted directly, which saves
    // the offscreen surface.
    const bool group = opacity < 1 || layer.maskLayer || blur || shadow;
    if (!group) {
        drawContent(layer, b);
        cairo_restore(cr);
        return;
    }
    // Keep the offscreen work near the layer: its bounds, the paths it draws outside them, and
    // room for what blurs spread.
    const double spread = 3 * std::max(blur.value_or(0), shadow ? layer.shadowRadiusValue : 0) +
                          std::hypot(layer.shadowOffsetValue.width, layer.shadowOffsetValue.height);
    // Only a layer without children, label or hosted view has a known extent. The others may draw
    // beyond their bounds, so they are not clipped here.
    if (layer.children.empty() && !layer.label && !layer.hosting) {
        Rect extent = b;
        if (const auto* s = dynamic_cast<const SimShapeLayer*>(&layer); s && s->pathValue) {
            cairo_save(cr);
            cairo_new_path(cr);
            appendPath(cr, *s->pathValue);
            double x0, y0, x1, y1;
            cairo_path_extents(cr, &x0, &y0, &x1, &y1);
            cairo_new_path(cr);
            cairo_restore(cr);
            // The path's extents leave out the stroke, so they grow by a full line width on each
            // side, more than the half width that the stroke itself takes.
            extent = extent.unionWith(Rect(x0, y0, x1 - x0, y1 - y0).insetBy(-s->width, -s->width));
        }
        extent = extent.insetBy(-spread - 2, -spread - 2);
        cairo_rectangle(cr, extent.minX(), extent.minY(), extent.width(), extent.height());
        // Cairo sizes a group's surface by the current clip, so this is what makes the offscreen
        // surfaces small. The clip lasts until the final restore and so bounds the shadow too,
        // which is why the extent includes its spread.
        cairo_clip(cr);
    }

    cairo_push_group(cr);
    drawContent(layer, b);
    PatternPtr content(cairo_pop_group(cr));
    // The blur comes before the mask, so the mask's edges stay sharp.
    if (blur) blurPattern(content.get(), *blur * scale);

    if (layer.maskLayer) {
        if (const SimLayerBase* m = simLayer(layer.maskLayer.get())) {
            cairo_push_group(cr);
            // The mask layer is drawn like a child, in this layer's coordinates, and its alpha
            // decides what stays. A hidden mask layer draws nothing, which removes the whole
            // content.
            drawLayer(*m);
            PatternPtr mask(cairo_pop_group(cr));
            cairo_push_group(cr);
            cairo_set_source(cr, content.get());
            cairo_mask(cr, mask.get());
            // The masked picture takes the place of the content, so the shadow below follows the
            // masked outline.
            content.reset(cairo_pop_group(cr));
        }
    }
    if (shadow) {
        cairo_push_group(cr);
        // The shift is made before the mask is applied, so it moves the silhouette taken from the
        // content. It sits inside the group, and popping the group undoes it.
        cairo_translate(cr, layer.shadowOffsetValue.width, layer.shadowOffsetValue.height);
        setSource(cr, *layer.shadowColorValue);
        cairo_mask(cr, content.get());
        PatternPtr shade(cairo_pop_group(cr));
        // A shadow's radius is taken as twice the blur's sigma, then turned into pixels: radius 8
        // at scale 2 gives a sigma of 8.
        blurPattern(shade.get(), layer.shadowRadiusValue / 2 * scale);
        cairo_set_source(cr, shade.get());
        // The shadow is painted before the content so that it lies beneath, and it fades with the
        // layer's opacity as well as its own.
        cairo_paint_with_alpha(cr, layer.shadowOpacityValue * opacity);
    }
    cairo_set_source(cr, content.get());
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The desktop

Compositor::Compositor(SimDesktop& desktop) : desktop_(desktop) {}

namespace {

// Expects no unfinished path in the context, since that would be filled too. Filling clears the
// path, so these calls can follow one another.
void fillRoundedRect(cairo_t* cr, Rect r, double radius, const Color& color) {
    appendRoundedRect(cr, r, radius);
    setSource(cr, color);
    cairo_fill(cr);
}

// A titled window's title bar over its top 28 pt (top-left coordinates from the window's corner):
// the three window buttons (the zoom button greyed, the window does not resize; all grey while
// the window is not key) and the title in the system font, centred.
void paintTitleBar(cairo_t* cr, const platform::Window& window, double width, bool dark) {
    const double height = SimWindow::titleBarHeight;
    cairo_rectangle(cr, 0, 0, width, height);
    setSource(cr, dark ? Color::sRGB(0.19, 0.19, 0.19) : Color::sRGB(0.91, 0.91, 0.91));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, height - 1, width, 1);
    setSource(cr, dark ? Color::sRGB(0, 0, 0, 0.6) : Color::sRGB(0, 0, 0, 0.12));
    cairo_fill(cr);
    const bool key = window.isKeyWindow();
    const Color off = dark ? Color::sRGB(0.33, 0.33, 0.33) : Color::sRGB(0.8, 0.8, 0.8);
    const std::uint64_t style = window.styleMask();
    // The close and minimise buttons take their colours only when the window is key and its style
    // has the matching flag. The third is grey in every case.
    const Color buttons[3] = {
        key && (style & platform::WindowStyle::closable) ? Color::sRGB(1, 0.373, 0.341) : off,
        key && (style & platform::WindowStyle::miniaturizable) ? Color::sRGB(0.996, 0.737, 0.18)
                                                               : off,
        off};
    for (int i = 0; i < 3; ++i) {
        cairo_new_sub_path(cr);
        // The centres lie at x 13, 33 and 53, so the last button ends at 59, well before the
        // title's box at 76.
        cairo_arc(cr, 13 + 20 * i, height / 2, 6, 0, 2 * M_PI);
        setSource(cr, buttons[i]);
        cairo_fill_preserve(cr);
        setSource(cr, Color::sRGB(0, 0, 0, 0.12));
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    const double alpha = key ? 0.85 : 0.5;
    // The box leaves 76 points free on both sides, not only beside the buttons, so the title is
    // centred on the whole window. In a window 400 wide it runs from 76 to 324, and a longer title
    // is cut short.
    drawLabelText(cr, window.title(), platform::Font{13, platform::FontWeight::bold},
                  dark ? Color::sRGB(1, 1, 1, alpha) : Color::sRGB(0, 0, 0, alpha),
                  platform::TextAlignment::center, true, Rect(76, 0, width - 152, height));
}

// One of the program's windows at `place` (top-left points): its background and view tree, at
// its alpha.
void paintWindow(const Painter& painter, const platform::Window& window, Rect place, bool dark) {
    const double alpha = window.alphaValue();
    if (alpha <= 0) return;
    cairo_t* cr = painter.cr;
    cairo_save(cr);
    // Nothing the view tree draws, shadows included, gets past the window's frame.
    cairo_rectangle(cr, place.minX(), place.minY(), place.width(), place.height());
    cairo_clip(cr);
    // Window content lies with y up from the window's bottom-left corner.
    cairo_translate(cr, place.minX(), place.maxY());
    cairo_scale(cr, 1, -1);
    // An opaque window paints straight onto the picture; a fading one through a group.
    const bool fading = alpha < 1;
    if (fading) cairo_push_group(cr);
    const Color background = window.backgroundColor();
    if (background.alpha > 0) {
        cairo_rectangle(cr, 0, 0, place.width(), place.height());
        setSource(cr, background);
        cairo_fill(cr);
    }
    // A window without a content view, or whose layer is not one of the simulated kind, still
    // shows its background and title bar.
    if (const auto content = window.contentView())
        if (const SimLayerBase* layer = simLayer(content->layer().get())) painter.drawLayer(*layer);
    // Drawn after the view tree, so the bar covers content that reaches under it. It is laid out
    // downwards, hence the flip back.
    if (window.styleMask() & platform::WindowStyle::titled) {
        cairo_save(cr);
        cairo_translate(cr, 0, place.height());
        cairo_scale(cr, 1, -1);
        paintTitleBar(cr, window, place.width(), dark);
        cairo_restore(cr);
    }
    if (fading) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

// Symbols come in the order control, option, shift, command, and then the key in capitals: "s"
// with shift and command reads ⇧⌘S. An item without a key gives an empty text whatever its
// modifiers.
std::string keyEquivalentText(const platform::MenuItem& item) {
    if (item.keyEquivalent.empty()) return {};
    std::string text;
    const std::uint64_t m = item.keyEquivalentModifierMask;
    if (m & platform::EventFlags::control) text += "⌃";
    if (m & platform::EventFlags::alternate) text += "⌥";
    if (m & platform::EventFlags::shift) text += "⇧";
    if (m & platform::EventFlags::command) text += "⌘";
    std::string key = item.keyEquivalent;
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text + key;
}

// An open status menu under its item: its items, separators, check marks and key equivalents.
void paintStatusMenu(cairo_t* cr, const platform::Menu& menu, Point topLeft, double screenRight,
                     bool dark) {
    const platform::Font font{13, platform::FontWeight::regular};
    constexpr double row = 22, separator = 11, inset = 5;
    // The box is measured before anything is drawn. Two items and one separator need 10 + 44 + 11
    // = 65 points. The drawing loop below must advance by these same row heights, or the items
    // would not fit the box.
    double width = 0, height = 2 * inset;
    for (const auto& item : menu.items) {
        height += item.isSeparator ? separator : row;
        if (!item.isSeparator)
            width = std::max(width, measureLabelText(item.title, font).width +
                                        measureLabelText(keyEquivalentText(item), font).width);
    }
    // Room for the check mark at the left, a gap between title and key equivalent, and a margin at
    // the right. If the widest pair measures 120, the menu is 196 wide and its text box is 196 -
    // 36 = 160, which leaves 40 between the two.
    width += 22 + 40 + 14;
    // A menu that would pass the screen's edge opens further left.
    const Rect box(std::min(topLeft.x, screenRight - width - 4), topLeft.y, width, height);
    fillRoundedRect(
        cr, box, 6,
        dark ? Color::sRGB(0.17, 0.17, 0.17, 0.98) : Color::sRGB(0.97, 0.97, 0.97, 0.98));
    // Moved in by half the line's width, so the outline stays within the filled box.
    appendRoundedRect(cr, box.insetBy(0.25, 0.25), 6);
    setSource(cr, Color::sRGB(0, 0, 0, dark ? 0.6 : 0.15));
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    const Color text = dark ? Color::sRGB(1, 1, 1, 0.85) : Color::sRGB(0, 0, 0, 0.85);
    const Color disabled = dark ? Color::sRGB(1, 1, 1, 0.25) : Color::sRGB(0, 0, 0, 0.25);
    double y = box.minY() + inset;
    for (const auto& item : menu.items) {
        if (item.isSeparator) {
            cairo_rectangle(cr, box.minX() + 10, y + separator / 2, width - 20, 1);
            setSource(cr, dark ? Color::sRGB(1, 1, 1, 0.1) : Color::sRGB(0, 0, 0, 0.1));
            cairo_fill(cr);
            y += separator;
            continue;
        }
        const Color ink = item.enabled ? text : disabled;
        if (item.state == platform::MenuItemState::on) {
            cairo_move_to(cr, box.minX() + 9, y + 11);
            cairo_line_to(cr, box.minX() + 12.5, y + 14.5);
            cairo_line_to(cr, box.minX() + 18, y + 7.5);
            setSource(cr, ink);
            cairo_set_line_width(cr, 1.6);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
        }
        drawLabelText(cr, item.title, font, ink, platform::TextAlignment::left, true,
                      Rect(box.minX() + 22, y, width - 36, row));
        // Uses the same box as the title but is set against its right edge, so the key equivalents
        // line up down the menu.
        drawLabelText(cr, keyEquivalentText(item), font,
                      dark ? Color::sRGB(1, 1, 1, 0.45) : Color::sRGB(0, 0, 0, 0.45),
                      platform::TextAlignment::right, false,
                      Rect(box.minX() + 22, y, width - 36, row));
        y += row;
    }
}

// An open menu and where it hangs.
struct OpenMenu {
    // Borrowed from the status item, not owned, so it may be used only while that item keeps its
    // menu. drawArea collects these and draws them within one call.
    const platform::Menu* menu;
    Point topLeft;
    double screenRight;
};

// The menu bar across the top of a screen (the strip above the main screen's visible frame): the
// front application's name, and at the right the program's status items, each with its icon
// (dimmed while it appears disabled); an open item's menu is drawn later, over every window.
void paintMenuBar(cairo_t* cr, SimDesktop& desktop, Rect screen, double height, bool dark,
                  std::vector<OpenMenu>& openMenus) {
    // There is no strip to paint where the visible frame reaches the top of the screen.
    if (height <= 0) return;
    cairo_rectangle(cr, screen.minX(), screen.minY(), screen.width(), height);
    setSource(cr, dark ? Color::sRGB(0.13, 0.13, 0.13, 0.92) : Color::sRGB(0.96, 0.96, 0.96, 0.92));
    cairo_fill(cr);
    const Color ink = dark ? Color::sRGB(1, 1, 1, 0.9) : Color::sRGB(0, 0, 0, 0.85);
    std::string front;
    // The program's own process gets a fixed name, while others are looked up by process id. If
    // nothing is in front, or the id is unknown, the name is left out.
    if (desktop.frontmostPid) {
        if (*desktop.frontmostPid == desktop.ownPid)
            front = "Lumivane";
        else if (const SimApp* app = desktop.app(*desktop.frontmostPid))
            front = app->name;
    }
    if (!front.empty())
        drawLabelText(cr, front, platform::Font{13, platform::FontWeight::bold}, ink,
                      platform::TextAlignment::left, true,
                      Rect(screen.minX() + 20, screen.minY(), 300, height));
    // Items are placed from the right edge inwards, so the first in the list is rightmost. An item
    // without a button takes up no room.
    double right = screen.maxX() - 12;
    for (const auto& item : desktop.statusItems()) {
        if (!item->hasButton) continue;
        const Size icon = item->image ? item->image->size : Size{};
        const double titleWidth =
            item->title.empty()
                ? 0
                : measureLabelText(item->title, platform::Font{13, platform::FontWeight::regular})
                      .width;
        // Six points of padding on each side, and four between icon and title only when both are
        // there: an icon of 18 and a title of 30 make 18 + 30 + 4 + 12 = 64.
        const double width =
            icon.width + titleWidth + (icon.width > 0 && titleWidth > 0 ? 4 : 0) + 12;
        const Rect slot(right - width, screen.minY() + 2, width, height - 4);
        right -= width + 4;
        if (item->menuOpen)
            fillRoundedRect(cr, slot, 4,
                            dark ? Color::sRGB(1, 1, 1, 0.2) : Color::sRGB(0, 0, 0, 0.1));
        const double dim = item->appearsDisabled ? 0.5 : 1;
        if (item->image) {
            cairo_save(cr);
            cairo_translate(cr, slot.minX() + 6, slot.midY() - icon.height / 2);
            // The image's shapes have their origin at its bottom left.
            const auto imageSpace = ScreenSpace::ofHeight(icon.height);
            for (const auto& shape : item->image->shapes) {
                // A template image takes the bar's ink; its own alphas shade it.
                const Color c =
                    item->image->isTemplate
                        ? ink.withAlpha(ink.alpha * shape.alpha * dim)
                        : Color::sRGB(shape.red, shape.green, shape.blue, shape.alpha * dim);
                fillRoundedRect(cr, imageSpace.flipped(shape.rect), shape.cornerRadius, c);
            }
            cairo_restore(cr);
        }
        if (titleWidth > 0)
            drawLabelText(cr, item->title, platform::Font{13, platform::FontWeight::regular},
                          ink.withAlpha(ink.alpha * dim), platform::TextAlignment::left, false,
                          Rect(slot.minX() + 6 + icon.width + (icon.width > 0 ? 4 : 0),
                               screen.minY(), titleWidth + 1, height));
        // Collected rather than drawn, because the program's windows are painted after the bar and
        // would cover it. The menu starts one point under the bar, at the item's left edge.
        if (item->menuOpen && item->menu)
            openMenus.push_back(
                {&*item->menu, {slot.minX(), screen.minY() + height + 1}, screen.maxX()});
    }
}

// Blurs what is already drawn under `f` (user space) within its rounded shape: a menu's
// material. The copy reaches three blur radii beyond the shape, so its edges blur what lies
// around them and not the transparent beyond.
void blurBehind(cairo_t* cr, cairo_surface_t* target, Rect area, double scale, Rect f,
                const SimWindow::Backdrop& backdrop) {
    // Everything is worked out in the target's pixels: a blur radius of 10 at scale 2 gives a
    // sigma of 20 and a margin of 60 pixels around the frame.
    const double sigma = backdrop.blurRadius * scale;
    const double margin = 3 * sigma;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const int x0 = std::max(0, int(std::floor((f.minX() - area.minX()) * scale - margin)));
    const int y0 = std::max(0, int(std::floor((f.minY() - area.minY()) * scale - margin)));
    const int x1 = std::min(width, int(std::ceil((f.maxX() - area.minX()) * scale + margin)));
    const int y1 = std::min(height, int(std::ceil((f.maxY() - area.minY()) * scale + margin)));
    // A frame that lies beyond the target even with its margin has nothing behind it to blur.
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_flush(target);
    // The blur runs on a copy, so the picture around the shape stays sharp and only the part
    // inside the clip is replaced.
    SurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
    {
        ContextPtr c(cairo_create(copy.get()));
        cairo_set_source_surface(c.get(), target, -x0, -y0);
        // Source replaces the copy's pixels outright, alpha included, rather than blending onto
        // them.
        cairo_set_operator(c.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(c.get());
    }
    blurSurface(copy.get(), sigma);
    cairo_save(cr);
    appendRoundedRect(cr, f, backdrop.cornerRadius);
    cairo_clip(cr);
    // The copy is in pixels, so it is put back without the scale and offset of user space. The
    // clip was set before this and keeps its place, so the order of the two matters.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, copy.get(), x0, y0);
    // With the usual operator, a half transparent blurred pixel would let the sharp picture show
    // through. Source puts the blurred one in its place, and the restore brings the usual operator
    // back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The text an application shows, each character where its accessibility answers put it: native
// fields draw their own layout, a web area every flow of its page (its runs are children of it).
void drawApplicationText(cairo_t* cr, SimElement& element, bool dark) {
    // The walk stops at a text element or a web area, since each draws its own text. Going on into
    // their children could draw the same text twice.
    if (auto* field = dynamic_cast<SimTextElement*>(&element)) {
        field->drawText(cr, dark);
        return;
    }
    if (const auto* web = dynamic_cast<const SimWebArea*>(&element)) {
        web->drawText(cr, dark);
        return;
    }
    for (const auto& child : element.children)
        if (child) drawApplicationText(cr, *child, dark);
}

// Searches depth first and stops at the first page that sets its own colours. A web area answers
// for itself without its children being searched, and a window with no page gives false.
bool holdsPageWithOwnColours(const SimElement& element) {
    if (const auto* web = dynamic_cast<const SimWebArea*>(&element)) return web->setsOwnColours();
    for (const auto& child : element.children)
        if (child && holdsPageWithOwnColours(*child)) return true;
    return false;
}

}  // namespace

ScreenImage Compositor::drawArea(Rect area, double scale) const {
    area = area.standardized();
    // Rounded up so that a partly covered last pixel is kept, and at least 1 so that an empty area
    // still gives a picture: 100.2 points at scale 2 become 201 pixels.
    const int w = std::max(1, int(std::ceil(area.width() * scale)));
    const int h = std::max(1, int(std::ceil(area.height() * scale)));
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    ContextPtr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    cairo_scale(cr, scale, scale);
    // From here on drawing uses desktop points from the top left, with the area's corner at pixel
    // (0, 0).
    cairo_translate(cr, -area.minX(), -area.minY());

    const auto screens = desktop_.services().screens->screens();
    const auto space = ScreenSpace::ofPrimary(screens);
    for (const auto& screen : screens) {
        const Rect r = space.flipped(screen.frame);
        // The screens gather in one path and are filled together. Any part of the area that no
        // screen covers stays transparent unless a window is drawn there.
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    }
    setSource(cr, desktopColor);
    cairo_fill(cr);

    // Applications' windows, back to front. Their standard text views and a browser's default
    // page follow the system's appearance unless the window keeps its own; a page that names
    // its own colours stays as it is.
    SimWindows& windows = desktop_.windows();
    const bool dark = windows.darkAppearance();
    auto appWindows = desktop_.windowsFrontToBack();
    if (ownWindowsOnly) appWindows.clear();
    // The list runs front to back, so it is walked in reverse to let nearer windows cover those
    // behind. These frames are used as they come, while the program's own windows are flipped
    // first.
    for (auto it = appWindows.rbegin(); it != appWindows.rend(); ++it) {
        const Rect f = (*it)->frame;
        // The window's own setting goes before the system's. A page that names its colours forces
        // the light variant, whatever either of them says.
        const bool darkWindow =
            (*it)->darkAppearance.value_or(dark) && !holdsPageWithOwnColours(**it);
        cairo_rectangle(cr, f.minX(), f.minY(), f.width(), f.height());
        setSource(cr, darkWindow ? appDarkWindowColor : appWindowColor);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        setSource(cr, darkWindow ? appDarkFrameColor : appFrameColor);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_rectangle(cr, f.minX(), f.minY(), f.width(), f.height());
        cairo_clip(cr);
        setSource(cr, darkWindow ? appDarkTextColor : appTextColor);
        drawApplicationText(cr, **it, darkWindow);
        cairo_restore(cr);
    }

    std::vector<OpenMenu> openMenus;
    if (!screens.empty() && !ownWindowsOnly) {
        // Every screen has its own menu bar, of the system's one height; a status item's menu
        // opens under it on the main screen.
        const auto& primary = screens.front();
        // Screen frames have y up, so the bar is what the visible frame leaves free at the top: a
        // frame ending at 900 with a visible frame ending at 875 gives a bar of 25.
        const double barHeight = primary.frame.maxY() - primary.visibleFrame.maxY();
        for (std::size_t i = 0; i < screens.size(); ++i) {
            std::vector<OpenMenu> menusHere;
            paintMenuBar(cr, desktop_, space.flipped(screens[i].frame), barHeight, dark, menusHere);
            // The other screens' lists are dropped, so an open menu appears once even though its
            // item shows in every bar.
            if (i == 0) openMenus = std::move(menusHere);
        }
    }
    // Pending layout has to settle before the layers are read, or the picture would show old
    // frames.
    windows.layoutIfNeeded();
    const Painter painter{cr, scale, windows.now()};
    auto programWindows = windows.visibleWindowsBackToFront();
    if (belowWindowNumber) {
        const auto it = std::find_if(programWindows.begin(), programWindows.end(), [&](auto& w) {
            return w->windowNumber() == *belowWindowNumber;
        });
        // Leaves only the windows beneath the given one: the list runs back to front, so that
        // window and all after it go. If the number is not found, nothing is removed.
        programWindows.erase(it, programWindows.end());
    }
    for (const auto& window : programWindows) {
        const Rect f = space.flipped(window->frame());
        if (f.intersection(area).isEmpty()) continue;
        // Must run after everything behind the window is painted and before the window itself,
        // since it blurs what the surface holds at that moment.
        if (window->backdrop) blurBehind(cr, surface.get(), area, scale, f, *window->backdrop);
        paintWindow(painter, *window, f, dark);
    }
    for (const OpenMenu& open : openMenus)
        paintStatusMenu(cr, *open.menu, open.topLeft, open.screenRight, dark);
    return toImage(surface.get(), area, scale);
}

// An index past the last screen gives an empty image, which drawArea never does, as it makes at
// least one pixel.
ScreenImage Compositor::drawScreen(std::size_t index, double scale) const {
    const auto screens = desktop_.services().screens->screens();
    if (index >= screens.size()) return {};
    return drawArea(ScreenSpace::ofPrimary(screens).flipped(screens[index].frame), scale);
}

ScreenImage Compositor::drawAllScreens(double scale) const {
    const auto screens = desktop_.services().screens->screens();
    if (screens.empty()) return {};
    // The null rectangle adds nothing to a union, so the first screen sets the start. Screens of
    // unlike sizes leave gaps in the joint rectangle, which stay transparent where nothing is
    // drawn.
    Rect all = Rect::null();
    for (const auto& s : screens)
        all = all.unionWith(ScreenSpace::ofPrimary(screens).flipped(s.frame));
    return drawArea(all, scale);
}

// Paints one window alone on a transparent ground, with no desktop, other windows or backdrop blur
// behind it. Its own alpha still applies, so a fading window comes out partly transparent and one
// with alpha 0 comes out empty.
ScreenImage Compositor::drawWindow(const platform::Window& window, double scale) const {
    const auto screens = desktop_.services().screens->screens();
    const Rect f = ScreenSpace::ofPrimary(screens).flipped(window.frame());
    const int w = std::max(1, int(std::ceil(f.width() * scale)));
    const int h = std::max(1, int(std::ceil(f.height() * scale)));
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    ContextPtr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    SimWindows& windows = desktop_.windows();
    // As in drawArea, layout comes first so that the layers have their current frames.
    windows.layoutIfNeeded();
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -f.minX(), -f.minY());
    paintWindow(Painter{cr, scale, windows.now()}, window, f, windows.darkAppearance());
    return toImage(surface.get(), f, scale);
}

}  // namespace lv::sim
