#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/EditableCapabilities.hpp"
#include "Accessibility/EditablePolicy.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

constexpr int kPointerWalk = 6;     // the hit and five ancestors
constexpr int kCaretAncestors = 4;  // ancestors of the hit tried for a caret
constexpr double kCaretWidth = 2;
constexpr double kFieldCaretInset = 8;
constexpr double kFieldCaretShare = 0.7;
constexpr double kFieldCaretTallest = 20;

// Roles that the pointer walk and the field-frame caret accept as text input. Narrower than the
// paste rule's list: a combo box under the pointer may be a plain pop-up.
constexpr std::array<std::string_view, 3> kPointerTextRoles = {"AXTextField", "AXTextArea",
                                                               "AXSearchField"};

bool isPointerTextRole(const std::string& role) {
    return std::find(kPointerTextRoles.begin(), kPointerTextRoles.end(), role) !=
           kPointerTextRoles.end();
}

// A rectangle from another process that can anchor a caret: not null, some height, and finite
// everywhere, so that garbage never positions a window.
bool usable(const std::optional<Rect>& r) {
    return r && !r->isNull() && r->height() > 0 && std::isfinite(r->origin.x) &&
           std::isfinite(r->origin.y) && std::isfinite(r->size.width) &&
           std::isfinite(r->size.height);
}

// Makes sure a browser process has its tree switched on, then answers its application element.
platform::AXElement preparedApplication(AccessibilityReader& reader, pid_t appPID) {
    if (reader.preparedChromePID() != appPID) {
        std::optional<std::string> bundleIdentifier;
        if (auto app = platform::workspace().runningApplication(appPID))
            bundleIdentifier = app->bundleIdentifier;
        reader.prepare(appPID, bundleIdentifier);
    }
    auto& accessibility = platform::accessibility();
    auto app = accessibility.application(appPID);
    accessibility.setMessagingTimeout(app, AccessibilityReader::messagingTimeout);
    return app;
}

std::optional<platform::AXElement> elementAt(const platform::AXElement& app, Point point) {
    return platform::accessibility().elementAtPosition(app, float(point.x), float(point.y));
}

std::optional<Rect> markerRangeBounds(AccessibilityReader& reader,
                                      const platform::AXElement& element) {
    auto value = ax::attribute(element, "AXSelectedTextMarkerRange");
    auto range = value ? value->asTextMarkerRange() : std::nullopt;
    if (!range) return std::nullopt;
    auto rect = reader.markerBounds(element, *range);
    if (!usable(rect)) return std::nullopt;
    return rect;
}

// The caret from the element's selected range: the selection's own bounds, else a thin caret
// beside the character at or before an empty selection.
std::optional<Rect> rangeCaret(AccessibilityReader& reader, const platform::AXElement& element) {
    auto value = ax::attribute(element, "AXSelectedTextRange");
    auto range = value ? value->asRange() : std::nullopt;
    if (!range) return std::nullopt;
    if (auto whole = reader.bounds(element, *range); usable(whole)) return whole;
    if (range->length != 0) return std::nullopt;
    if (auto at = reader.bounds(element, Range{range->location, 1}); usable(at))
        return Rect(at->minX(), at->minY(), kCaretWidth, at->height());
    // At the end of a line the character at the caret often has no box; use the one before it.
    if (range->location > 0) {
        if (auto before = reader.bounds(element, Range{range->location - 1, 1}); usable(before))
            return Rect(before->maxX(), before->minY(), kCaretWidth, before->height());
    }
    return std::nullopt;
}

// A caret drawn inside a text field's frame when the field tells nothing finer.
std::optional<Rect> fieldCaret(const platform::AXElement& element) {
    if (!isPointerTextRole(ax::role(element)) && ax::boolean(element, "AXEditable") != true)
        return std::nullopt;
    auto positionValue = ax::attribute(element, "AXPosition");
    auto sizeValue = ax::attribute(element, "AXSize");
    auto position = positionValue ? positionValue->asPoint() : std::nullopt;
    auto size = sizeValue ? sizeValue->asSize() : std::nullopt;
    if (!position || !size) return std::nullopt;
    if (!(size->width > 0) || !(size->height > 0)) return std::nullopt;
    const double h = std::min(kFieldCaretShare * size->height, kFieldCaretTallest);
    Rect caret(position->x + kFieldCaretInset, position->y + (size->height - h) / 2, kCaretWidth,
               h);
    if (!usable(caret)) return std::nullopt;
    return caret;
}

}  // namespace

bool AccessibilityReader::focusedEditable(pid_t appPID) {
    const auto app = preparedApplication(*this, appPID);
    auto focused = ax::element(app, "AXFocusedUIElement");
    if (!focused) {
        auto window = ax::element(app, "AXFocusedWindow");
        if (!window) return false;
        focused = ax::element(*window, "AXFocusedUIElement");
        if (!focused) return false;
    }
    // A focus owned by another process (a system dialog, say) is not this application's field.
    if (platform::accessibility().pid(*focused) != appPID) return false;
    return EditablePolicy::allowsPaste(EditableCapabilities::of(*focused));
}

bool AccessibilityReader::isEditableElement(Point point, pid_t appPID) {
    const auto app = preparedApplication(*this, appPID);
    auto current = elementAt(app, point);
    if (!current) return focusedEditable(appPID);
    for (int visited = 0; visited < kPointerWalk; ++visited) {
        if (ax::subrole(*current) == "AXSecureTextField") return false;
        if (isPointerTextRole(ax::role(*current))) return true;
        if (ax::boolean(*current, "AXEditable") == true) return true;
        if (visited + 1 == kPointerWalk) break;
        current = ax::parent(*current);
        if (!current) break;
    }
    return focusedEditable(appPID);
}

std::optional<Rect> AccessibilityReader::caretPosition(pid_t appPID,
                                                       std::optional<Point> mousePoint) {
    const auto app = preparedApplication(*this, appPID);

    std::vector<platform::AXElement> candidates;
    if (auto focused = ax::element(app, "AXFocusedUIElement")) candidates.push_back(*focused);
    if (auto window = ax::element(app, "AXFocusedWindow"))
        if (auto focused = ax::element(*window, "AXFocusedUIElement"))
            candidates.push_back(*focused);
    if (mousePoint) {
        auto current = elementAt(app, *mousePoint);
        for (int ancestors = 0; current && ancestors <= kCaretAncestors; ++ancestors) {
            candidates.push_back(*current);
            if (ancestors == kCaretAncestors) break;
            current = ax::parent(*current);
        }
    }

    for (const auto& candidate : candidates) {
        if (auto caret = rangeCaret(*this, candidate)) return caret;
        if (auto caret = markerRangeBounds(*this, candidate)) return caret;
    }

    // A web field often keeps its selection on the web area rather than on the focused element.
    auto [webArea, webAreaPID] = cachedWebArea();
    if (webArea && webAreaPID == appPID)
        if (auto caret = markerRangeBounds(*this, *webArea)) return caret;

    for (const auto& candidate : candidates)
        if (auto caret = fieldCaret(candidate)) return caret;
    return std::nullopt;
}

}  // namespace lv
