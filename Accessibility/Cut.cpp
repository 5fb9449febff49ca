#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/PreferencesManager.hpp"
#include "Core/Utf16.hpp"
#include "Features/Selection/CutSelection.hpp"
#include "Platform/KeyCodes.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

using platform::AXElement;
using platform::AXTextMarkerRange;
using platform::AXValue;

constexpr std::int64_t kLargestFieldText = 200000;
constexpr int kAncestorLimit = 32;
constexpr double kPollDeadline = 0.3;
// The sleep after each attempt: 3 ms for the first 20, so a field that answers at once costs a
// few milliseconds, then 10 ms.
constexpr int kShortSleepAttempts = 20;
constexpr double kShortSleep = 0.003;
constexpr double kLongSleep = 0.01;

enum class Attempt { held, pending, abandon };

// Repeats `attempt` until it holds, gives up, or the deadline passes. `afterSleep` is asked after
// each sleep that leaves time on the clock; false ends the wait.
bool poll(const std::function<Attempt()>& attempt,
          const std::function<bool()>& afterSleep = nullptr) {
    auto& dispatch = platform::dispatch();
    const double deadline = dispatch.uptime() + kPollDeadline;
    for (int n = 1;; ++n) {
        switch (attempt()) {
            case Attempt::held:
                return true;
            case Attempt::abandon:
                return false;
            case Attempt::pending:
                break;
        }
        dispatch.sleep(n <= kShortSleepAttempts ? kShortSleep : kLongSleep);
        if (dispatch.uptime() >= deadline) return false;
        if (afterSleep && !afterSleep()) return false;
    }
}

bool startsWith(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Puts back what the pasteboard held before the cut wrote it, of every type, unless the cut got
// as far as posting Command-X or someone else (the application's own cut included) has written
// the pasteboard since: the change count must still be the one the cut's own write gave.
class PasteboardRestore {
public:
    PasteboardRestore() : previous_(platform::pasteboard().save()) {}
    ~PasteboardRestore() {
        if (!armed_) return;
        auto& pasteboard = platform::pasteboard();
        if (pasteboard.changeCount() != owned_) return;
        pasteboard.restore(previous_);
    }
    PasteboardRestore(const PasteboardRestore&) = delete;
    PasteboardRestore& operator=(const PasteboardRestore&) = delete;

    void wrote() {
        armed_ = true;
        owned_ = platform::pasteboard().changeCount();
    }
    void disarm() { armed_ = false; }

private:
    std::vector<platform::PasteboardItem> previous_;
    bool armed_ = false;
    std::int64_t owned_ = 0;
};

}  // namespace

bool AccessibilityReader::sameRange(const std::optional<AXValue>& value, Range range) {
    if (!value) return false;
    auto answered = value->asRange();
    return answered && *answered == range;
}

bool AccessibilityReader::isWithin(const AXElement& element, const AXElement& container,
                                   const std::optional<AXElement>& webArea) {
    AXElement current = element;
    for (int visited = 0; visited < kAncestorLimit; ++visited) {
        if (current == container) return true;
        // The web area bounds the search: an editor never encloses its own web area.
        if (webArea && current == *webArea) return false;
        auto parent = ax::parent(current);
        if (!parent) return false;
        current = *parent;
    }
    return false;
}

bool AccessibilityReader::focused(const AXElement& app, const TextTarget& target) {
    if (!target.element) return false;
    auto focus = ax::element(app, "AXFocusedUIElement");
    if (!focus) return false;
    if (*focus == *target.element) return true;
    if (!target.webArea) return false;

    // In a web editor the focus sits on the editable host while the caret's markers lie inside
    // the target element.
    const AXElement& webArea = *target.webArea;
    if (*focus == webArea || !isWithin(*target.element, *focus, target.webArea)) return false;
    auto selection = ax::attribute(webArea, "AXSelectedTextMarkerRange");
    auto markers = selection ? selection->asTextMarkerRange() : std::nullopt;
    if (!markers) return false;
    for (const auto& marker : {markers->start, markers->end}) {
        auto answer = ax::parameterized(webArea, "AXUIElementForTextMarker", AXValue(marker));
        auto holder = answer ? answer->asElement() : std::nullopt;
        if (!holder || !isWithin(*holder, *target.element, target.webArea)) return false;
    }
    return true;
}

