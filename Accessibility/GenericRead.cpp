#include <algorithm>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

constexpr std::int64_t kLargestValue = 200000;
constexpr std::size_t kMostLines = 200;
constexpr int kViewportSearch = 8;
constexpr int kWebAreaSearch = 32;
constexpr double kPointTolerance = 4;

// A range answered by another process, kept inside a text of `length` units. Its end is never
// computed outright: location plus length of a hostile answer need not fit in 64 bits.
Range clampedRange(Range range, std::int64_t length) {
    const std::int64_t lo = std::clamp<std::int64_t>(range.location, 0, length);
    std::int64_t hi = lo;
    if (range.length > 0 && range.location < length) {
        if (range.location < 0)
            hi = std::clamp<std::int64_t>(range.location + range.length, lo, length);
        else
            hi = range.length >= length - range.location ? length : range.location + range.length;
    }
    return Range{lo, hi - lo};
}

}  // namespace

Rect AccessibilityReader::referenceScreenFrame() {
    auto& screens = platform::screens();
    if (auto main = screens.mainScreen()) return main->frame;
    auto all = screens.screens();
    if (!all.empty()) return all.front().frame;
    return Rect(0, 0, 1440, 900);
}

std::optional<Range> AccessibilityReader::rangeForPosition(const platform::AXElement& element,
                                                           Point point, std::int64_t length) {
    auto answer = ax::parameterized(element, "AXRangeForPosition", platform::AXValue(point));
    auto range = answer ? answer->asRange() : std::nullopt;
    if (!range) return std::nullopt;
    // The range comes from another process: keep it inside the value before it indexes anything.
    return clampedRange(*range, length);
}

std::optional<Range> AccessibilityReader::readRange(const platform::AXElement& element,
                                                    const std::u16string& value, Range pointRaw,
                                                    const SelectionUnit& unit) {
    const std::int64_t index = pointRaw.location;
    const auto* from = unit.rangeStart();
    if (!from) return TextRange::range(value, index, unit);

    const std::int64_t length = std::int64_t(value.size());
    auto atPointer = TextRange::range(value, index, SelectionUnit::sentence());
    auto startRaw = rangeForPosition(element, from->start, length);
    if (!startRaw) return atPointer;
    auto start = TextRange::range(value, startRaw->location, SelectionUnit::sentence());
    if (!start) start = startRaw;
    auto end = atPointer ? atPointer : clampedRange(pointRaw, length);
    const std::int64_t lo = std::min(start->location, end->location);
    const std::int64_t hi = std::max(start->end(), end->end());
    return Range{lo, hi - lo};
}

std::optional<std::vector<Rect>> AccessibilityReader::elementLineRects(
    const platform::AXElement& element, Range range) {
    std::vector<Rect> rects;
    std::int64_t position = range.location;
    while (position < range.end()) {
        if (rects.size() >= kMostLines) return std::nullopt;
        auto lineAnswer = ax::parameterized(element, "AXLineForIndex", platform::AXValue(position));
        auto line = lineAnswer ? lineAnswer->asNumber() : std::nullopt;
        // Passed back as given, but only when it can be a line number at all.
        if (!line || !toInteger(*line) || *line < 0) return std::nullopt;
        auto lineRangeAnswer =
            ax::parameterized(element, "AXRangeForLine", platform::AXValue(*line));
        auto lineRange = lineRangeAnswer ? lineRangeAnswer->asRange() : std::nullopt;
        if (!lineRange || lineRange->location < 0 || lineRange->length <= 0) return std::nullopt;
        auto piece = clampedRange(*lineRange, range.end()).intersection(range);
        if (!piece || piece->end() <= position) return std::nullopt;
        auto rect = bounds(element, *piece);
        if (!rect) return std::nullopt;
        rects.push_back(*rect);
        position = piece->end();
    }
    if (rects.empty()) return std::nullopt;
    return rects;
}

