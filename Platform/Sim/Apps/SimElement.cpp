/*
 * Implements the nodes of a simulated accessibility tree: a general node that answers attribute
 * queries from its fields and a map of extra values, and a text node that adds a string, a
 * selection and a layout built on demand. Line, range, bounds and point queries share that cached
 * layout with the drawing code, and the same horizontal scroll, so reported places match drawn
 * ones. Writes to the text, cuts and pastes end in setValue, which drops the layout and pulls the
 * selection back inside the text; the editing code then places the caret. Text offsets and lengths
 * count UTF-16 units.
 */
#include "Platform/Sim/Apps/SimElement.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lv::sim {

SimElement::SimElement(std::string r, Rect f, std::string s)
    : role(std::move(r)), subrole(std::move(s)), frame(f) {}

// Recurses through the whole subtree, so a branch built before it was attached takes over the
// process id when add() joins it to its parent.
void SimElement::setPid(pid_t p) {
    pid = p;
    for (auto& c : children)
        c->setPid(p);
}

// The fields are asked first and the values map last, so a map entry named AXRole, for example, is
// not reached. Role and subrole are widened char by char, which is a correct conversion for ASCII
// names only.
std::optional<AXValue> SimElement::attribute(std::string_view name) {
    if (name == "AXRole") return AXValue(std::u16string(role.begin(), role.end()));
    if (name == "AXSubrole") {
        if (subrole.empty()) return std::nullopt;
        return AXValue(std::u16string(subrole.begin(), subrole.end()));
    }
    // Parents own their children, so the link upwards is weak; a root, or a node whose parent is
    // gone, has no value here.
    if (name == "AXParent") {
        if (auto p = parent.lock()) return AXValue(p->handle());
        return std::nullopt;
    }
    // An application's windows are its direct children. For other roles AXWindows falls through to
    // the values map.
    if (name == "AXChildren" || (name == "AXWindows" && role == "AXApplication")) {
        AXValue::Array array;
        for (auto& c : children)
            array.push_back(AXValue(c->handle()));
        return AXValue(std::move(array));
    }
    if (hasFrame && name == "AXPosition") return AXValue(frame.origin);
    if (hasFrame && name == "AXSize") return AXValue(frame.size);
    if (hasFrame && name == "AXFrame") return AXValue(frame);
    auto it = values.find(name);
    if (it != values.end()) return it->second;
    return std::nullopt;
}

// AXParent is listed for a root too, although attribute() then answers nothing: a listed name does
// not promise a value.
std::vector<std::string> SimElement::attributeNames() {
    std::vector<std::string> names = {"AXRole", "AXParent", "AXChildren"};
    if (!subrole.empty()) names.push_back("AXSubrole");
    if (hasFrame) names.insert(names.end(), {"AXPosition", "AXSize", "AXFrame"});
    for (auto& [k, v] : values)
        names.push_back(k);
    return names;
}

std::optional<AXValue> SimElement::parameterized(std::string_view, const AXValue&) {
    return std::nullopt;
}

std::vector<std::string> SimElement::parameterizedNames() {
    return {};
}

bool SimElement::isSettable(std::string_view name) {
    return settableAttributes.count(name) > 0;
}

// The attempt is recorded before the settable check, so writes also holds refused values. An
// accepted value lands in the map that attribute() falls back to.
bool SimElement::setAttribute(std::string_view name, const AXValue& value) {
    writes.insert_or_assign(std::string(name), value);
    if (!isSettable(name)) return false;
    values.insert_or_assign(std::string(name), value);
    return true;
}

// Searches depth first: children are asked before the node itself, and a framed node that misses
// the point rules out its whole subtree. A node without a frame is not hit itself but still passes
// the point on to its children.
std::shared_ptr<SimElement> SimElement::hitTest(Point point) {
    if (hasFrame && !frame.contains(point)) return nullptr;
    // Later children are drawn over earlier ones.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto hit = (*it)->hitTest(point)) return hit;
    if (!hasFrame || !hitTestable) return nullptr;
    return shared_from_this();
}

// Role AXButton, subrole AXCloseButton and title Close give AXButton/AXCloseButton "Close".
std::string SimElement::describe() const {
    std::string d = role;
    if (!subrole.empty()) d += "/" + subrole;
    auto it = values.find("AXTitle");
    if (it != values.end())
        if (auto t = it->second.asString()) d += " \"" + std::string(t->begin(), t->end()) + "\"";
    return d;
}

SimTextElement::SimTextElement(std::string r, Rect f, std::u16string value)
    : SimElement(std::move(r), f), value_(std::move(value)) {
    // AXNumberOfCharacters is left out because it is derived from the value.
    settableAttributes.insert({"AXSelectedText", "AXSelectedTextRange", "AXValue", "AXFocused"});
}

