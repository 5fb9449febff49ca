/*
 * Answers the accessibility queries made of a simulated web page as a whole, and keeps track of
 * which of its elements has focus. A marker query decodes its parameter into a position, computes
 * on positions or on global offsets into the page text, and encodes the result as markers again.
 * Names not handled here go on to a base class. Focus has no field of its own: it is read from and
 * written to the values of the window and application found by walking up the parents.
 */
#include "Platform/Sim/Apps/SimWebArea.hpp"

#include "Platform/Sim/Apps/WebLayout.hpp"

namespace lv::sim {

// ---------------------------------------------------------------------------------------------
// The web area: attributes

std::optional<AXValue> SimWebArea::attribute(std::string_view name) {
    if (name == "AXURL") return AXValue(toUtf16(pageURL));
    if (name == "AXTitle") return AXValue(toUtf16(title));
    if (name == "AXLoaded") return AXValue(true);
    // A page without runs has no position to encode, so both names then fall through to the base
    // class. The end marker sits one past the last unit of the last run.
    if ((name == "AXStartTextMarker" || name == "AXEndTextMarker") && !runs_.empty()) {
        if (name == "AXStartTextMarker") return AXValue(encode(Pos{runs_.front(), 0}));
        return AXValue(encode(Pos{runs_.back(), std::int64_t(runs_.back()->text_.size())}));
    }
    return SimWebElement::attribute(name);
}

std::vector<std::string> SimWebArea::attributeNames() {
    auto names = SimWebElement::attributeNames();
    names.insert(names.end(),
                 {"AXURL", "AXTitle", "AXLoaded", "AXStartTextMarker", "AXEndTextMarker"});
    return names;
}

std::optional<AXValue> SimWebArea::parameterized(std::string_view name, const AXValue& parameter) {
    if (name == "AXTextMarkerForPosition") {
        auto point = parameter.asPoint();
        if (!point || webFaults.noMarkerForPosition) return std::nullopt;
        if (auto pos = positionForPoint(*point)) return AXValue(encode(*pos));
        return std::nullopt;
    }
    if (name == "AXTextMarkerRangeForUIElement") {
        auto element = parameter.asElement();
        if (!element) return std::nullopt;
        if (auto r = rangeForElement(simElement(*element).get())) return AXValue(*r);
        return std::nullopt;
    }
    if (name == "AXStringForTextMarkerRange" || name == "AXBoundsForTextMarkerRange" ||
        name == "AXLengthForTextMarkerRange") {
        auto range = parameter.asTextMarkerRange();
        auto span = range ? decodeRange(*range) : std::nullopt;
        if (!span) return std::nullopt;
        // The offsets come back in ascending order, so b - a is never negative, but the direction
        // the caller gave is lost. It is read again from the two markers: start 9 and end 4 give a
        // = 4, b = 9 and count as reversed.
        auto [a, b] = *span;
        // A range given end first holds nothing: no text and no bounds.
        if (decode(range->end)->global() < decode(range->start)->global()) {
            if (name == "AXStringForTextMarkerRange") return AXValue(std::u16string());
            if (name == "AXLengthForTextMarkerRange") return AXValue(std::int64_t(0));
            return std::nullopt;
        }
        // The line feed between blocks counts as a unit: in "ab\ncd", offsets 1 to 4 give "b\nc",
        // length 3.
        if (name == "AXStringForTextMarkerRange")
            return AXValue(docText_.substr(std::size_t(a), std::size_t(b - a)));
        if (name == "AXLengthForTextMarkerRange") return AXValue(b - a);
        if (auto r = boundsForRange(a, b)) return AXValue(*r);
        return std::nullopt;
    }
    const bool takesMarker =
        name == "AXNextTextMarkerForTextMarker" || name == "AXPreviousTextMarkerForTextMarker" ||
        name == "AXNextLineEndTextMarkerForTextMarker" || name == "AXUIElementForTextMarker" ||
        name == "AXSentenceTextMarkerRangeForTextMarker";
    // Goes straight to SimElement, passing over the SimWebElement override.
    if (!takesMarker) return SimElement::parameterized(name, parameter);
    auto marker = parameter.asTextMarker();
    auto pos = marker ? decode(*marker) : std::nullopt;
    if (!pos) return std::nullopt;
    std::optional<Pos> answer;
    if (name == "AXNextTextMarkerForTextMarker") answer = nextPosition(*pos);
    if (name == "AXPreviousTextMarkerForTextMarker") answer = previousPosition(*pos);
    if (name == "AXNextLineEndTextMarkerForTextMarker") answer = nextLineEnd(*pos);
    // The marker's own run decides, which matters where one run ends and the next starts at the
    // same global offset.
    if (name == "AXUIElementForTextMarker") return AXValue(pos->run->handle());
    if (name == "AXSentenceTextMarkerRangeForTextMarker") {
        auto sentence = sentenceAt(*pos);
        if (!sentence) return std::nullopt;
        auto [a, b] = *sentence;
        // Only the end can move here; the step is left out when sentences must stay inside one
        // run.
        if (!webFaults.sentencesWithinRuns) b = sentenceEndOverBlankLines(a, b);
        // The start is anchored in the run after it and the end in the run before it, so the range
        // does not begin at the tail of a preceding run or end at the head of a following one.
        Pos start = anchorAfter(a), end = anchorBefore(b);
        if (webFaults.sentencesWithinRuns) {
            // Global offsets become offsets in the marker's run: with a run starting at 40, a
            // sentence from 45 to 52 becomes 5 to 12.
            start = Pos{pos->run, a - pos->run->globalStart_};
            end = Pos{pos->run, b - pos->run->globalStart_};
        }
        return AXValue(AXTextMarkerRange{encode(start), encode(end)});
    }
    if (!answer) return std::nullopt;
    return AXValue(encode(*answer));
}

std::vector<std::string> SimWebArea::parameterizedNames() {
    return markerAttributeNames();
}

bool SimWebArea::isSettable(std::string_view name) {
    return name == "AXSelectedTextMarkerRange" || SimElement::isSettable(name);
}

bool SimWebArea::setAttribute(std::string_view name, const AXValue& value) {
    if (name != "AXSelectedTextMarkerRange") return SimWebElement::setAttribute(name, value);
    // Recorded before the value is checked, so a rejected write is kept too; a later write of the
    // same name replaces it.
    writes.insert_or_assign(std::string(name), value);
    auto range = value.asTextMarkerRange();
    return range && setSelectedMarkerRange(*range);
}

// ---------------------------------------------------------------------------------------------
// The web area: the window it sits in and the focused element

std::shared_ptr<SimElement> SimWebArea::window() const {
    for (auto e = parentElement(); e; e = e->parentElement())
        if (e->role == "AXWindow") return e;
    return nullptr;
}

std::shared_ptr<SimWebElement> SimWebArea::focusedElement() const {
    auto win = window();
    auto app = win ? win->parentElement() : nullptr;
    if (!app) return nullptr;
    auto it = app->values.find("AXFocusedUIElement");
    if (it == app->values.end()) return nullptr;
    auto handle = it->second.asElement();
    auto element = handle ? std::dynamic_pointer_cast<SimWebElement>(simElement(*handle)) : nullptr;
    // The application may have focus on an element of another page, which counts as no focus here.
    return element && owns(*element) ? element : nullptr;
}

void SimWebArea::focus(const std::shared_ptr<SimWebElement>& element) {
    auto win = window();
    auto app = win ? win->parentElement() : nullptr;
    if (!app) return;
    if (element) {
        const AXValue handle(element->handle());
        win->values.insert_or_assign("AXFocusedUIElement", handle);
        app->values.insert_or_assign("AXFocusedUIElement", handle);
        app->values.insert_or_assign("AXFocusedWindow", AXValue(win->handle()));
        return;
    }
    // Must be read before the loop, which erases the application's entry it is read from. When
    // focus is outside this page, nothing is cleared.
    auto previous = focusedElement();
    if (!previous) return;
    for (auto& holder : {win, app}) {
        auto it = holder->values.find("AXFocusedUIElement");
        // Each holder is compared separately, so an entry naming some other element survives.
        if (it != holder->values.end() && it->second == AXValue(previous->handle()))
            holder->values.erase(it);
    }
}

}  // namespace lv::sim