std::optional<TextTarget> AccessibilityReader::read(const platform::AXElement& element, Point point,
                                                    const SelectionUnit& unit) {
    auto pointAnswer = ax::parameterized(element, "AXRangeForPosition", platform::AXValue(point));
    auto pointRange = pointAnswer ? pointAnswer->asRange() : std::nullopt;
    if (!pointRange) return std::nullopt;
    auto value = ax::string(element, "AXValue");
    if (!value || std::int64_t(value->size()) > kLargestValue) return std::nullopt;

    auto range = readRange(element, *value, *pointRange, unit);
    if (!range || range->location < 0 || range->end() > std::int64_t(value->size()))
        return std::nullopt;

    auto rects = elementLineRects(element, *range);
    if (!rects) return std::nullopt;

    // An element that reports its whole frame for every range has no usable line geometry.
    const Rect screen = referenceScreenFrame();
    for (const Rect& r : *rects)
        if (r.width() >= 0.9 * screen.width() && r.height() >= 0.65 * screen.height())
            return std::nullopt;

    auto viewport = enclosingViewportBounds(element);
    // A field of one line shows only what fits in its frame: scrolled to its caret, the rest of
    // its text lies outside it. A text area's lines all lie inside its own frame.
    const std::string role = ax::role(element);
    const bool editable = canReplaceText(element, role);
    if (editable && (role == "AXTextField" || role == "AXSearchField" || role == "AXComboBox"))
        if (auto frame = elementBounds(element)) {
            const Rect both = viewport ? frame->intersection(*viewport) : *frame;
            if (!both.isNull()) viewport = both;
        }
    std::vector<Rect> clipped;
    for (const Rect& r : *rects) {
        Rect piece = viewport ? r.intersection(*viewport) : r;
        if (!piece.isNull() && piece.width() > 2 && piece.height() > 2) clipped.push_back(piece);
    }
    if (clipped.empty()) clipped = *rects;

    const bool underPoint = std::any_of(clipped.begin(), clipped.end(), [&](const Rect& r) {
        return r.insetBy(-kPointTolerance, -kPointTolerance).contains(point);
    });
    if (!underPoint) return std::nullopt;

    TextTarget target;
    target.text = value->substr(std::size_t(range->location), std::size_t(range->length));
    target.rects = std::move(clipped);
    target.pid = platform::accessibility().pid(element).value_or(0);
    target.element = element;
    target.range = *range;
    target.isEditable = editable;
    target.webArea = editableWebArea(element, target.pid);
    return target;
}

std::optional<Rect> AccessibilityReader::bounds(const platform::AXElement& element, Range range) {
    auto answer = ax::parameterized(element, "AXBoundsForRange", platform::AXValue(range));
    return answer ? answer->asRect() : std::nullopt;
}

std::optional<Rect> AccessibilityReader::elementBounds(const platform::AXElement& element) {
    auto position = ax::attribute(element, "AXPosition");
    auto size = ax::attribute(element, "AXSize");
    if (!position || !size) return std::nullopt;
    auto p = position->asPoint();
    auto s = size->asSize();
    if (!p || !s || s->width <= 0 || s->height <= 0) return std::nullopt;
    return Rect(*p, *s);
}

std::optional<Rect> AccessibilityReader::enclosingViewportBounds(
    const platform::AXElement& element) {
    platform::AXElement current = element;
    for (int visited = 0; visited < kViewportSearch; ++visited) {
        const std::string role = ax::role(current);
        if (role == "AXScrollArea" || role == "AXWebArea") {
            if (auto frame = elementBounds(current)) return frame;
        } else if (role == "AXWindow") {
            return elementBounds(current);
        }
        auto parent = ax::parent(current);
        if (!parent) return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

std::optional<platform::AXElement> AccessibilityReader::editableWebArea(
    const platform::AXElement& element, pid_t pid) {
    auto app = platform::workspace().runningApplication(pid);
    if (!app || !app->bundleIdentifier || !isChromiumBundleID(*app->bundleIdentifier))
        return std::nullopt;
    platform::AXElement current = element;
    for (int visited = 0; visited < kWebAreaSearch; ++visited) {
        if (ax::subrole(current) == "AXSecureTextField") return std::nullopt;
        if (ax::role(current) == "AXWebArea") return current;
        auto parent = ax::parent(current);
        if (!parent) return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

bool AccessibilityReader::canReplaceText(const platform::AXElement& element) {
    return canReplaceText(element, ax::role(element));
}

bool AccessibilityReader::canReplaceText(const platform::AXElement& element,
                                         const std::string& role) {
    if (role != "AXTextArea" && role != "AXTextField" && ax::boolean(element, "AXEditable") != true)
        return false;
    if (ax::subrole(element) == "AXSecureTextField") return false;
    if (ax::boolean(element, "AXEnabled") == false) return false;
    if (ax::boolean(element, "AXReadOnly") == true) return false;
    return platform::accessibility().isAttributeSettable(element, "AXSelectedText").value_or(false);
}

}  // namespace lv