// The location is clamped first, as the limit for the length depends on it. A selection {8, 4}
// becomes {8, 2} when the new text has 10 units, and {5, 0} when it has 5.
void SimTextElement::setValue(std::u16string value) {
    value_ = std::move(value);
    layout_.reset();
    const std::int64_t n = std::int64_t(value_.size());
    selectedRange.location = std::clamp<std::int64_t>(selectedRange.location, 0, n);
    selectedRange.length =
        std::clamp<std::int64_t>(selectedRange.length, 0, n - selectedRange.location);
}

void SimTextElement::setFont(TextStyle font) {
    font_ = std::move(font);
    layout_.reset();
}

// Builds the layout on first use and again when the width has changed. The returned reference
// lasts only until a later call rebuilds it or setValue or setFont drops it, so don't hold it
// across an edit.
const TextLayout& SimTextElement::layout() {
    // A frame resized since the last layout wraps the text again; one line never wraps.
    const double width = isSingleLine() ? std::numeric_limits<double>::infinity() : frame.width();
    // Infinity equals infinity, so resizing a one-line field does not cause a rebuild.
    if (!layout_ || !(layoutWidth_ == width)) {
        layoutWidth_ = width;
        LayoutOptions options{font_};
        options.breakLongWords = !isSingleLine();
        layout_ = std::make_unique<TextLayout>(value_, layoutWidth_, options);
    }
    return *layout_;
}

bool SimTextElement::isSingleLine() const {
    return role == "AXTextField" || role == "AXSearchField" || role == "AXComboBox";
}

// The result is subtracted from a layout x to get an x inside the frame. With a left-to-right line
// in a focused field 100 wide and the caret at 250, the scroll goes from 0 to 250 - 99 = 151,
// which puts the caret at 99, just inside the right edge. A right-to-left line ending at 60 starts
// with -40.
double SimTextElement::scrollX() {
    if (!isSingleLine()) return 0;
    const TextLayout& text = layout();
    // A right-to-left line starts at the field's right edge, as natural alignment puts it: a
    // short one stands at the right, a long one shows its beginning and runs out at the left.
    double scroll = text.isRightToLeft(0) ? text.lineRect(0).maxX() - frame.width() : 0;
    if (!focused) return scroll;
    // Just far enough that the caret shows.
    const std::int64_t caret =
        std::clamp<std::int64_t>(selectedRange.end(), 0, std::int64_t(value_.size()));
    const double caretX = text.boxOf(caret).minX();
    if (caretX - scroll > frame.width() - 1) scroll = caretX - (frame.width() - 1);
    if (caretX - scroll < 0) scroll = caretX;
    return scroll;
}

// Undoes the drawing offset: taking off the frame's origin gives a place in the frame, and adding
// the scroll gives one in the layout. Only x scrolls.
std::int64_t SimTextElement::indexAt(Point global) {
    return layout().indexAt(
        Point{global.x - frame.origin.x + scrollX(), global.y - frame.origin.y});
}

void setSelectionSource(cairo_t* cr, bool dark) {
    if (dark)
        cairo_set_source_rgb(cr, 0.25, 0.39, 0.55);
    else
        cairo_set_source_rgb(cr, 0.70, 0.84, 1.0);
}

// A secure element draws neither text nor highlight. One-line text is clipped, since scrolling can
// push it past either edge of the frame; wrapped text is drawn without a clip.
void SimTextElement::drawText(cairo_t* cr, bool dark) {
    if (secure) return;
    // The selection behind the text, line by line, in the system's highlight colour.
    const auto drawSelection = [&](Point origin) {
        if (selectedRange.length <= 0) return;
        const TextLayout& l = layout();
        // Saving and restoring keeps the highlight colour from leaking into the text, which is
        // drawn in the caller's source.
        cairo_save(cr);
        setSelectionSource(cr, dark);
        for (const Range& line : l.lines()) {
            const std::int64_t from = std::max(line.location, selectedRange.location);
            const std::int64_t to = std::min(line.end(), selectedRange.end());
            if (from >= to) continue;
            const Rect r = l.boundsOf(Range{from, to - from});
            cairo_rectangle(cr, origin.x + r.minX(), origin.y + r.minY(), r.width(), r.height());
        }
        cairo_fill(cr);
        cairo_restore(cr);
    };
    if (!isSingleLine()) {
        drawSelection(frame.origin);
        layout().draw(cr, frame.origin);
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, frame.minX(), frame.minY(), frame.width(), frame.height());
    cairo_clip(cr);
    const Point origin{frame.origin.x - scrollX(), frame.origin.y};
    drawSelection(origin);
    layout().draw(cr, origin);
    cairo_restore(cr);
}

