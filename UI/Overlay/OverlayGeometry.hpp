#pragma once

#include <vector>

#include "Platform/Geometry.hpp"

namespace lv {

// The rectangle operations between raw accessibility geometry and the highlight. Pure functions;
// safe on any thread. Both keep the order of their input, which callers rely on (the first
// rectangle anchors pills and picks the screen).
class OverlayGeometry {
public:
    OverlayGeometry() = delete;

    // Drops slivers and merges pieces that overlap or lie on one line, in a single pass. Never
    // longer than the input.
    static std::vector<Rect> cleaned(const std::vector<Rect>& rects);

    // Keeps the highlight already on screen when a new lookup of the same selection moved it by
    // less than a point fraction, so the highlight does not jitter under a moving pointer.
    static std::vector<Rect> stabilized(const std::vector<Rect>& rects,
                                        const std::vector<Rect>& previous, bool sameSelection);
};

}  // namespace lv
