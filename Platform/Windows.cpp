/*
 * Appends rectangle, rounded-rectangle and whole-path outlines to a path's one element list, after
 * whatever it already holds.
 */
#include "Platform/Windows.hpp"

namespace lv::platform {

void Path::addRect(Rect r) {
    r = r.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    // Closing draws the left edge, which no lineTo above adds.
    closeSubpath();
}

bool Path::addRoundedRect(Rect r, double cw, double ch) {
    r = r.standardized();
    // Tested before anything is appended, so a refusal leaves the path unchanged. Exactly half
    // passes: width 10 takes cw 5.
    if (cw < 0 || ch < 0 || 2 * cw > r.width() || 2 * ch > r.height()) return false;
    if (cw == 0 || ch == 0) {
        addRect(r);
        return true;
    }
    // Quarter ellipses as cubic curves, anticlockwise from the bottom edge (y up).
    constexpr double k = 0.5522847498307936;
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    moveTo({x0 + cw, y0});
    lineTo({x1 - cw, y0});
    // With cw 10 the first control point stops about 4.48 short of x1.
    curveTo({x1 - cw + k * cw, y0}, {x1, y0 + ch - k * ch}, {x1, y0 + ch});
    lineTo({x1, y1 - ch});
    curveTo({x1, y1 - ch + k * ch}, {x1 - cw + k * cw, y1}, {x1 - cw, y1});
    lineTo({x0 + cw, y1});
    curveTo({x0 + cw - k * cw, y1}, {x0, y1 - ch + k * ch}, {x0, y1 - ch});
    lineTo({x0, y0 + ch});
    curveTo({x0, y0 + ch - k * ch}, {x0 + cw - k * cw, y0}, {x0 + cw, y0});
    closeSubpath();
    return true;
}

// A leading line in `other` continues from this path's current point.
void Path::addPath(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

}  // namespace lv::platform