// A secure element withholds its text, its selected text and even its length, but still answers
// the selected range and the focus.
std::optional<AXValue> SimTextElement::attribute(std::string_view name) {
    if (name == "AXValue" || name == "AXSelectedText" || name == "AXNumberOfCharacters") {
        if (secure) return std::nullopt;
        if (name == "AXNumberOfCharacters") return AXValue(std::int64_t(value_.size()));
        if (name == "AXValue") {
            // With the counter at 2, two reads return the old text; the third appends the suffix,
            // returns the new text and leaves the counter at -1, which stops further changes.
            if (changeValueAfterReads == 0) setValue(value_ + u" (edited)");
            if (changeValueAfterReads >= 0) --changeValueAfterReads;
            return AXValue(value_);
        }
        // substr throws when the location is past the end, so code that assigns selectedRange
        // directly must keep it inside the text.
        return AXValue(
            value_.substr(std::size_t(selectedRange.location), std::size_t(selectedRange.length)));
    }
    if (name == "AXSelectedTextRange") return AXValue(selectedRange);
    if (name == "AXFocused") return AXValue(focused);
    return SimElement::attribute(name);
}

std::vector<std::string> SimTextElement::attributeNames() {
    auto names = SimElement::attributeNames();
    names.insert(names.end(), {"AXValue", "AXSelectedText", "AXSelectedTextRange",
                               "AXNumberOfCharacters", "AXFocused"});
    return names;
}

std::optional<AXValue> SimTextElement::parameterized(std::string_view name,
                                                     const AXValue& parameter) {
    // The override comes before the secure check and can therefore answer for a secure element
    // too.
    if (answerOverride)
        if (auto answer = answerOverride(name, parameter)) return answer;
    if (secure) return std::nullopt;
    const std::int64_t n = std::int64_t(value_.size());
    const Point origin = frame.origin;
    if (name == "AXRangeForPosition") {
        auto p = parameter.asPoint();
        // A point no screen holds (not a number, or beyond any display) answers nothing.
        const Point local = p ? Point{p->x - origin.x, p->y - origin.y} : Point{};
        // The negated comparisons also refuse NaN, because a comparison with NaN is false.
        if (!p || !(std::abs(local.x) <= kLargestCoordinate) ||
            !(std::abs(local.y) <= kLargestCoordinate))
            return std::nullopt;
        // Has to come before the lookup, as value_[i] below needs a character to read.
        if (n == 0) return AXValue(Range{0, 0});
        std::int64_t i = indexAt(*p);
        // A high surrogate with a unit after it gives a range of 2, so the pair D83D DE00 is
        // returned whole.
        std::int64_t len = (value_[i] >= 0xD800 && value_[i] <= 0xDBFF && i + 1 < n) ? 2 : 1;
        return AXValue(Range{i, len});
    }
    if (name == "AXLineForIndex") {
        auto number = parameter.asNumber();
        auto index = number ? toInteger(*number) : std::nullopt;
        // Index n is accepted: it is the caret position after the last character.
        if (!index || *index < 0 || *index > n) return std::nullopt;
        return AXValue(layout().lineForIndex(*index));
    }
    if (name == "AXRangeForLine") {
        auto number = parameter.asNumber();
        auto line = number ? toInteger(*number) : std::nullopt;
        const auto& lines = layout().lines();
        if (!line || *line < 0 || *line >= std::int64_t(lines.size())) return std::nullopt;
        return AXValue(lines[std::size_t(*line)]);
    }
    if (name == "AXBoundsForRange") {
        auto r = parameter.asRange();
        // The empty range {n, 0} passes, while a range that reaches one unit past the text is
        // refused, not shortened.
        if (!r || r->location < 0 || r->length < 0 || r->end() > n) return std::nullopt;
        Rect b = layout().boundsOf(*r);
        // Where the text is drawn, scrolled as it is.
        return AXValue(Rect(b.origin.x + origin.x - scrollX(), b.origin.y + origin.y, b.size.width,
                            b.size.height));
    }
    if (name == "AXStringForRange") {
        auto r = parameter.asRange();
        if (!r || r->location < 0 || r->length < 0 || r->end() > n) return std::nullopt;
        return AXValue(value_.substr(std::size_t(r->location), std::size_t(r->length)));
    }
    return SimElement::parameterized(name, parameter);
}

