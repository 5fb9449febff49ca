/*
 * Finds the sentence, run of sentences, point-to-point range or paragraph under a point in a
 * Chromium page, with the rectangles to highlight. chromiumTarget works in stages, each of which
 * can decline: find the web area, get the text marker under the point, widen it to the unit's
 * marker range and text, measure that, then clip and check the rectangles against the point and
 * the screen. The web area is kept in a cache shared through stateLock_, which serves later hits
 * that have no web area above them and is also read by isPDFContent.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/OverlayGeometry.hpp"

namespace lv {

using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;

namespace {

constexpr int kWebAreaSearch = 32;
constexpr int kEditableAncestorSearch = 16;
// Counted in UTF-16 units of the untrimmed text; a longer unit is declined, not cut.
constexpr std::int64_t kLongestText = 20000;
constexpr double kAntiMagneticX = 48, kAntiMagneticY = 24;
constexpr double kHitSlopX = 36, kHitSlopY = 6;

using Result = AccessibilityReader::ChromiumTargetResult;

// The flag steers targetLookup: false lets it go on with its generic walk over ordinary elements,
// true makes it stop without a target.
Result declined(bool isWebArea) {
    return Result{std::nullopt, isWebArea};
}

// The web area above `from`: found, a password field on the way, or nothing.
struct WebAreaWalk {
    std::optional<AXElement> webArea;
    bool metSecureField = false;
};

// Looks at no more than 32 elements, the start included. The password test comes before the role
// test on each element, so a secure field between the start and the web area is reported instead
// of the area above it.
WebAreaWalk walkUpToWebArea(const AXElement& from) {
    AXElement current = from;
    for (int visited = 0; visited < kWebAreaSearch; ++visited) {
        if (ax::subrole(current) == "AXSecureTextField") return {std::nullopt, true};
        if (ax::role(current) == "AXWebArea") return {current, false};
        auto parent = ax::parent(current);
        if (!parent) break;
        current = *parent;
    }
    return {};
}

std::optional<AXTextMarker> markerForPosition(const AXElement& webArea, Point point) {
    return ax::marker(webArea, "AXTextMarkerForPosition", AXValue(point));
}

std::optional<AXTextMarker> neighbour(const AXElement& webArea, std::string_view name,
                                      const AXTextMarker& marker) {
    return ax::marker(webArea, name, AXValue(marker));
}

std::string describeUnit(const SelectionUnit& unit) {
    if (auto* span = unit.span()) return "sentenceSpan(count: " + std::to_string(span->count) + ")";
    if (auto* from = unit.rangeStart())
        return "range(start: (" + logfmt::number(from->start.x) + ", " +
               logfmt::number(from->start.y) + "))";
    return unit.caseName();
}

// The negative inset grows each rectangle by 36 points sideways and 6 points up and down. A line
// box spanning x 100 to 200 and y 50 to 70 therefore accepts the point (70, 46). An empty list
// holds no point.
bool holdsPoint(const std::vector<Rect>& rects, Point point) {
    return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return r.insetBy(-kHitSlopX, -kHitSlopY).contains(point);
    });
}

Rect unionOf(const std::vector<Rect>& rects) {
    // The null rectangle adds nothing to a union, so the first real one is taken as it is; an
    // empty list gives the null rectangle back.
    Rect u = Rect::null();
    for (const Rect& r : rects)
        u = u.unionWith(r);
    return u;
}

// The screen that shows the point, in top-left coordinates: its frame and visible frame.
std::pair<Rect, Rect> screenAround(Point point) {
    auto& screens = platform::screens();
    const auto all = screens.screens();
    const double primaryHeight = all.empty() ? 0 : all.front().frame.height();
    auto topLeft = [&](const Rect& r) {
        // Screens are reported with a bottom-left origin, and the first one is the primary, whose
        // height turns the y axis. With a primary height of 900, a visible frame from y 0 to 875
        // gets its top at 900 - 875 = 25.
        return Rect(r.minX(), primaryHeight - r.maxY(), r.width(), r.height());
    };
    std::optional<platform::Screen> chosen;
    for (const auto& s : all)
        if (topLeft(s.frame).contains(point)) {
            chosen = s;
            break;
        }
    // Reached when the point lies on no screen, for instance in a gap between displays.
    if (!chosen) chosen = screens.mainScreen();
    if (!chosen && !all.empty()) chosen = all.front();
    // With no screen at all a standard frame stands in; its visible frame is turned like any
    // other, against a primary height of 0.
    if (!chosen) return {Rect(0, 0, 1440, 900), topLeft(Rect(0, 0, 1440, 900))};
    // The full frame goes out as reported, without being turned; chromiumTarget uses only its
    // width and height, which turning would not change.
    return {chosen->frame, topLeft(chosen->visibleFrame)};
}

}  // namespace

Result AccessibilityReader::chromiumTarget(const AXElement& hit, Point point,
                                           const SelectionUnit& unit) {
    auto& ax = platform::accessibility();
    const std::string hitRole = ax::role(hit);
    // Declining with false leaves these to the generic walk. If that reads nothing either,
    // targetLookup reports their roles as unsupported.
    if (hitRole == "AXImage" || hitRole == "AXPlugin" || hitRole == "AXEmbeddedObject")
        return declined(false);
    pid_t pid = ax.pid(hit).value_or(0);

    // The web area that holds the hit.
    std::optional<AXElement> webArea;
    bool searchUpwards = true;
    if (hitRole == "AXWebArea") {
        webArea = hit;
        searchUpwards = false;
    } else if (hitRole == "AXScrollArea") {
        for (const AXElement& child :
             ax::elements(hit, "AXChildren").value_or(std::vector<AXElement>{}))
            if (ax::role(child) == "AXWebArea") {
                webArea = child;
                break;
            }
        // A scroll area is usually above the web area, not inside it, so its direct children are
        // tried first and the climb is made only when none of them is one.
        searchUpwards = !webArea;
    }
    if (searchUpwards) {
        WebAreaWalk walk = walkUpToWebArea(hit);
        if (walk.metSecureField) return declined(true);
        webArea = walk.webArea;
    }
    if (webArea) {
        setCachedWebArea(webArea, pid);
    } else {
        auto [cached, cachedPid] = cachedWebArea();
        // The cached area stands in only if it belongs to the same process as the hit, and it is
        // asked for its role again because a closed page can leave a dead element behind.
        if (!cached || cachedPid != pid) return declined(false);
        if (ax::role(*cached) != "AXWebArea") return declined(false);
        webArea = cached;
    }

    // The nearest ancestor whose text can be replaced.
    std::optional<AXElement> editable;
    {
        // Starts at the hit itself and takes the first element that passes. Finding none is not a
        // failure: the target is then simply marked as not editable, and no clipping to a field
        // takes place.
        AXElement current = hit;
        for (int visited = 0; visited < kEditableAncestorSearch; ++visited) {
            if (canReplaceText(current)) {
                editable = current;
                break;
            }
            auto parent = ax::parent(current);
            if (!parent) break;
            current = *parent;
        }
    }

    // The marker under the point, with one retry on a freshly searched web area.
    auto findMarker = [&] {
        // The web area is asked by position first, and the static text around the hit is the
        // second source. The lambda holds webArea by reference, so a second call works on the area
        // that the retry below has put in its place.
        auto m = markerForPosition(*webArea, point);
        if (!m) m = markerFromStaticText(hit, *webArea, point);
        return m;
    };
    std::optional<AXTextMarker> hitMarker = findMarker();
    if (!hitMarker) {
        bool hadCache = false;
        {
            // The lock covers only the check and reset of the cache. It is released before the
            // walk, which queries the other application and can be slow, and before
            // setCachedWebArea.
            std::lock_guard lock(stateLock_);
            hadCache = cachedWebArea_.has_value();
            cachedWebArea_.reset();
        }
        if (hadCache) {
            WebAreaWalk walk = walkUpToWebArea(hit);
            if (walk.metSecureField) return declined(true);
            // If the walk finds no area, the retry goes ahead with the previous one while the
            // cache stays empty.
            if (walk.webArea) {
                webArea = walk.webArea;
                setCachedWebArea(webArea, pid);
            }
            hitMarker = findMarker();
        }
    }
    if (!hitMarker) {
        LVLog::write([&] {
            return "[chromiumTarget] FAIL: no hitMarker for point=" + logfmt::point(point) +
                   ", role=" + hitRole;
        });
        return declined(true);
    }

    // A marker that snapped to text far from the pointer is no answer.
    if (hitRole != "AXStaticText") {
        std::optional<Rect> box;
        if (auto next = neighbour(*webArea, "AXNextTextMarkerForTextMarker", *hitMarker))
            box = markerBounds(*webArea, AXTextMarkerRange{*hitMarker, *next});
        if (!box)
            if (auto prev = neighbour(*webArea, "AXPreviousTextMarkerForTextMarker", *hitMarker))
                box = markerBounds(*webArea, AXTextMarkerRange{*prev, *hitMarker});
        // A character box from x 100 to 108 and y 200 to 216 accepts points from about x 52 to 156
        // and y 176 to 240. A pointer at x 300 on the same line is declined, though the page did
        // return a marker.
        if (box && !box->insetBy(-kAntiMagneticX, -kAntiMagneticY).contains(point)) {
            LVLog::write([&] {
                return "[chromiumTarget] Anti-Magnetic REJECT: point=" + logfmt::point(point) +
                       " not in charBox=" + logfmt::rect(*box);
            });
            return declined(true);
        }
    }

    // The text of the unit and its marker range.
    std::optional<SentenceResolution> resolution;
    std::optional<AXTextMarkerRange> selection;
    std::optional<std::u16string> text;
    std::optional<AXElement> keptBlock;
    std::optional<AXElement> paragraphBlock;  // the block whose runs paragraphSegments holds
    std::vector<StaticTextSegment> paragraphSegments;
    // Prefers the resolution, which brings text and markers together. The fallback sets only the
    // selection, so the text is read from the markers further down, and the empty resolution later
    // sends the measuring down the marker path.
    auto sentences = [&](std::int64_t count) {
        resolution = sentenceResolution(*webArea, *hitMarker, hit, point, count);
        if (resolution) {
            text = resolution->sentenceText;
            selection = resolution->markerRange;
        } else {
            selection = sentenceRange(*webArea, *hitMarker, hit, point, count);
        }
    };
    if (const auto* span = unit.span()) {
        sentences(span->count);
    } else if (unit.isSentence()) {
        sentences(1);
    } else if (const auto* from = unit.rangeStart()) {
        std::optional<AXTextMarker> startMarker = markerForPosition(*webArea, from->start);
        if (!startMarker) startMarker = markerFromStaticText(hit, *webArea, from->start);
        std::optional<AXTextMarkerRange> startRange;
        if (startMarker) startRange = sentenceRange(*webArea, *startMarker, hit, from->start, 1);
        auto hereRange = sentenceRange(*webArea, *hitMarker, hit, point, 1);
        auto hasText = [&](const AXTextMarkerRange& r) {
            auto t = markerText(*webArea, r);
            return t && !TextRange::trimmedText(*t).empty();
        };
        // The two points may come in either order. With the start in sentence 1 and the pointer in
        // sentence 3, a covers 1 to 3; with the points swapped, b does. The first that holds more
        // than blanks wins, and if neither does, only the sentence under the pointer is taken.
        if (startRange && hereRange) {
            const AXTextMarkerRange a{startRange->start, hereRange->end};
            const AXTextMarkerRange b{hereRange->start, startRange->end};
            selection = hasText(a) ? a : hasText(b) ? b : *hereRange;
        } else if (hereRange) {
            selection = hereRange;
        } else {
            selection = sentenceRange(*webArea, *hitMarker, hit, point, 1);
            if (!selection) return declined(true);
        }
    } else {
        // What is left is the paragraph unit, resolved from the block element instead of from the
        // hit marker.
        auto block = blockElement(*webArea, hit, point);
        if (!block) return declined(true);
        paragraphSegments = collectStaticTextSegments(*block, *webArea);
        const auto& segments = paragraphSegments;
        LVLog::write([&] {
            std::string list;
            for (std::size_t i = 0; i < segments.size(); ++i)
                list += (i ? ", " : "") + logfmt::quoted(segments[i].text);
            return "[NotionDiag] 4. Collected AXStaticText Segments (" +
                   std::to_string(segments.size()) + " items): [" + list + "]";
        });
        if (!segments.empty()) {
            std::u16string full;
            for (const auto& s : segments)
                full += s.text;
            LVLog::write([&] {
                return "[NotionDiag] 5. Reconstructed fullText (" +
                       std::to_string(platform::text().characterCount(full)) +
                       " chars): " + logfmt::quoted(full);
            });
            LVLog::write([&] {
                return "[NotionDiag] 7. Resolved paragraph UTF-16 Range: 0..<" +
                       std::to_string(full.size()) + ", text: " + logfmt::quoted(full);
            });
            // The selection runs from the start of the first run to the end of the last. Setting
            // the text here as well spares a marker query and keeps it equal to the joined runs.
            selection = AXTextMarkerRange{segments.front().startMarker, segments.back().endMarker};
            text = std::move(full);
            paragraphBlock = block;
        } else {
            // A block without static text runs is selected through its own element range, and
            // keptBlock saves a second search for it when measuring.
            selection = ax::markerRange(*webArea, "AXTextMarkerRangeForUIElement", AXValue(*block));
            if (!selection) return declined(true);
            keptBlock = block;
        }
    }
    if (!selection) return declined(true);
    if (!text) {
        text = markerText(*webArea, *selection);
        if (!text) return declined(true);
    }

    // The trimmed text decides whether there is anything to return, while the length limit looks
    // at the untrimmed text: 20000 units pass, 20001 do not.
    const std::u16string trimmed = TextRange::trimmedText(*text);
    if (trimmed.empty() || std::int64_t(text->size()) > kLongestText) return declined(true);

    // Rectangles.
    auto boxesOf = [&](const std::vector<StaticTextSegment>& segments) {
        // Runs that report no bounds are left out, so the list can be shorter than the segments,
        // or empty.
        std::vector<Rect> boxes;
        for (const auto& s : segments)
            if (auto b = markerBounds(*webArea, AXTextMarkerRange{s.startMarker, s.endMarker}))
                boxes.push_back(*b);
        return boxes;
    };
    auto segmentBoxes = [&](const AXElement& block) {
        return boxesOf(collectStaticTextSegments(block, *webArea));
    };
    auto selectionBox = [&]() -> std::vector<Rect> {
        if (auto b = markerBounds(*webArea, *selection)) return {*b};
        return {};
    };
    std::vector<Rect> rects;
    if (unit.isParagraph()) {
        // The runs just collected are the block's: measured as they are, not looked up again
        // (a second search and collection would cost as many calls once more).
        if (paragraphBlock) {
            rects = boxesOf(paragraphSegments);
            if (rects.empty()) rects = selectionBox();
        } else if (auto block = keptBlock ? keptBlock : blockElement(*webArea, hit, point)) {
            // Without a block there is nothing to measure here; the hit test below falls back.
            rects = segmentBoxes(*block);
            if (rects.empty()) rects = selectionBox();
        }
        // A paragraph is highlighted as one box around its runs, whereas the other units can keep
        // several rectangles.
        if (!rects.empty()) rects = {unionOf(rects)};
    } else if (resolution) {
        rects = boundsForSentence(*resolution, *webArea);
    } else {
        // One box around a selection that wraps would also cover neighbouring text on its first
        // and last lines, so it is used only when everything lies on one line.
        auto box = markerBounds(*webArea, *selection);
        if (box && liesOnOneLine(*webArea, *selection, *box))
            rects = {*box};
        else
            rects = lineRects(*selection, *text, *webArea);
    }

    // Rectangles away from the pointer are swapped for a coarser measure: the block's runs when
    // there is no resolution, then the box of the whole selection. If nothing can be measured, the
    // earlier rectangles stay and face the final hit test.
    if (!holdsPoint(rects, point)) {
        std::vector<Rect> replacement;
        if (resolution) {
            replacement = boundsForSentence(*resolution, *webArea);
        } else if (auto block = blockElement(*webArea, hit, point)) {
            replacement = segmentBoxes(*block);
        }
        if (replacement.empty()) replacement = selectionBox();
        if (!replacement.empty()) rects = std::move(replacement);
    }

    const std::vector<Rect> cleaned = OverlayGeometry::cleaned(rects);
    if (cleaned.empty()) return declined(true);

    // Clip to the visible part of the screen and of the web area.
    const auto [screenFrame, visibleFrame] = screenAround(point);
    Rect clip = visibleFrame;
    if (auto areaFrame = elementBounds(*webArea)) {
        const Rect both = areaFrame->intersection(clip);
        // A null intersection is ignored, here and for the field below, so a frame that misses the
        // clip entirely leaves it as it was instead of emptying it.
        if (!both.isNull()) clip = both;
    }
    // Text in an editable field shows only inside the field: a browser answers the positions of
    // the unscrolled text, and what is scrolled out of view is not on the screen.
    if (editable)
        if (auto fieldFrame = elementBounds(*editable)) {
            const Rect both = fieldFrame->intersection(clip);
            if (!both.isNull()) clip = both;
        }
    // The limits come from the full screen, not from the clip. A 1440 by 900 screen gives 1368 and
    // 810.
    const double maxW = 0.95 * screenFrame.width();
    const double maxH = 0.9 * screenFrame.height();
    std::vector<Rect> finalRects;
    for (const Rect& r : cleaned) {
        // Slivers of 2 points or less in either direction are dropped. Should nothing survive, the
        // unclipped rectangles are used, so clipping alone never declines a target.
        const Rect piece = r.intersection(clip);
        if (!piece.isNull() && piece.width() > 2 && piece.height() > 2) finalRects.push_back(piece);
    }
    if (finalRects.empty()) finalRects = cleaned;

    for (const Rect& r : finalRects)
        if (r.width() >= maxW && r.height() >= maxH) return declined(true);
    const Rect total = unionOf(finalRects);
    // Height alone counts here, whatever the width: on a screen 900 high the limit is 0.85 * 810 =
    // 688.5 points.
    if (total.height() >= 0.85 * maxH) {
        LVLog::write([&] {
            return "[chromiumTarget] REJECT: totalBounds excessively large (" +
                   logfmt::number(total.width()) + "x" + logfmt::number(total.height()) + ")";
        });
        return declined(true);
    }
    // The union is tried too, so that a pointer in the gap between two lines of the unit still
    // counts as a hit.
    if (!holdsPoint(finalRects, point) && !holdsPoint({total}, point)) {
        LVLog::write([&] {
            return "[chromiumTarget] REJECT: point=" + logfmt::point(point) +
                   " not in rects or totalBounds=" + logfmt::rect(total);
        });
        return declined(true);
    }

    // The web area's process id takes precedence; the hit's is kept when the area gives none.
    if (auto areaPid = ax.pid(*webArea)) pid = *areaPid;
    LVLog::write([&] {
        return "[chromiumTarget] SUCCESS: unit=" + describeUnit(unit) +
               ", text=" + logfmt::quoted(logfmt::firstCharacters(trimmed, 35)) +
               ", rects=" + std::to_string(finalRects.size());
    });
    // The text is trimmed, but markerSelection still spans any blanks at its ends, so the two need
    // not match exactly. The element is set only for editable text, and range stays empty because
    // the place in the page is given by markers.
    TextTarget target;
    target.text = trimmed;
    target.rects = std::move(finalRects);
    target.pid = pid;
    target.element = editable;
    target.isEditable = editable.has_value();
    target.webArea = webArea;
    target.markerSelection = selection;
    return Result{std::move(target), true};
}

}  // namespace lv
