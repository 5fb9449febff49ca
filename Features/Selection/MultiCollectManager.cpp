/*
 * Decides whether two targets are the same piece of text and joins the collected ones in the order
 * they were added. Appending does not look for duplicates, so a caller that wants none has to ask
 * contains first.
 */
#include "Features/Selection/MultiCollectManager.hpp"

#include <algorithm>
#include <cmath>

#include "Accessibility/TextRange.hpp"

namespace lv {

namespace {
// Compared strictly: an offset of 3.9 on both axes is the same place, 4 on either is not.
constexpr double kSamePlace = 4;
}

bool MultiCollectManager::isSameTarget(const TextTarget& a, const TextTarget& b) {
    if (a.pid != b.pid) return false;
    // Once both carry markers their answer is final; differing markers never fall through to the
    // weaker text comparison.
    if (a.markerSelection && b.markerSelection) {
        // Equal ranges, or equal ends of ranges made separately.
        return *a.markerSelection == *b.markerSelection ||
               (a.markerSelection->start == b.markerSelection->start &&
                a.markerSelection->end == b.markerSelection->end);
    }
    if (a.element && b.element && a.range && b.range)
        return *a.element == *b.element && *a.range == *b.range;

    const std::u16string textA = TextRange::trimmedText(a.text);
    const std::u16string textB = TextRange::trimmedText(b.text);
    if (textA.empty() || textB.empty() || textA != textB) return false;
    // Without a rectangle on both sides the place cannot be compared, so equal text is enough.
    if (a.rects.empty() || b.rects.empty()) return true;
    // The same text at another place is another sentence.
    return std::abs(a.rects.front().minX() - b.rects.front().minX()) < kSamePlace &&
           std::abs(a.rects.front().minY() - b.rects.front().minY()) < kSamePlace;
}

bool MultiCollectManager::contains(const TextTarget& target) const {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const TextTarget& t) { return isSameTarget(t, target); });
}

std::u16string MultiCollectManager::combinedText() const {
    std::u16string out;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i > 0) out += u"\n\n";
        out += targets[i].text;
    }
    return out;
}

}  // namespace lv
