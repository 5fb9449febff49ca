#include "UI/Overlay/OverlayGeometry.hpp"

#include <cmath>
#include <cstddef>

namespace lv {

namespace {

constexpr double kSmallestSide = 2;
constexpr double kOverlapShare = 0.7;
constexpr double kSameLineSlack = 6;
constexpr double kStableSlack = 0.75;

double area(const Rect& r) {
    return r.width() * r.height();
}

bool shouldMerge(const Rect& piece, const Rect& kept) {
    const Rect common = piece.intersection(kept);
    // Both tests need the rectangles to meet; touching edges count as meeting.
    if (common.isNull()) return false;
    const double shared = area(common);
    if (shared > kOverlapShare * area(piece) || shared > kOverlapShare * area(kept)) return true;
    return std::abs(piece.minY() - kept.minY()) <= kSameLineSlack &&
           std::abs(piece.height() - kept.height()) <= kSameLineSlack;
}

// NaN fails the comparison, so a pair with an unreadable value never counts as unchanged.
bool close(double a, double b) {
    return std::abs(a - b) <= kStableSlack;
}

bool nearlyEqual(const Rect& a, const Rect& b) {
    return close(a.minX(), b.minX()) && close(a.minY(), b.minY()) && close(a.width(), b.width()) &&
           close(a.height(), b.height());
}

}  // namespace

std::vector<Rect> OverlayGeometry::cleaned(const std::vector<Rect>& rects) {
    std::vector<Rect> result;
    for (const Rect& piece : rects) {
        // Written as negations so that a NaN side drops the rectangle too.
        if (!(piece.width() > kSmallestSide) || !(piece.height() > kSmallestSide)) continue;
        bool merged = false;
        for (Rect& kept : result) {
            if (!shouldMerge(piece, kept)) continue;
            kept = kept.unionWith(piece);
            merged = true;
            break;
        }
        if (!merged) result.push_back(piece);
    }
    return result;
}

std::vector<Rect> OverlayGeometry::stabilized(const std::vector<Rect>& rects,
                                              const std::vector<Rect>& previous,
                                              bool sameSelection) {
    if (!sameSelection || previous.empty() || previous.size() != rects.size()) return rects;
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (!nearlyEqual(rects[i], previous[i])) return rects;
    return previous;
}

}  // namespace lv
