#pragma once

#include <cairo.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"

// One line of text drawn as the screen draws it, for the recognition stages that read pixels.
namespace lv::sim::recognition {

// A line drawn at a backing scale, made the page the models read (grey, two pixels a point),
// with its band (the rows of its ink) and where the layout put each of its UTF-16 units, in the
// page's pixels.
struct DrawnLine {
    Page page;
    Box band;
    std::vector<Box> boxes;
};

// Dark: light text on a dark ground, as a dark window draws it (`bandAlone` turns it).
// Underlined: a line a fourteenth of the size thick drawn under the whole text, an eighth of the
// size under its baseline, as a link is.
inline DrawnLine drawnLine(const std::u16string& text, const std::string& family, double size,
                           double scale, bool bold = false, bool dark = false, bool italic = false,
                           bool underlined = false) {
    LayoutOptions options;
    options.style.family = family;
    options.style.size = size;
    options.style.bold = bold;
    options.style.italic = italic;
    platform::PixelImage image;
    std::vector<Rect> rects;
    constexpr double kLeft = 8, kTop = 6;  // the margin around the text, in points
    {
        const TextLayout layout(text, 4000, options);
        const Size drawn = layout.size();
        image.width = int(std::ceil((drawn.width + 2 * kLeft) * scale));
        image.height = int(std::ceil((drawn.height + 2 * kTop) * scale));
        image.scale = scale;
        for (std::size_t i = 0; i < text.size(); ++i)
            rects.push_back(layout.boxOf(std::int64_t(i)));
        const std::lock_guard<std::recursive_mutex> pango(pangoMutex());
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
        cairo_t* cr = cairo_create(surface);
        const double ground = dark ? 0.12 : 1, ink = dark ? 0.92 : 0;
        cairo_set_source_rgb(cr, ground, ground, ground);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        cairo_set_source_rgb(cr, ink, ink, ink);
        layout.draw(cr, Point{kLeft, kTop});
        if (underlined) {
            cairo_rectangle(cr, kLeft, kTop + layout.baseline(0) + size / 8, drawn.width,
                            size / 14);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto pixel =
                    *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
                image.rgba.push_back(std::uint8_t(pixel >> 16));
                image.rgba.push_back(std::uint8_t(pixel >> 8));
                image.rgba.push_back(std::uint8_t(pixel));
                image.rgba.push_back(255);
            }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    DrawnLine out{std::move(*preparePage(image)), {}, {}};
    Pix* pix = out.page.pix.get();
    const int width = pixGetWidth(pix), height = pixGetHeight(pix);
    // Ink is what differs from the ground: dark on light, or light on dark.
    const auto inked = [&](int x, int y) {
        const int grey = int(GET_DATA_BYTE(pixGetData(pix) + y * pixGetWpl(pix), x));
        return dark ? grey >= 255 - kInkLevel : grey < kInkLevel;
    };
    out.band = Box{0, height, width, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inked(x, y)) {
                out.band.top = std::min(out.band.top, y);
                out.band.bottom = std::max(out.band.bottom, y + 1);
            }
    // The page is two pixels a point, whatever the scale.
    const double perPoint = scale * out.page.upscale;
    for (const Rect& r : rects)
        out.boxes.push_back(Box{int(std::floor((kLeft + r.origin.x) * perPoint)),
                                int(std::floor((kTop + r.origin.y) * perPoint)),
                                int(std::ceil((kLeft + r.origin.x + r.size.width) * perPoint)),
                                int(std::ceil((kTop + r.origin.y + r.size.height) * perPoint))});
    return out;
}

}  // namespace lv::sim::recognition