std::vector<std::string> SimTextElement::parameterizedNames() {
    return {"AXLineForIndex", "AXRangeForLine", "AXStringForRange", "AXRangeForPosition",
            "AXBoundsForRange"};
}

// Only the focus of a secure element can be set; other writes are refused but still recorded by
// the base class.
bool SimTextElement::isSettable(std::string_view name) {
    if (secure && name != "AXFocused") return false;
    return SimElement::isSettable(name);
}

// The base call records the write and checks that it is allowed; the branches then carry the value
// into the fields that the queries and the layout read.
bool SimTextElement::setAttribute(std::string_view name, const AXValue& value) {
    if (!SimElement::setAttribute(name, value)) return false;
    const std::int64_t n = std::int64_t(value_.size());
    if (name == "AXSelectedTextRange") {
        auto r = value.asRange();
        if (!r) return false;
        // A range beyond the text is cut, not refused: {4, 100} on 6 units becomes {4, 2}.
        selectedRange.location = std::clamp<std::int64_t>(r->location, 0, n);
        selectedRange.length = std::clamp<std::int64_t>(r->length, 0, n - selectedRange.location);
    } else if (name == "AXFocused") {
        focused = value.asBool().value_or(false);
    } else if (name == "AXValue") {
        if (auto s = value.asString()) setValue(*s);
    } else if (name == "AXSelectedText") {
        auto s = value.asString();
        if (!s) return false;
        std::u16string v = value_;
        v.replace(std::size_t(selectedRange.location), std::size_t(selectedRange.length), *s);
        // Taken from the old selection before setValue can clamp it. Replacing {2, 3} with 5 units
        // leaves the caret at 7.
        const std::int64_t caret = selectedRange.location + std::int64_t(s->size());
        setValue(std::move(v));
        selectedRange = Range{caret, 0};
    }
    values.erase(std::string(name));
    return true;
}

// Copies the text out before erasing it and collapses the selection to its old start, where a
// paste straight afterwards would insert.
std::optional<std::u16string> SimTextElement::cutSelection() {
    if (secure || selectedRange.length <= 0) return std::nullopt;
    std::u16string cut =
        value_.substr(std::size_t(selectedRange.location), std::size_t(selectedRange.length));
    std::u16string v = value_;
    v.erase(std::size_t(selectedRange.location), std::size_t(selectedRange.length));
    const std::int64_t caret = selectedRange.location;
    setValue(std::move(v));
    selectedRange = Range{caret, 0};
    return cut;
}

// Only the role decides, so a secure field takes a paste as well.
bool SimTextElement::paste(const std::u16string& text) {
    // Only fields and text areas take typing; a static text or a label ignores the key.
    static const std::set<std::string, std::less<>> editableRoles{"AXTextField", "AXTextArea",
                                                                  "AXComboBox", "AXSearchField"};
    if (!editableRoles.count(role)) return false;
    const std::int64_t n = std::int64_t(value_.size());
    // selectedRange can be assigned from outside, and replace throws on a location past the end.
    const std::int64_t loc = std::clamp<std::int64_t>(selectedRange.location, 0, n);
    const std::int64_t len = std::clamp<std::int64_t>(selectedRange.length, 0, n - loc);
    std::u16string v = value_;
    std::u16string typed = text;
    if (role == "AXTextField" || role == "AXSearchField" || role == "AXComboBox")
        std::replace(typed.begin(), typed.end(), u'\n', u' ');  // one line
    v.replace(std::size_t(loc), std::size_t(len), typed);
    setValue(std::move(v));
    selectedRange = Range{loc + std::int64_t(typed.size()), 0};
    return true;
}

// Tests the frame whatever hasFrame says, whereas the base class does so only when it is set.
std::shared_ptr<SimElement> SimTextElement::hitTest(Point point) {
    if (!frame.contains(point)) return nullptr;
    return SimElement::hitTest(point);
}

std::shared_ptr<SimElement> makeElement(std::string role, Rect frame, std::string subrole) {
    return std::make_shared<SimElement>(std::move(role), frame, std::move(subrole));
}

std::shared_ptr<SimTextElement> makeTextElement(std::string role, Rect frame,
                                                std::u16string value) {
    return std::make_shared<SimTextElement>(std::move(role), frame, std::move(value));
}

// The cast gives null for a handle backed by another implementation. shared_from_this shares
// ownership with the tree, so the node must already be held by a shared_ptr, as the two factories
// above ensure.
std::shared_ptr<SimElement> simElement(const AXElement& element) {
    auto* impl = dynamic_cast<const SimElement*>(element.impl());
    if (!impl) return nullptr;
    return std::const_pointer_cast<SimElement>(impl->shared_from_this());
}

}  // namespace lv::sim
