#pragma once

#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Screens.hpp"

namespace lv::sim {

// Two spaces meet in the simulated platform. Global coordinates (events, accessibility, what the
// compositor draws) have their origin at the top left of the primary screen and y growing down;
// screen and window frames, and the shapes of images, have theirs at the bottom left and y
// growing up. One turns into the other by mirroring y about the top edge: the primary screen's
// top for frames, an image's height for its shapes. The mirror is its own inverse, so the same
// call goes either way; every place that crosses between the two goes through it.
class ScreenSpace {
public:
    // Against the primary screen, the first of the list, whatever its origin; with no screen the
    // mirror lies at y 0.
    static ScreenSpace ofPrimary(const std::vector<platform::Screen>& screens) {
        return ScreenSpace(screens.empty() ? 0 : screens.front().frame.maxY());
    }
    // Inside an image (or a view) this high.
    static ScreenSpace ofHeight(double height) { return ScreenSpace(height); }

    double flipped(double y) const { return top_ - y; }
    Point flipped(Point p) const { return {p.x, top_ - p.y}; }
    Rect flipped(const Rect& r) const {
        return Rect(r.minX(), top_ - r.maxY(), r.width(), r.height());
    }
    // The top-left corner, in global coordinates, of a window's content: the part of its
    // bottom-left `frame` below a title bar, `contentHeight` high.
    Point contentTopLeft(const Rect& frame, double contentHeight) const {
        return {frame.minX(), top_ - (frame.minY() + contentHeight)};
    }

private:
    explicit ScreenSpace(double top) : top_(top) {}
    double top_;
};

}  // namespace lv::sim
