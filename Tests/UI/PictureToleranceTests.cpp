#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "Platform/Sim/Text/LabelText.hpp"
#include "Support/Pictures.hpp"

// The tolerance the reviewed pictures are compared under lets rounding noise through and stops
// the smallest faults a person reads: one character, one full stop.

namespace lv::test {
namespace {

// A line of settings text as the pages draw it: Inter 13 pt at 2x, black on white.
sim::ScreenImage line(const std::string& text, double dx = 0) {
    const int w = 240, h = 40;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, 2, 2);
    sim::drawLabelText(cr, text, {13, platform::FontWeight::regular}, platform::Color::black(),
                       platform::TextAlignment::left, false, Rect(4 + dx, 0, 110, 20));
    cairo_surface_flush(surface);
    sim::ScreenImage image;
    image.width = w, image.height = h, image.scale = 2, image.area = Rect(0, 0, w / 2, h / 2);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Opaque: premultiplied and straight agree. Cairo keeps B, G, R, A in memory here.
            const unsigned char* p = data + y * stride + x * 4;
            image.rgba.insert(image.rgba.end(), {p[2], p[1], p[0], 255});
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

TEST(PictureToleranceTest, NoisePassesAndOneCharacterFails) {
    ASSERT_TRUE(facesInstalled({"Inter/Regular"}));
    const auto reference = line("Enable Lumivane.");
    EXPECT_TRUE(withinTolerance(reference, reference));

    // Noise: every pixel a few levels off, and a few pixels far off, scattered over the line.
    auto noisy = reference;
    for (auto& channel : noisy.rgba)
        channel = std::uint8_t(channel > 128 ? channel - 3 : channel + 3);
    for (int i = 0; i < 20; ++i) {
        std::uint8_t* p = &noisy.rgba[(std::size_t((i * 7) % 40) * 240 + (i * 29) % 240) * 4];
        p[0] = std::uint8_t(255 - p[0]);
    }
    EXPECT_TRUE(withinTolerance(reference, noisy));

    // What a person reads differently: each fault alone fails, the first two under the total.
    const struct {
        const char* was;
        const char* now;
        double dx;
        const char* why;
    } faults[] = {
        {"Enable Lumivane.", "Enable Lumivane", 0, "the full stop dropped"},
        {"Enable Lumivane.", "Enable Lumivane,", 0, "a comma for the full stop"},
        {"Lumivane l", "Lumivane I", 0, "an l drawn as I"},
        {"Enable Lumivane.", "EnabIe Lumivane.", 0, "an l drawn as I, the rest moved"},
        {"Enable Lumivane.", "Enable Lumivane.", 0.5, "moved by half a point"},
    };
    for (const auto& f : faults)
        EXPECT_FALSE(withinTolerance(line(f.was), line(f.now, f.dx))) << f.why;
}

}  // namespace
}  // namespace lv::test
