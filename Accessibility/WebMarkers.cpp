/*
 * Measures and reads ranges of text markers through the web area, and uses this to find the
 * character under a point and the rectangles of a selection's lines. Both searches step from
 * marker to marker, asking the browser at each step, so they run under a deadline and keep what
 * they have when it passes during the walk. A marker that does not move when stepped is treated as
 * the end of the text; without that test the loops could stand still until the time ran out.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
#include "Core/LVLog.hpp"
#include "Platform/Platform.hpp"

namespace lv {

using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;

namespace {

// Covers both halves of markerFromStaticText(): the time spent looking for a text element is taken
// from the character scan.
constexpr double kMarkerSearchBudget = 0.05;
constexpr int kMarkerSearchElements = 16;
// Works both ways from the point: a character that starts further below ends the scan, and one
// that ends further above lets the scan skip its line.
constexpr double kVerticalWindow = 15;
constexpr double kExactHitSlop = 6;
constexpr double kLineWalkBudget = 0.12;
constexpr int kLineWalkReads = 150;
// When this many rectangles are reached the walk ends, so a very long selection is answered with
// its leading lines.
constexpr std::size_t kLineWalkRects = 100;

double now() {
    return platform::dispatch().uptime();
}

std::optional<AXTextMarker> markerAttribute(const AXElement& webArea, std::string_view name,
                                            const AXTextMarker& marker) {
    return ax::marker(webArea, name, AXValue(marker));
}

}  // namespace

std::optional<Rect> AccessibilityReader::markerBounds(const AXElement& webArea,
                                                      const AXTextMarkerRange& range) {
    auto v = ax::parameterized(webArea, "AXBoundsForTextMarkerRange", AXValue(range));
    auto rect = v ? v->asRect() : std::nullopt;
    if (!rect) return std::nullopt;
    // Refuses rectangles with a value that is not finite. NaN makes every ordered comparison
    // false, so a size check such as height > limit would let it pass unnoticed.
    if (!std::isfinite(rect->size.width) || !std::isfinite(rect->size.height) ||
        !std::isfinite(rect->minX()) || !std::isfinite(rect->minY()) || rect->isNull())
        return std::nullopt;
    return rect;
}

// Compares the box with the height of the range's first character. If that is 20, a box of 29 is
// one line and a box of 30 is not. When the character cannot be measured, the fixed limit alone
// has decided.
bool AccessibilityReader::liesOnOneLine(const AXElement& webArea, const AXTextMarkerRange& range,
                                        const Rect& box) {
    if (box.height() > oneLineHeight) return false;
    auto second = markerAttribute(webArea, "AXNextTextMarkerForTextMarker", range.start);
    if (!second || *second == range.start) return true;
    auto first = markerBounds(webArea, AXTextMarkerRange{range.start, *second});
    if (!first || first->height() <= 2) return true;
    return box.height() < 1.5 * first->height();
}

// Keeps a failed read apart from an empty text; callers that treat both alike use value_or.
std::optional<std::u16string> AccessibilityReader::markerText(const AXElement& webArea,
                                                              const AXTextMarkerRange& range) {
    auto v = ax::parameterized(webArea, "AXStringForTextMarkerRange", AXValue(range));
    return v ? v->asString() : std::nullopt;
}

// Looks below the hovered element for a text run, then scans it character by character. No run
// gives no marker, but once a run is found there is an answer, at worst the run's start.
std::optional<AXTextMarker> AccessibilityReader::markerFromStaticText(const AXElement& hovered,
                                                                      const AXElement& webArea,
                                                                      Point point) {
    // A search from a page-level element could land on text far from the point.
    const std::string hoveredRole = ax::role(hovered);
    if (hoveredRole == "AXWebArea" || hoveredRole == "AXScrollArea") return std::nullopt;

    const double deadline = now() + kMarkerSearchBudget;
    std::vector<AXElement> stack{hovered};
    int processed = 0;
    std::optional<AXTextMarkerRange> runRange;
    while (true) {
        if (stack.empty() || processed >= kMarkerSearchElements || now() >= deadline)
            return std::nullopt;
        AXElement element = stack.back();
        stack.pop_back();
        ++processed;
        // Leaves before the children are pushed, so nothing below a password field is read either.
        if (ax::subrole(element) == "AXSecureTextField") continue;
        if (ax::role(element) == "AXStaticText") {
            // A text element whose range cannot be read does not end the search; its children are
            // tried like those of any other element.
            runRange = ax::markerRange(webArea, "AXTextMarkerRangeForUIElement", AXValue(element));
            if (runRange) break;
        }
        auto children = ax::elements(element, "AXChildren").value_or(std::vector<AXElement>{});
        // Cannot wrap around, since the test above keeps processed at 16 or less. After 3 elements
        // at most 13 more are pushed, as the rest could not be visited.
        const std::size_t room = std::size_t(kMarkerSearchElements - processed);
        for (std::size_t i = 0; i < children.size() && i < room; ++i)
            stack.push_back(children[i]);
    }

    // Character scan of the one static text found: the character under the point, else the
    // nearest one. Lines well above the point are skipped a whole line at a time.
    auto answerBest = [](const AXTextMarker& best) {
        LVLog::write([] {
            return std::string("[markerFromStaticText] Recovered bestMarker from text node");
        });
        return best;
    };
    const AXTextMarker& end = runRange->end;
    AXTextMarker best = runRange->start;
    // Starts at the largest value so that the first measured character replaces the run's start as
    // the best answer.
    double bestDistance = std::numeric_limits<double>::max();
    AXTextMarker current = runRange->start;
    while (true) {
        if (now() >= deadline) return answerBest(best);
        auto next = markerAttribute(webArea, "AXNextTextMarkerForTextMarker", current);
        if (!next || *next == current) return answerBest(best);
        auto box = markerBounds(webArea, AXTextMarkerRange{current, *next});
        if (box) {
            // Characters further on are expected to lie lower still. With the point at y 200, a
            // box that starts at 216 ends the scan.
            if (box->minY() > point.y + kVerticalWindow) return answerBest(best);
            if (point.y - box->maxY() > kVerticalWindow) {
                auto lineEnd =
                    markerAttribute(webArea, "AXNextLineEndTextMarkerForTextMarker", current);
                // If the line end does not move, the character is scored and stepped over as
                // usual, so the scan still gets on.
                if (lineEnd && *lineEnd != current) {
                    current = *lineEnd;
                    if (current == end) return answerBest(best);
                    continue;
                }
            }
            // The box grows by 6 on each side, and the first character that fits is returned at
            // once, without looking for a closer one.
            if (box->insetBy(-kExactHitSlop, -kExactHitSlop).contains(point)) {
                LVLog::write([&] {
                    return "[markerFromStaticText] Recovered exact char marker: point=" +
                           logfmt::point(point);
                });
                return current;
            }
            const double distance = std::hypot(box->midX() - point.x, box->midY() - point.y);
            if (distance < bestDistance) {
                best = current;
                bestDistance = distance;
            }
        }
        current = *next;
        if (current == end) return answerBest(best);
    }
}

// Walks the selection line by line and adds one rectangle for each line with text. The text length
// is the budget: 25 units over lines of 10, 10 and 5 leave 15, then 5, and the third line ends the
// walk.
std::vector<Rect> AccessibilityReader::lineRects(const AXTextMarkerRange& selection,
                                                 const std::u16string& text,
                                                 const AXElement& webArea) {
    std::int64_t remaining = std::int64_t(text.size());
    std::vector<Rect> rects;
    const double deadline = now() + kLineWalkBudget;
    AXTextMarker current = selection.start;
    const AXTextMarker& end = selection.end;
    int reads = 0;
    // Covers what is left with a single rectangle when lines can no longer be told apart, so the
    // end of the selection is not lost.
    auto appendRest = [&] {
        if (auto rest = markerBounds(webArea, AXTextMarkerRange{current, end}))
            rects.push_back(*rest);
    };
    while (true) {
        // Counts passes of the loop, not calls; one pass may ask the browser several times.
        ++reads;
        if (remaining <= 0 || rects.size() >= kLineWalkRects || reads > kLineWalkReads ||
            now() >= deadline)
            break;
        auto lineEnd = markerAttribute(webArea, "AXNextLineEndTextMarkerForTextMarker", current);
        if (!lineEnd) {
            appendRest();
            break;
        }
        std::u16string lineText =
            markerText(webArea, AXTextMarkerRange{current, *lineEnd}).value_or(u"");
        AXTextMarker lineStart = current;
        AXTextMarker lineStop = *lineEnd;
        AXTextMarkerRange lineRange{current, *lineEnd};
        // The walk stands on a line end, as it does after each finished line. The line end is
        // asked for again from one marker further on, which would otherwise keep answering the
        // same place.
        if (lineText.empty() || *lineEnd == current) {
            auto next = markerAttribute(webArea, "AXNextTextMarkerForTextMarker", current);
            if (!next || *next == current) {
                appendRest();
                break;
            }
            auto nextLineEnd =
                markerAttribute(webArea, "AXNextLineEndTextMarkerForTextMarker", *next);
            lineStart = *next;
            if (nextLineEnd && *nextLineEnd != *next) {
                // At a soft wrap the browser answered the marker it was given; the line still
                // starts there, not one character later.
                lineStart = current;
                lineStop = *nextLineEnd;
                lineRange = AXTextMarkerRange{current, *nextLineEnd};
                lineText = markerText(webArea, lineRange).value_or(u"");
            }
        }
        const std::int64_t n = std::int64_t(lineText.size());
        // A line that uses up the remaining text may run past the selection, so its own end cannot
        // be used for measuring.
        if (n > 0) {
            // The last line is measured from its start up to the selection's end.
            const AXTextMarkerRange measured =
                n < remaining ? lineRange : AXTextMarkerRange{lineStart, end};
            if (auto box = markerBounds(webArea, measured)) rects.push_back(*box);
            if (remaining > n) {
                remaining -= n;
                current = lineStop;
                continue;
            }
            break;
        }
        // No text here, as on a blank line: no rectangle is added and the budget stays as it is,
        // and the walk moves on by one marker.
        auto step = markerAttribute(webArea, "AXNextTextMarkerForTextMarker", lineStart);
        if (!step || *step == lineStart) break;
        current = *step;
    }
    return rects;
}

}  // namespace lv
