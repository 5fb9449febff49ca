// The browser's accessibility elements: nodes of the page and its static-text runs.
#include "Platform/Sim/Apps/SimWebArea.hpp"

#include <atomic>

#include "Platform/Sim/Apps/WebLayout.hpp"

namespace lv::sim {

namespace {

// Ids start at 1 and each SimStaticText takes the next one when it is built, so a rebuilt run does
// not inherit the id of the run it replaces. The atomic increment keeps ids distinct even if runs
// are built on several threads. relayout() keys runsById_ by them.
std::atomic<std::uint64_t> gNextNodeId{1};

}  // namespace

SimWebElement::SimWebElement(std::string r, std::string s, WebKind k)
    : SimElement(std::move(r), Rect(), std::move(s)), kind(k) {}

// Secure fields are left out on purpose: the code paths that read text back test this, so a method
// that should also accept a secure field has to test kind separately. The disabled flag plays no
// part here.
bool SimWebElement::isTextEntry() const {
    return kind == WebKind::textField || kind == WebKind::textArea || contentEditable;
}

// The text is not stored in the element but cut out of the page's docText_, from the start of its
// first run to the end of its last. That includes the newline relayout() puts between flows: runs
// "ab" and "cd" in two flows give "ab\ncd", 5 units. Positions are UTF-16 units and hold only
// after relayout().
std::u16string SimWebElement::value() const {
    if (kind == WebKind::secureField) return secureValue_;
    auto area = webArea();
    // An element without runs has an empty value. The check against runs_.size() matters because
    // relayout() clears runs_ first, while elements keep their former run range until summarize()
    // renews it.
    if (!area || runEnd_ <= runBegin_ || runEnd_ > area->runs_.size()) return {};
    const SimStaticText* first = area->runs_[runBegin_];
    const SimStaticText* last = area->runs_[runEnd_ - 1];
    const std::int64_t start = first->globalStart_;
    const std::int64_t end = last->globalStart_ + std::int64_t(last->text_.size());
    return area->docText_.substr(std::size_t(start), std::size_t(end - start));
}

bool SimWebElement::setValue(const std::u16string& value) {
    if (kind == WebKind::secureField) {
        secureValue_ = value;
        // The caret goes behind the new text, as a length of 0 means nothing is selected.
        selectedRange = Range{std::int64_t(value.size()), 0};
        return true;
    }
    auto area = webArea();
    if (!area || !isTextEntry()) return false;
    // The parameter hides the method of the same name, hence this->value() to measure the present
    // text.
    return area->replaceText(*this, Range{0, std::int64_t(this->value().size())}, value);
}

bool SimWebElement::replaceSelection(const std::u16string& text) {
    if (kind == WebKind::secureField) {
        const std::int64_t n = std::int64_t(secureValue_.size());
        // The location is clamped before the length, whose limit depends on it; a location past
        // the end would make replace() throw. With "abcd", selection {3, 5} and text "x", loc is 3
        // and len is 1, giving "abcx" with the caret at 4.
        const std::int64_t loc = std::clamp<std::int64_t>(selectedRange.location, 0, n);
        const std::int64_t len = std::clamp<std::int64_t>(selectedRange.length, 0, n - loc);
        secureValue_.replace(std::size_t(loc), std::size_t(len), text);
        selectedRange = Range{loc + std::int64_t(text.size()), 0};
        return true;
    }
    auto area = webArea();
    if (!area || !isTextEntry()) return false;
    return area->replaceText(*this, selectedRange, text);
}

// Text comes back only if some was selected and its removal succeeded, so a caller never gets text
// that is still in the field. A secure field gives nothing, since isTextEntry() is false for it.
std::optional<std::u16string> SimWebElement::cutSelection() {
    if (!isTextEntry() || selectedRange.length <= 0) return std::nullopt;
    const std::u16string v = value();
    const std::int64_t n = std::int64_t(v.size());
    const std::int64_t loc = std::clamp<std::int64_t>(selectedRange.location, 0, n);
    const std::int64_t len = std::clamp<std::int64_t>(selectedRange.length, 0, n - loc);
    // Copied before replaceSelection() changes the text it comes from.
    std::u16string cut = v.substr(std::size_t(loc), std::size_t(len));
    if (cut.empty() || !replaceSelection(u"")) return std::nullopt;
    return cut;
}

// Unlike cutSelection(), this takes secure fields too, because nothing is read back from them.
bool SimWebElement::paste(const std::u16string& text) {
    if (disabled || !(isTextEntry() || kind == WebKind::secureField)) return false;
    return replaceSelection(text);
}

// Page attributes come first, then those of the element's kind, and whatever is left goes to
// SimElement. An empty class list, id, URL or description also falls through to it.
std::optional<AXValue> SimWebElement::attribute(std::string_view name) {
    if (name == "AXDOMClassList" && !classList.empty()) {
        AXValue::Array array;
        for (const auto& c : classList)
            array.push_back(AXValue(toUtf16(c)));
        return AXValue(std::move(array));
    }
    if (name == "AXDOMIdentifier" && !domId.empty()) return AXValue(toUtf16(domId));
    if (name == "AXURL" && !url.empty()) return AXValue(toUtf16(url));
    if (name == "AXDescription" && !description.empty()) return AXValue(toUtf16(description));
    if (name == "AXSelectedTextMarkerRange") {
        auto area = webArea();
        if (!area) return std::nullopt;
        if (auto r = area->selectedMarkerRange()) return AXValue(*r);
        return std::nullopt;
    }
    if (kind == WebKind::secureField) {
        // Returning here keeps these names from reaching SimElement::attribute(). The character
        // count is withheld with the text, as it would tell the length of the secret.
        if (name == "AXValue" || name == "AXSelectedText" || name == "AXNumberOfCharacters")
            return std::nullopt;
        if (name == "AXFocused") return AXValue(isFocused());
        if (name == "AXEnabled") return AXValue(!disabled);
    }
    if (isTextEntry()) {
        if (name == "AXValue") return AXValue(value());
        if (name == "AXNumberOfCharacters") return AXValue(std::int64_t(value().size()));
        if (name == "AXSelectedText") {
            const std::u16string v = value();
            const auto loc = std::size_t(
                std::clamp<std::int64_t>(selectedRange.location, 0, std::int64_t(v.size())));
            // substr() shortens a count that runs past the end but throws on a start beyond it, so
            // only the location needs an upper limit. With "hello" and selection {3, 10} the
            // result is "lo".
            return AXValue(
                v.substr(loc, std::size_t(std::max<std::int64_t>(0, selectedRange.length))));
        }
        if (name == "AXSelectedTextRange") return AXValue(selectedRange);
        if (name == "AXFocused") return AXValue(isFocused());
        if (name == "AXEditable" && contentEditable) return AXValue(true);
        if (name == "AXEnabled" && !contentEditable) return AXValue(!disabled);
    }
    return SimElement::attribute(name);
}

// The conditions mirror those in attribute(), so a change to one needs the same change in the
// other.
std::vector<std::string> SimWebElement::attributeNames() {
    auto names = SimElement::attributeNames();
    if (!classList.empty()) names.push_back("AXDOMClassList");
    if (!domId.empty()) names.push_back("AXDOMIdentifier");
    if (!url.empty()) names.push_back("AXURL");
    if (!description.empty()) names.push_back("AXDescription");
    names.push_back("AXSelectedTextMarkerRange");
    if (kind == WebKind::secureField) names.insert(names.end(), {"AXFocused", "AXEnabled"});
    if (isTextEntry()) {
        names.insert(names.end(), {"AXValue", "AXNumberOfCharacters", "AXSelectedText",
                                   "AXSelectedTextRange", "AXFocused"});
        names.push_back(contentEditable ? "AXEditable" : "AXEnabled");
    }
    return names;
}

std::optional<AXValue> SimWebElement::parameterized(std::string_view name,
                                                    const AXValue& parameter) {
    const auto& markerNames = SimWebArea::markerAttributeNames();
    if (std::find(markerNames.begin(), markerNames.end(), name) != markerNames.end()) {
        // Every node of the page answers the page's marker questions.
        if (auto area = webArea()) return area->parameterized(name, parameter);
        return std::nullopt;
    }
    if (isTextEntry() && (name == "AXStringForRange" || name == "AXBoundsForRange")) {
        auto area = webArea();
        auto r = parameter.asRange();
        const std::u16string v = value();
        // A range outside the text is refused, not clamped. An element without runs is refused
        // even for an empty range, since there is no first run to measure from.
        if (!area || !r || r->location < 0 || r->length < 0 || r->end() > std::int64_t(v.size()) ||
            runEnd_ <= runBegin_)
            return std::nullopt;
        if (name == "AXStringForRange")
            return AXValue(v.substr(std::size_t(r->location), std::size_t(r->length)));
        // Offsets in the element become offsets in the page's text: with the first run at 10,
        // range {2, 3} asks for the bounds of 12 to 15.
        const std::int64_t start = area->runs_[runBegin_]->globalStart_ + r->location;
        return AXValue(area->trueBounds(start, start + r->length));
    }
    return SimElement::parameterized(name, parameter);
}

std::vector<std::string> SimWebElement::parameterizedNames() {
    auto names = SimWebArea::markerAttributeNames();
    if (isTextEntry()) names.insert(names.end(), {"AXStringForRange", "AXBoundsForRange"});
    return names;
}

// Focus can be set even on a disabled field, but its text and selection cannot through these
// rules. For editable content AXValue is left to SimElement's answer.
bool SimWebElement::isSettable(std::string_view name) {
    if (kind == WebKind::secureField && name == "AXFocused") return true;
    if (isTextEntry()) {
        if (name == "AXFocused") return true;
        if (!disabled && (name == "AXSelectedTextRange" || name == "AXSelectedText")) return true;
        if (!disabled && !contentEditable && name == "AXValue") return true;
    }
    return SimElement::isSettable(name);
}

bool SimWebElement::setAttribute(std::string_view name, const AXValue& value) {
    // Recorded before any check, so writes holds refused attempts too, with the latest value for
    // each name.
    writes.insert_or_assign(std::string(name), value);
    if (!isSettable(name)) return false;
    auto area = webArea();
    const bool focusable = isTextEntry() || kind == WebKind::secureField;
    if (focusable && name == "AXFocused") {
        auto on = value.asBool();
        if (!on || !area) return false;
        auto self = std::static_pointer_cast<SimWebElement>(shared_from_this());
        if (*on)
            area->focus(self);
        else if (area->focusedElement() == self)
            area->focus(nullptr);
        return true;
    }
    if (isTextEntry() && name == "AXSelectedTextRange") {
        auto r = value.asRange();
        if (!r) return false;
        const std::int64_t n = std::int64_t(this->value().size());
        // The location is stored first because the length's limit uses it: with 5 units of text,
        // {4, 10} becomes {4, 1}.
        selectedRange.location = std::clamp<std::int64_t>(r->location, 0, n);
        selectedRange.length = std::clamp<std::int64_t>(r->length, 0, n - selectedRange.location);
        return true;
    }
    if (isTextEntry() && name == "AXSelectedText") {
        auto s = value.asString();
        return s && replaceSelection(*s);
    }
    if (isTextEntry() && name == "AXValue") {
        auto s = value.asString();
        return s && setValue(*s);
    }
    values.insert_or_assign(std::string(name), value);
    return true;
}

std::shared_ptr<SimElement> SimWebElement::hitTest(Point point) {
    if (kind != WebKind::inlineElement && kind != WebKind::staticText)
        return SimElement::hitTest(point);
    // Inline content is hit only on its line boxes, not on the whole of its bounding box.
    if (!frame.contains(point)) return nullptr;
    // Children are tried last to first, so the later one wins where two overlap. They come before
    // the hitTestable check, so an element that cannot be hit itself still passes hits on to its
    // children.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto hit = (*it)->hitTest(point)) return hit;
    if (!hitTestable) return nullptr;
    // For a link wrapped over two lines, a point beside the short second line lies in the frame
    // but in no fragment, and misses. An empty run has no fragments and is never hit, although
    // relayout() gives it a caret's frame.
    for (const Rect& r : fragments_)
        if (r.contains(point)) return shared_from_this();
    return nullptr;
}

bool SimWebElement::isFocused() const {
    auto area = webArea();
    return area && area->focusedElement().get() == this;
}

std::string SimWebElement::describe() const {
    std::string d = SimElement::describe();
    if (!domId.empty()) d += " #" + domId;
    if (kind == WebKind::staticText) {
        // The cast relies on the staticText kind being given only to SimStaticText objects;
        // summarize() relies on it as well.
        const auto& text = static_cast<const SimStaticText*>(this)->text();
        d += " \"" + toUtf8(std::u16string_view(text).substr(0, 24)) +
             (text.size() > 24 ? "...\"" : "\"");
    }
    return d;
}

SimStaticText::SimStaticText(std::u16string text)
    : SimWebElement("AXStaticText", "", WebKind::staticText),
      text_(std::move(text)),
      id_(gNextNodeId.fetch_add(1)) {}

// Offsets inside the run give that character's box, looked up in the flow; others give a caret box
// at the nearer end. For 5 units starting at 10 in the page, offset 5 gives the caret at 15 and
// offset -2 the one at 10.
Rect SimStaticText::charBox(std::int64_t offset) const {
    auto area = webArea();
    if (!area || !flow_) return Rect();
    if (offset >= 0 && offset < std::int64_t(text_.size()))
        return flow_->boxOf(flowOffset_ + offset);
    return area->caretBox(globalStart_ + std::clamp<std::int64_t>(offset, 0, text_.size()));
}

Rect SimStaticText::boundsOf(Range range) const {
    auto area = webArea();
    if (!area || !flow_) return Rect();
    const std::int64_t n = std::int64_t(text_.size());
    const std::int64_t a = std::clamp<std::int64_t>(range.location, 0, n);
    // With a as the lower limit the end cannot fall before the start: for 5 units, {3, 10} becomes
    // 3 to 5, and {7, 2} an empty span at 5.
    const std::int64_t b = std::clamp<std::int64_t>(range.end(), a, n);
    return area->trueBounds(globalStart_ + a, globalStart_ + b);
}

std::optional<AXValue> SimStaticText::attribute(std::string_view name) {
    if (name == "AXValue") return AXValue(text_);
    if (name == "AXNumberOfCharacters") return AXValue(std::int64_t(text_.size()));
    return SimWebElement::attribute(name);
}

std::vector<std::string> SimStaticText::attributeNames() {
    auto names = SimWebElement::attributeNames();
    names.insert(names.end(), {"AXValue", "AXNumberOfCharacters"});
    return names;
}

std::optional<AXValue> SimStaticText::parameterized(std::string_view name,
                                                    const AXValue& parameter) {
    if (name == "AXStringForRange" || name == "AXBoundsForRange") {
        auto r = parameter.asRange();
        // Ranges are checked strictly here, although boundsOf() would clamp them, so a caller
        // learns that its range was out of bounds.
        if (!r || r->location < 0 || r->length < 0 || r->end() > std::int64_t(text_.size()))
            return std::nullopt;
        if (name == "AXStringForRange")
            return AXValue(text_.substr(std::size_t(r->location), std::size_t(r->length)));
        // Text can be read before any layout, but bounds cannot; without this check boundsOf()
        // would answer with an empty Rect as if it were a real place.
        if (!flow_ || !webArea()) return std::nullopt;
        return AXValue(boundsOf(*r));
    }
    return SimWebElement::parameterized(name, parameter);
}

std::vector<std::string> SimStaticText::parameterizedNames() {
    std::vector<std::string> names = {"AXStringForRange", "AXBoundsForRange"};
    const auto& markerNames = SimWebArea::markerAttributeNames();
    names.insert(names.end(), markerNames.begin(), markerNames.end());
    return names;
}

}  // namespace lv::sim
