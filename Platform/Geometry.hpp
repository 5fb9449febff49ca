#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace lv {

// Double-precision geometry with the platform's semantics: a rectangle may be "null" (the result
// of intersecting disjoint rectangles) and negative sizes are standardized by the operations.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    static Rect null() {
        const double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }
    static Rect infinite() {
        const double big = std::numeric_limits<double>::max() / 2;
        return Rect(-big / 2, -big / 2, big, big);
    }

    bool isNull() const { return std::isinf(origin.x) && origin.x > 0 && std::isinf(origin.y); }
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
    bool isInfinite() const { return *this == infinite(); }

    Rect standardized() const {
        if (isNull()) return *this;
        Rect r = *this;
        if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
        if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
        return r;
    }

    double minX() const { return standardized().origin.x; }
    double minY() const { return standardized().origin.y; }
    double maxX() const {
        auto s = standardized();
        return s.origin.x + s.size.width;
    }
    double maxY() const {
        auto s = standardized();
        return s.origin.y + s.size.height;
    }
    double midX() const {
        auto s = standardized();
        return s.origin.x + s.size.width / 2;
    }
    double midY() const {
        auto s = standardized();
        return s.origin.y + s.size.height / 2;
    }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }

    // Half-open containment: left and top edges inside, right and bottom edges outside.
    bool contains(Point p) const {
        if (isEmpty()) return false;
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    Rect intersection(const Rect& other) const {
        if (isNull() || other.isNull()) return null();
        Rect a = standardized(), b = other.standardized();
        double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
        double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
        if (x1 < x0 || y1 < y0) return null();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

    Rect unionWith(const Rect& other) const {
        if (isNull()) return other.standardized();
        if (other.isNull()) return standardized();
        double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
        double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    // Grows (positive) or shrinks (negative) the rectangle on every side.
    Rect insetBy(double dx, double dy) const {
        if (isNull()) return *this;
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        r.size.width -= 2 * dx;
        r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0) return null();
        return r;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest coordinate or length taken as real geometry: beyond any screen or page, and small
// enough that positions and line numbers derived from it stay exact integers.
inline constexpr double kLargestCoordinate = 1e7;

// A double as a whole number, fractions cut towards zero; nothing when it is not a number or lies
// outside int64_t, where the plain conversion is undefined.
inline std::optional<std::int64_t> toInteger(double v) {
    if (!(v >= -0x1p63 && v < 0x1p63)) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// A run of UTF-16 code units, as the platform's NSRange counts them.
struct Range {
    std::int64_t location = 0;
    std::int64_t length = 0;

    std::int64_t end() const { return location + length; }
    bool contains(std::int64_t index) const { return index >= location && index < end(); }

    // The overlap of two ranges, or nothing when they do not overlap.
    std::optional<Range> intersection(const Range& other) const {
        std::int64_t lo = std::max(location, other.location);
        std::int64_t hi = std::min(end(), other.end());
        if (hi <= lo) return std::nullopt;
        return Range{lo, hi - lo};
    }

    friend bool operator==(const Range&, const Range&) = default;
};

}  // namespace lv
