#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace lv::sim {

class SimDesktop;

// Path helpers shared by everything that draws: a rounded rectangle (a radius beyond half a side
// becomes half that side, as in Core Animation), and a platform path in the context's space.
void appendRoundedRect(cairo_t* cr, Rect r, double radius);
void appendPath(cairo_t* cr, const platform::Path& path);
// Blurs a group's pixels in place (a Gaussian of `sigma` device pixels).
void blurPattern(cairo_pattern_t* pattern, double sigma);

// Pixels drawn by the compositor: straight (not premultiplied) RGBA, 8 bits a channel, rows top
// to bottom. `area` is the part of the desktop drawn, in global top-left points.
struct ScreenImage {
    struct Pixel {
        int red = 0, green = 0, blue = 0, alpha = 0;
        friend bool operator==(const Pixel&, const Pixel&) = default;
    };

    int width = 0;
    int height = 0;
    double scale = 1;
    Rect area;
    std::vector<std::uint8_t> rgba;

    Pixel pixel(int x, int y) const;
    // The pixel under a global top-left point; a transparent black pixel outside the image.
    Pixel at(Point global) const;
    bool writePng(const std::filesystem::path& file) const;
    // A PNG as written above, covering `area` at `scale`; nothing when it cannot be read.
    static std::optional<ScreenImage> readPng(const std::filesystem::path& file, Rect area,
                                              double scale);
    // The part of the image over `global` (points, snapped outwards to whole pixels), clipped to
    // the image.
    ScreenImage cropped(Rect global) const;
};

// Draws the simulated desktop as a person would see it: each screen's background, the
// applications' windows back to front, then the program's windows by level. Everything the
// program shows is drawn from the windows, views and layers it built, as they are at the
// current time of the session's clock (animations included).
class Compositor {
public:
    explicit Compositor(SimDesktop& desktop);

    // One screen, all screens (their bounding box; outside any screen stays transparent), or
    // one of the program's windows alone on a transparent ground. Scale 1 or 2.
    ScreenImage drawScreen(std::size_t index, double scale) const;
    ScreenImage drawAllScreens(double scale) const;
    ScreenImage drawWindow(const platform::Window& window, double scale) const;
    // Any part of the desktop, in global top-left points.
    ScreenImage drawArea(Rect area, double scale) const;

    // What a window-list image leaves out: the program's windows from this window number up in
    // the stacking order (a picture "below a window"; a window not on screen leaves out
    // nothing), and every other application's window (a picture taken without the screen
    // recording permission shows only the desktop and the program's own windows).
    std::optional<int> belowWindowNumber;
    bool ownWindowsOnly = false;

    platform::Color desktopColor = platform::Color::sRGB(0.34, 0.38, 0.45);
    platform::Color appWindowColor = platform::Color::white();
    platform::Color appFrameColor = platform::Color::sRGB(0.7, 0.7, 0.7);
    platform::Color appTextColor = platform::Color::black();
    // The same in the dark appearance: a text view's dark ground, its light text.
    platform::Color appDarkWindowColor = platform::Color::sRGB(0.118, 0.118, 0.118);
    platform::Color appDarkFrameColor = platform::Color::sRGB(0.3, 0.3, 0.3);
    platform::Color appDarkTextColor = platform::Color::sRGB(0.87, 0.87, 0.87);

private:
    SimDesktop& desktop_;
};

}  // namespace lv::sim