bool AccessibilityReader::cut(const TextTarget& target, const std::function<bool()>& stillValid) {
    // The field's whole text: its value, or for a web editor without one, its marker text.
    auto fieldText = [&]() -> std::optional<std::u16string> {
        if (auto value = ax::string(*target.element, "AXValue")) return value;
        if (!target.webArea) return std::nullopt;
        auto answer = ax::parameterized(*target.webArea, "AXTextMarkerRangeForUIElement",
                                        AXValue(*target.element));
        auto range = answer ? answer->asTextMarkerRange() : std::nullopt;
        if (!range) return std::nullopt;
        return markerText(*target.webArea, *range);
    };
    auto selectedTextIs = [&](const std::u16string& expected) {
        return ax::string(*target.element, "AXSelectedText") == expected;
    };

    cutFailureReason = "editor-capability";
    if (!target.isEditable || !target.element || !stillValid() || !canReplaceText(*target.element))
        return false;
    const AXElement& element = *target.element;
    const auto text = fieldText();
    if (!text || std::int64_t(text->size()) > kLargestFieldText) return false;

    auto& ax = platform::accessibility();
    const AXElement app = ax.application(target.pid);
    ax.setMessagingTimeout(app, messagingTimeout);
    if (!stillValid()) return false;
    if (!focused(app, target)) ax.setAttribute(element, "AXFocused", AXValue(true));

    cutFailureReason = "select-highlighted-range";
    Range range;
    if (target.markerSelection && target.webArea) {
        const AXElement& webArea = *target.webArea;
        cutFailureReason = "resolve-editor-marker-range";
        auto answer = ax::parameterized(webArea, "AXTextMarkerRangeForUIElement", AXValue(element));
        auto elementRange = answer ? answer->asTextMarkerRange() : std::nullopt;
        if (!elementRange) return false;
        const AXTextMarkerRange prefixRange{elementRange->start, target.markerSelection->start};

        cutFailureReason = "resolve-editor-text-offset";
        auto prefix = markerText(webArea, prefixRange);
        auto selected = markerText(webArea, *target.markerSelection);
        if (!prefix || !selected) return false;
        if (!startsWith(*text, *prefix) || TextRange::trimmedText(*selected) != target.text)
            return false;
        const std::size_t within = selected->find(target.text);
        if (within == std::u16string::npos) return false;
        range = Range{std::int64_t(prefix->size() + within), std::int64_t(target.text.size())};
    } else {
        if (!target.range) return false;
        range = *target.range;
    }

    cutFailureReason = "validate-editor-text-offset";
    if (CutSelection::exactRange(*text, range, target.text) != range) return false;

    cutFailureReason = "set-editor-selection";
    if (!ax.setAttribute(element, "AXSelectedTextRange", AXValue(range))) return false;

    auto selectionIs = [&](Range expected) {
        return [&, expected] {
            return sameRange(ax::attribute(element, "AXSelectedTextRange"), expected)
                       ? Attempt::held
                       : Attempt::pending;
        };
    };

    cutFailureReason = "verify-editor-selection";
    if (!stillValid() || !poll(selectionIs(range), stillValid)) return false;

    cutFailureReason = "editor-focus-after-selection";
    if (!poll([&] {
            if (!stillValid()) return Attempt::abandon;
            return focused(app, target) ? Attempt::held : Attempt::pending;
        }))
        return false;

    cutFailureReason = "read-editor-selection";
    auto reported = ax::attribute(element, "AXSelectedTextRange");
    auto selection = reported ? reported->asRange() : std::nullopt;
    const std::int64_t textLength = std::int64_t(text->size());
    if (!selection || selection->location < 0 || selection->length <= 0 ||
        selection->location > textLength || selection->length > textLength - selection->location)
        return false;

    cutFailureReason = "match-highlighted-text";
    const auto exact = CutSelection::exactRange(*text, *selection, target.text);
    if (!exact) return false;

    cutFailureReason = "verify-exact-selection";
    if (!ax.setAttribute(element, "AXSelectedTextRange", AXValue(*exact))) return false;
    if (!stillValid() || !poll(selectionIs(*exact), stillValid)) return false;
    if (text->compare(std::size_t(exact->location), std::size_t(exact->length), target.text) != 0)
        return false;
    if (!selectedTextIs(target.text)) return false;
    // Compared through the same reading as the text itself, so that an editor whose value is no
    // string can be cut at all.
    if (fieldText() != *text) return false;
    if (!stillValid() || !focused(app, target)) return false;

    // From here until Command-X is posted, a stop gives the pasteboard back its old contents.
    cutFailureReason = "clipboard-or-context-changed";
    PasteboardRestore restore;
    auto& pasteboard = platform::pasteboard();
    pasteboard.clearContents();
    restore.wrote();
    if (!pasteboard.setString(toUtf8(target.text))) return false;
    restore.wrote();
    if (!stillValid() || !focused(app, target)) return false;
    if (!sameRange(ax::attribute(element, "AXSelectedTextRange"), *exact)) return false;
    if (fieldText() != *text) return false;
    if (!selectedTextIs(target.text)) return false;
    std::u16string expectedAfterCut = *text;
    expectedAfterCut.erase(std::size_t(exact->location), std::size_t(exact->length));

    cutFailureReason = "send-native-cut";
    auto& events = platform::events();
    auto keyDown = events.makeKeyboardEvent(platform::keyCode::x, true);
    auto keyUp = events.makeKeyboardEvent(platform::keyCode::x, false);
    if (!keyDown || !keyUp) return false;
    // The last look at the user's intent before anything reaches the field.
    if (!stillValid() || !focused(app, target)) return false;
    for (auto* event : {&*keyDown, &*keyUp}) {
        event->flags = platform::EventFlags::command;
        event->fields[platform::EventField::eventSourceUserData] = PreferencesManager::syntheticTag;
    }
    events.postToPid(target.pid, *keyDown);
    events.postToPid(target.pid, *keyUp);
    restore.disarm();

    // The key is out: what happened to the field decides the answer, whatever the user does now.
    cutFailureReason = "verify-native-deletion";
    if (!poll([&] {
            // A field that no longer answers has gone with its text.
            auto now = fieldText();
            return !now || *now == expectedAfterCut ? Attempt::held : Attempt::pending;
        }))
        return false;

    cutFailureReason.clear();
    return true;
}

}  // namespace lv
