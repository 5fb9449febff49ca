/*
 * Checks what the reader says about the place where text would go: whether the focused element or
 * the one under the pointer takes text, and where the caret is. Tests build simulated elements in
 * a window, report one as focused by writing the focus attributes, and ask the reader. Tables go
 * through the paste rule and two ways of placing a caret, from a range's boxes and from a field's
 * frame. Faults and scripted geometry take answers away, so that a fallback can be seen to step
 * in. The last tests ask for the caret on a web page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/EditableCapabilities.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;
using sim::Fault;
using sim::SimElement;

// Gives failure messages a readable rectangle, with none kept apart from a rectangle of zeros.
std::string shown(const std::optional<Rect>& r) {
    if (!r) return "none";
    std::ostringstream out;
    out << "{" << r->origin.x << ", " << r->origin.y << ", " << r->size.width << ", "
        << r->size.height << "}";
    return out.str();
}

// An element whose range and marker geometry the test scripts: only listed ranges have boxes,
// the way a field answers nothing for the character at the end of a line.
class ScriptedField : public SimElement {
public:
    ScriptedField(std::string role, Rect frame) : SimElement(std::move(role), frame) {}

    // Keyed by location and length and matched exactly: a box for {5, 1} says nothing about {5, 0}
    // or {4, 2}.
    std::map<std::pair<std::int64_t, std::int64_t>, Rect> boxes;
    // One answer for whichever marker range is asked about. While it is none, the base element
    // answers.
    std::optional<Rect> markerBox;

    std::optional<AXValue> parameterized(std::string_view name, const AXValue& parameter) override {
        if (name == "AXBoundsForRange") {
            // A parameter that isn't a range gets no answer, and neither does an unlisted range.
            // Both stop here without asking the base element, whose own geometry would otherwise
            // get into the results.
            auto r = parameter.asRange();
            if (!r) return std::nullopt;
            auto it = boxes.find({r->location, r->length});
            if (it == boxes.end()) return std::nullopt;
            return AXValue(it->second);
        }
        if (name == "AXBoundsForTextMarkerRange" && markerBox && parameter.asTextMarkerRange())
            return AXValue(*markerBox);
        return SimElement::parameterized(name, parameter);
    }
};

// The contents don't matter to these tests: ScriptedField only checks that it was handed a marker
// range, so a value of the right type is enough.
const AXTextMarkerRange kMarkers{AXTextMarker{{1, 2}}, AXTextMarker{{1, 7}}};

class EditabilityTest : public SimTest {
protected:
    EditabilityTest() : app(sim().addApplication("com.example.notes", "Notes")) {
        window = app.addWindow("Note", Rect(100, 100, 800, 600));
        sim().activate(app.pid);
    }

    // Writes just the attribute that the application reports, so a test can also name an element
    // that belongs to another process.
    void focus(const std::shared_ptr<SimElement>& e) {
        app.element->values.insert_or_assign("AXFocusedUIElement", AXValue(e->handle()));
    }
    // The second route to a focus: the application names its window, and the window names the
    // element. The application's own focused element is left as it was, so a test can set both
    // routes or just this one.
    void focusInWindow(const std::shared_ptr<SimElement>& e) {
        app.element->values.insert_or_assign("AXFocusedWindow", AXValue(window->handle()));
        window->values.insert_or_assign("AXFocusedUIElement", AXValue(e->handle()));
    }
    std::shared_ptr<ScriptedField> scripted(std::string role, Rect frame) {
        return window->add(std::make_shared<ScriptedField>(std::move(role), frame));
    }
    // A chain of `depth` groups inside `top`; answers the innermost.
    std::shared_ptr<SimElement> nest(std::shared_ptr<SimElement> top, int depth) {
        // A new group takes the frame of its parent, so a point inside the outermost element hits
        // the innermost group, and a walk upwards starts there. With depth 5, the outermost is the
        // sixth element, counting the one hit as the first.
        for (int i = 0; i < depth; ++i)
            top = top->add(sim::makeElement("AXGroup", top->frame));
        return top;
    }

    sim::SimApp& app;
    std::shared_ptr<SimElement> window;
    // One reader for each test, since it carries state from call to call, such as the cached web
    // area and the process it has prepared.
    AccessibilityReader reader;
};

// --- What one element allows -------------------------------------------------------------------

TEST_F(EditabilityTest, CapabilitiesAreReadFromTheElement) {
    // A bare group reports none of the attributes asked about, so it shows the defaults: enabled
    // is true when nothing is said, and the other flags are false.
    auto bare = window->add(sim::makeElement("AXGroup", Rect(100, 100, 50, 50)));
    EditableCapabilities none = EditableCapabilities::of(bare->handle());
    EXPECT_EQ(none.role, "AXGroup");
    EXPECT_TRUE(none.enabled);  // no "AXEnabled" at all
    EXPECT_FALSE(none.secure || none.readOnly || none.explicitlyEditable || none.valueWritable ||
                 none.stringValue || none.selectedTextWritable || none.selectedRangeAvailable);

    // The other extreme turns on the flags that were false above. They are recorded independently,
    // so one element can be secure, read-only and explicitly editable at once; weighing them
    // against each other is the paste rule's part.
    auto field = window->add(sim::makeTextElement("AXTextField", Rect(200, 200, 300, 22), u"x"));
    field->subrole = "AXSecureTextField";
    field->values.insert_or_assign("AXEnabled", AXValue(false));
    field->values.insert_or_assign("AXReadOnly", AXValue(true));
    field->values.insert_or_assign("AXEditable", AXValue(true));
    EditableCapabilities all = EditableCapabilities::of(field->handle());
    EXPECT_EQ(all.role, "AXTextField");
    EXPECT_FALSE(all.enabled);
    EXPECT_TRUE(all.secure && all.readOnly && all.explicitlyEditable && all.valueWritable &&
                all.stringValue && all.selectedTextWritable && all.selectedRangeAvailable);

    // A settability query that fails counts as not settable.
    field->faults.insert_or_assign("settable:AXValue", Fault::fail);
    // The false set above gives way to a string. The true below shows that text in this attribute
    // doesn't disable an element, whatever it says.
    field->values.insert_or_assign("AXEnabled", AXValue(u"yes"));
    EditableCapabilities odd = EditableCapabilities::of(field->handle());
    EXPECT_FALSE(odd.valueWritable);
    EXPECT_TRUE(odd.enabled);  // not a Boolean: counts as enabled
}

struct FocusCase {
    std::string name;
    // A factory and not an element, because the table is built before a fixture and its window
    // exist.
    std::function<std::shared_ptr<SimElement>(SimElement& window)> make;
    bool allowsPaste;
};

class FocusedEditableByElement : public EditabilityTest,
                                 public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusedEditableByElement, FollowsThePasteRule) {
    auto element = GetParam().make(*window);
    // Only the application's focus is set, so the answer doesn't depend on the route through the
    // window.
    focus(element);
    EXPECT_EQ(reader.focusedEditable(app.pid), GetParam().allowsPaste);
}

// A full text element that has a string value, a selection range and settable attributes of its
// own, so a refusing row needs to spoil just one thing on it.
std::shared_ptr<SimElement> textField(SimElement& w, std::string role = "AXTextField") {
    return w.add(sim::makeTextElement(std::move(role), Rect(200, 200, 300, 22), u"Hello"));
}

std::shared_ptr<SimElement> group(SimElement& w, std::string role,
                                  std::map<std::string, AXValue, std::less<>> values,
                                  std::set<std::string, std::less<>> settable = {}) {
    auto e = w.add(sim::makeElement(std::move(role), Rect(200, 300, 300, 100)));
    // Replaces the whole map, and the next line the whole set, so the element reports no values
    // beyond those the row lists and a row isolates one reason.
    e->values = std::move(values);
    e->settableAttributes = std::move(settable);
    return e;
}

// A secure subrole, a false AXEnabled or a true AXReadOnly refuses an otherwise good field. After
// that a text, combo box or search field role is enough, and so is AXEditable on a plain group.
// Failing those, a string value needs company, either a readable selection range or a settable
// selected text: draft with the range {5, 0} passes, while label alone does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusedEditableByElement,
    ::testing::Values(
        FocusCase{"TextField", [](SimElement& w) { return textField(w); }, true},
        FocusCase{"TextAreaWithoutEnabledAttribute",
                  [](SimElement& w) { return textField(w, "AXTextArea"); }, true},
        FocusCase{"SecureFieldClaimingEditable",
                  [](SimElement& w) {
                      // The claim to be editable is there to be overruled: a text field passes
                      // even without it, so the row shows that the secure subrole outranks both.
                      auto f = textField(w);
                      f->subrole = "AXSecureTextField";
                      f->values.insert_or_assign("AXEditable", AXValue(true));
                      return f;
                  },
                  false},
        FocusCase{"Disabled",
                  [](SimElement& w) {
                      auto f = textField(w);
                      f->values.insert_or_assign("AXEnabled", AXValue(false));
                      return f;
                  },
                  false},
        FocusCase{"ReadOnly",
                  [](SimElement& w) {
                      auto f = textField(w);
                      f->values.insert_or_assign("AXReadOnly", AXValue(true));
                      return f;
                  },
                  false},
        FocusCase{"ComboBoxByRole", [](SimElement& w) { return group(w, "AXComboBox", {}); }, true},
        FocusCase{"SearchFieldByRole", [](SimElement& w) { return group(w, "AXSearchField", {}); },
                  true},
        FocusCase{"ExplicitlyEditableGroup",
                  [](SimElement& w) {
                      return group(w, "AXGroup", {{"AXEditable", AXValue(true)}});
                  },
                  true},
        FocusCase{"WebTextAreaWithStringAndReadableRange",
                  [](SimElement& w) {
                      // The selection is empty and stands at 5, the end of draft. A range without
                      // length still counts as a readable one.
                      return group(w, "AXGroup",
                                   {{"AXValue", AXValue(u"draft")},
                                    {"AXSelectedTextRange", AXValue(Range{5, 0})}});
                  },
                  true},
        FocusCase{
            "StringWithWritableSelectedText",
            [](SimElement& w) {
                return group(w, "AXGroup", {{"AXValue", AXValue(u"draft")}}, {"AXSelectedText"});
            },
            true},
        FocusCase{"StringAlone",
                  [](SimElement& w) {
                      return group(w, "AXStaticText", {{"AXValue", AXValue(u"label")}});
                  },
                  false},
        // A writable value is recorded but is no reason to paste.
        FocusCase{"WritableNonStringValueWithRange",
                  [](SimElement& w) {
                      // The number decides: with a string in place of 0.5, either the range or the
                      // settable selected text would be enough.
                      return group(w, "AXSlider",
                                   {{"AXValue", AXValue(0.5)},
                                    {"AXSelectedTextRange", AXValue(Range{0, 0})}},
                                   {"AXValue", "AXSelectedText"});
                  },
                  false},
        FocusCase{"Button", [](SimElement& w) { return group(w, "AXButton", {}); }, false}),
    [](const auto& info) { return info.param.name; });

// --- Where the focus is found ------------------------------------------------------------------

TEST_F(EditabilityTest, FocusedEditableFallsBackToTheFocusedWindow) {
    auto field = textField(*window);
    // The field exists in the window, but no attribute names it as focused, and the reader doesn't
    // go looking for one.
    EXPECT_FALSE(reader.focusedEditable(app.pid));  // no focus anywhere

    focusInWindow(field);
    EXPECT_TRUE(reader.focusedEditable(app.pid));

    // An application focus that is no element does not hide the window's.
    app.element->values.insert_or_assign("AXFocusedUIElement", AXValue(u"not an element"));
    EXPECT_TRUE(reader.focusedEditable(app.pid));

    // With both routes spoilt there is nothing left to ask. A value of the wrong type and a
    // missing attribute, tried next, end alike.
    window->values.insert_or_assign("AXFocusedUIElement", AXValue(u"not an element"));
    EXPECT_FALSE(reader.focusedEditable(app.pid));
    window->values.erase("AXFocusedUIElement");
    EXPECT_FALSE(reader.focusedEditable(app.pid));
}

TEST_F(EditabilityTest, FocusOwnedByAnotherProcessIsRefused) {
    auto& dialog = sim().addApplication("com.example.dialog", "Dialog");
    auto dialogWindow = dialog.addWindow("Password", Rect(500, 300, 300, 200));
    auto foreign =
        dialogWindow->add(sim::makeTextElement("AXTextField", Rect(520, 320, 200, 22), u"secret"));
    focus(foreign);
    // The application names this field as its focus, yet the field belongs to the dialog's
    // process. The reader has to compare the element's own process with the one it was asked
    // about.
    EXPECT_FALSE(reader.focusedEditable(app.pid));

    auto own = textField(*window);
    focus(own);
    EXPECT_TRUE(reader.focusedEditable(app.pid));
    own->faults.insert_or_assign("pid", Fault::fail);  // the owner cannot be told
    EXPECT_FALSE(reader.focusedEditable(app.pid));
}

// --- The element under the pointer -------------------------------------------------------------

TEST_F(EditabilityTest, PointerWalkFindsTextRolesAndExplicitEditability) {
    auto area = window->add(sim::makeElement("AXTextArea", Rect(100, 100, 400, 300)));
    auto inner = nest(area, 5);  // the text area is the sixth element of the walk
    // No focus is set in this test, so a true can come only from the walk, which takes in the
    // element hit and up to five above it.
    EXPECT_TRUE(reader.isEditableElement(Point{150, 150}, app.pid));

    // Placed to the right of the text area, which ends at x = 500, so the point at x = 600 misses
    // that one. Here AXEditable on a group two levels above the hit decides, and not a role.
    auto editable = window->add(sim::makeElement("AXGroup", Rect(500, 100, 300, 300)));
    editable->values.insert_or_assign("AXEditable", AXValue(true));
    nest(editable, 2);
    EXPECT_TRUE(reader.isEditableElement(Point{600, 150}, app.pid));

    auto search = window->add(sim::makeElement("AXSearchField", Rect(100, 450, 200, 22)));
    EXPECT_TRUE(reader.isEditableElement(Point{150, 460}, app.pid));
    (void)inner;
    (void)search;
}

TEST_F(EditabilityTest, PointerWalkBeyondSixElementsAsksTheFocus) {
    auto area = window->add(sim::makeElement("AXTextArea", Rect(100, 100, 400, 300)));
    nest(area, 6);  // the text area would be the seventh element
    // One group more than in the test before puts the text area out of reach. The pointer stays
    // where it is for the second question, so the change from false to true comes from the focus
    // alone.
    EXPECT_FALSE(reader.isEditableElement(Point{150, 150}, app.pid));

    focus(textField(*window));
    EXPECT_TRUE(reader.isEditableElement(Point{150, 150}, app.pid));
}

TEST_F(EditabilityTest, SecureFieldUnderThePointerIsRefusedAtOnce) {
    auto secure = window->add(sim::makeTextElement("AXTextField", Rect(100, 100, 300, 22), u"pw"));
    secure->subrole = "AXSecureTextField";
    secure->secure = true;
    focus(textField(*window));  // an editable focus does not rescue it
    // A secure field ends the question here, where other elements that fail the walk lead on to
    // the focus.
    EXPECT_FALSE(reader.isEditableElement(Point{150, 110}, app.pid));
}

TEST_F(EditabilityTest, ComboBoxCountsForTheFocusButNotForThePointerWalk) {
    // The walk from the pointer has a shorter list of roles than the paste rule, which accepts a
    // combo box. The second question uses the same point again and succeeds only because the combo
    // box now has the focus.
    auto combo = window->add(sim::makeElement("AXComboBox", Rect(100, 100, 200, 22)));
    EXPECT_FALSE(reader.isEditableElement(Point{150, 110}, app.pid));  // walk ends at the window
    focus(combo);
    EXPECT_TRUE(reader.isEditableElement(Point{150, 110}, app.pid));  // via focusedEditable
}

TEST_F(EditabilityTest, NothingUnderThePointerAsksTheFocus) {
    // The window ends at x = 900 and y = 700, so this point lies beyond it both ways.
    const Point outside{1300, 850};
    EXPECT_FALSE(reader.isEditableElement(outside, app.pid));
    focus(textField(*window));
    EXPECT_TRUE(reader.isEditableElement(outside, app.pid));
    // The next point lies over the text field, whose frame starts at (200, 200), but the failing
    // hit test hides it. The reader treats the failure like an empty hit and lets the focus
    // answer.
    app.element->faults.insert_or_assign("elementAtPosition", Fault::fail);
    EXPECT_TRUE(reader.isEditableElement(Point{300, 210}, app.pid));
}

// --- Preparing the process ---------------------------------------------------------------------

TEST_F(EditabilityTest, QueriesSwitchABrowserTreeOnOnce) {
    auto& browser = sim().addApplication("com.example.browser", "Browser");
    browser.addWindow("Page", Rect(0, 0, 1440, 900));
    // Three different queries go to the same browser, and the counts below still come to 1, so the
    // reader has to remember which process it has prepared. What the queries answer is of no
    // interest here.
    reader.focusedEditable(browser.pid);
    reader.isEditableElement(Point{10, 10}, browser.pid);
    reader.caretPosition(browser.pid, Point{10, 10});
    EXPECT_EQ(sim().callCount("set:AXManualAccessibility"), 1u);
    EXPECT_EQ(sim().callCount("set:AXEnhancedUserInterface"), 1u);
    EXPECT_EQ(reader.preparedChromePID(), browser.pid);
    EXPECT_FLOAT_EQ(sim().messagingTimeout(browser.element->handle()), 0.15f);

    // A native application is never switched on, and its element gets the same time-out.
    reader.focusedEditable(app.pid);
    EXPECT_EQ(sim().callCount("set:AXManualAccessibility"), 1u);
    EXPECT_FLOAT_EQ(sim().messagingTimeout(app.element->handle()), 0.15f);
}

// --- The caret ---------------------------------------------------------------------------------

TEST_F(EditabilityTest, CaretOfANativeFieldIsItsSelectionBounds) {
    auto field =
        window->add(sim::makeTextElement("AXTextField", Rect(200, 200, 300, 22), u"Hello world"));
    focus(field);
    // The layout measures from the field's own corner, so its box is moved by the field's origin,
    // 200 each way, to reach the screen coordinates the reader answers in.
    auto global = [&](Range r) {
        Rect b = field->layout().boundsOf(r);
        return Rect(200 + b.minX(), 200 + b.minY(), b.width(), b.height());
    };
    field->selectedRange = Range{6, 5};  // "world", as the field's layout boxes it
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), global(Range{6, 5}));
    // Guards the comparison above, which would also hold if both sides were boxes without width.
    EXPECT_GT(global(Range{6, 5}).width(), 0);

    field->selectedRange = Range{11, 0};  // a caret after the last character
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), global(Range{11, 0}));
    // Hello world has 11 units, so {11, 0} lies past the last one and the caret stands at the
    // right edge of world.
    EXPECT_EQ(global(Range{11, 0}).minX(), global(Range{6, 5}).maxX());
}

struct RangeCaretCase {
    std::string name;
    Range selection;
    // The field has boxes for these ranges alone, so what is left out decides how far the reader
    // has to fall back.
    std::map<std::pair<std::int64_t, std::int64_t>, Rect> boxes;
    std::optional<Rect> expected;
};

class RangeCaret : public EditabilityTest, public ::testing::WithParamInterface<RangeCaretCase> {};

TEST_P(RangeCaret, UsesTheSelectionOrTheCharacterBesideIt) {
    // A field 22 pt high at (100, 300): its frame caret is the answer of last resort.
    auto field = scripted("AXTextArea", Rect(100, 300, 400, 22));
    field->values.insert_or_assign("AXSelectedTextRange", AXValue(GetParam().selection));
    field->boxes = GetParam().boxes;
    focus(field);
    auto caret = reader.caretPosition(app.pid, std::nullopt);
    // Ends the test on a mismatch, since the lines below dereference both sides. When both are
    // none, the return that follows is the regular end.
    ASSERT_EQ(caret.has_value(), GetParam().expected.has_value()) << shown(caret);
    if (!caret) return;
    EXPECT_DOUBLE_EQ(caret->origin.x, GetParam().expected->origin.x) << shown(caret);
    EXPECT_DOUBLE_EQ(caret->origin.y, GetParam().expected->origin.y) << shown(caret);
    EXPECT_DOUBLE_EQ(caret->size.width, GetParam().expected->size.width) << shown(caret);
    EXPECT_DOUBLE_EQ(caret->size.height, GetParam().expected->size.height) << shown(caret);
}

// Worked out for a frame at (100, 300) that is 22 high: 8 in from the left, 2 wide and 70 % of the
// height, which is 15.4. Centred, this gives y = 300 + 6.6 / 2 = 303.3.
const Rect kFieldCaret{108, 300 + (22 - 0.7 * 22) / 2, 2, 0.7 * 22};

// Tried in turn: the bounds of the selection, the left edge of the character at the caret, the
// right edge of the one before, and at last the field's frame. Boxes that are null, without height
// or not finite count as missing. With the caret at 5 and only {4, 1} boxed at x = 132 and 8 wide,
// the caret stands at 140. A character's box gives height but not width, which is 2. A selection
// that isn't empty skips both characters: {3, 4} goes to the frame although {3, 1} and {6, 1} have
// boxes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeCaret,
    ::testing::Values(
        RangeCaretCase{
            "SelectionBounds", {3, 4}, {{{3, 4}, {124, 300, 32, 20}}}, Rect(124, 300, 32, 20)},
        RangeCaretCase{"EmptySelectionUsesCharacterAtTheCaret",
                       {5, 0},
                       {{{5, 1}, {140, 300, 8, 20}}},
                       Rect(140, 300, 2, 20)},
        RangeCaretCase{"ZeroHeightSelectionFallsToTheCharacter",
                       {5, 0},
                       {{{5, 0}, {140, 300, 0, 0}}, {{5, 1}, {140, 300, 8, 20}}},
                       Rect(140, 300, 2, 20)},
        RangeCaretCase{"NullSelectionBoundsFallToTheCharacter",
                       {5, 0},
                       {{{5, 0}, Rect::null()}, {{5, 1}, {140, 300, 8, 20}}},
                       Rect(140, 300, 2, 20)},
        RangeCaretCase{"EndOfLineUsesTheRightEdgeOfThePreviousCharacter",
                       {5, 0},
                       {{{4, 1}, {132, 301, 8, 18}}},
                       Rect(140, 301, 2, 18)},
        RangeCaretCase{"StartWithoutBoxesFallsToTheFieldFrame", {0, 0}, {}, kFieldCaret},
        RangeCaretCase{"NonEmptySelectionWithoutBoundsSkipsCharacters",
                       {3, 4},
                       {{{3, 1}, {124, 300, 8, 20}}, {{6, 1}, {148, 300, 8, 20}}},
                       kFieldCaret},
        RangeCaretCase{"NonFiniteBoxIsIgnored",
                       {5, 0},
                       {{{5, 0}, {140, std::numeric_limits<double>::infinity(), 2, 20}},
                        {{5, 1}, {140, 300, 8, 20}}},
                       Rect(140, 300, 2, 20)}),
    [](const auto& info) { return info.param.name; });

struct FieldCaretCase {
    std::string name;
    std::string role;
    // Does the work of a text role: with it, a plain group gets a frame caret too.
    bool explicitlyEditable;
    Rect frame;
    std::optional<Rect> expected;
};

class FieldFrameCaret : public EditabilityTest,
                        public ::testing::WithParamInterface<FieldCaretCase> {};

TEST_P(FieldFrameCaret, IsDrawnInsideTheFieldFrame) {
    // No range, box or marker is scripted, so the frame is all the reader has to go on.
    auto field = scripted(GetParam().role, GetParam().frame);
    if (GetParam().explicitlyEditable) field->values.insert_or_assign("AXEditable", AXValue(true));
    focus(field);
    auto caret = reader.caretPosition(app.pid, std::nullopt);
    ASSERT_EQ(caret.has_value(), GetParam().expected.has_value()) << shown(caret);
    if (!caret) return;
    EXPECT_DOUBLE_EQ(caret->origin.x, GetParam().expected->origin.x);
    EXPECT_DOUBLE_EQ(caret->origin.y, GetParam().expected->origin.y);
    EXPECT_DOUBLE_EQ(caret->size.width, 2);
    EXPECT_DOUBLE_EQ(caret->size.height, GetParam().expected->size.height);
}

// The height is 70 % of the frame's, capped at 20: a frame 22 high gives 15.4, while one 60 high
// would give 42 and gets 20, centred at y = 200 + 40 / 2 = 220. The left edge lies 8 in from the
// frame's. The roles are narrower than for pasting: a combo box, which focusedEditable accepts,
// gets no frame caret. A frame without width gives none either.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldFrameCaret,
    ::testing::Values(
        FieldCaretCase{"SingleLineField", "AXTextField", false, Rect(200, 200, 300, 22),
                       Rect(208, 200 + (22 - 15.4) / 2, 2, 15.4)},
        FieldCaretCase{"TallFieldCapsTheHeight", "AXTextArea", false, Rect(200, 200, 300, 60),
                       Rect(208, 220, 2, 20)},
        FieldCaretCase{"SearchField", "AXSearchField", false, Rect(0, 0, 100, 20),
                       Rect(8, 3, 2, 14)},
        FieldCaretCase{"ExplicitlyEditableGroup", "AXGroup", true, Rect(10, 10, 100, 100),
                       Rect(18, 50, 2, 20)},
        FieldCaretCase{"ComboBoxHasNoFrameCaret", "AXComboBox", false, Rect(0, 0, 100, 20),
                       std::nullopt},
        FieldCaretCase{"ZeroWidthField", "AXTextField", false, Rect(0, 0, 0, 20), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(EditabilityTest, FieldFrameCaretNeedsPositionAndSizeValues) {
    auto field = scripted("AXTextField", Rect(200, 200, 300, 22));
    focus(field);
    // The element still has its frame, but the reader goes by the reported attributes, and a size
    // of the wrong type leaves it no frame to draw in.
    field->faults.insert_or_assign("AXSize", Fault::wrongType);
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), std::nullopt);
}

TEST_F(EditabilityTest, CandidatesAreTriedInOrderWithRangesBeforeFrames) {
    // Focused window's field has a selection; the application's focus has only a frame.
    auto appFocus = scripted("AXTextField", Rect(100, 100, 200, 22));
    auto windowFocus = scripted("AXGroup", Rect(100, 200, 200, 22));
    windowFocus->values.insert_or_assign("AXSelectedTextRange", AXValue(Range{2, 3}));
    windowFocus->boxes[{2, 3}] = Rect(116, 200, 24, 20);
    focus(appFocus);
    focusInWindow(windowFocus);
    // The application's focus is the earlier candidate, and its text field role would give a frame
    // caret at x = 108. The window's field wins all the same, because ranges are tried on both
    // before a frame is used.
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), Rect(116, 200, 24, 20));

    // With a selection of its own, the application's focus comes first.
    appFocus->values.insert_or_assign("AXSelectedTextRange", AXValue(Range{0, 1}));
    appFocus->boxes[{0, 1}] = Rect(100, 100, 8, 20);
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), Rect(100, 100, 8, 20));
}

TEST_F(EditabilityTest, PointerCandidatesOnlyWithAPointAndUpToFourAncestors) {
    auto field = scripted("AXTextArea", Rect(100, 100, 400, 300));
    field->values.insert_or_assign("AXSelectedTextRange", AXValue(Range{0, 2}));
    field->boxes[{0, 2}] = Rect(100, 100, 16, 20);
    nest(field, 4);  // the field is the fourth ancestor of the hit
    // Nothing is focused, so without a point there is no candidate at all.
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), std::nullopt);
    EXPECT_EQ(reader.caretPosition(app.pid, Point{150, 150}), Rect(100, 100, 16, 20));

    auto deeper = scripted("AXTextArea", Rect(500, 100, 300, 300));
    deeper->values.insert_or_assign("AXSelectedTextRange", AXValue(Range{0, 2}));
    deeper->boxes[{0, 2}] = Rect(500, 100, 16, 20);
    // The group hit isn't an ancestor itself; its parent is the first, which makes this field the
    // fifth. Its role would allow a frame caret, so the empty answer shows that it isn't used for
    // that either. The editability walk reaches one step further, to the fifth ancestor.
    nest(deeper, 5);  // one ancestor too far
    EXPECT_EQ(reader.caretPosition(app.pid, Point{600, 150}), std::nullopt);
}

TEST_F(EditabilityTest, MarkerRangeOfACandidateGivesTheCaret) {
    auto editor = scripted("AXGroup", Rect(100, 100, 400, 100));
    editor->values.insert_or_assign("AXSelectedTextMarkerRange", AXValue(kMarkers));
    editor->markerBox = Rect(180, 120, 1, 18);
    focus(editor);
    // The box is passed on as it is, 1 wide, and not set to the width of 2 that a character's box
    // leads to.
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), Rect(180, 120, 1, 18));

    // A plain group without AXEditable has no frame caret to fall back on, which is why the answer
    // becomes none and not a caret inside the frame.
    editor->markerBox = Rect(180, 120, 1, 0);  // no height: no caret from it
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), std::nullopt);
}

TEST_F(EditabilityTest, CachedWebAreaOfTheSameProcessGivesTheCaret) {
    auto webArea = scripted("AXWebArea", Rect(100, 100, 800, 600));
    webArea->values.insert_or_assign("AXSelectedTextMarkerRange", AXValue(kMarkers));
    webArea->markerBox = Rect(300, 240, 1, 18);
    auto field = scripted("AXTextField", Rect(200, 200, 300, 22));
    focus(field);  // a focused field with only a frame loses to the web area's selection

    // The web area isn't focused and no point is given, so the reader reaches it through this
    // cache alone. The handle is stored together with the process it belongs to.
    reader.setCachedWebArea(webArea->handle(), app.pid);
    EXPECT_EQ(reader.caretPosition(app.pid, std::nullopt), Rect(300, 240, 1, 18));

    // Another process's web area is never used; preparing this process drops it.
    reader.setCachedWebArea(webArea->handle(), app.pid + 1000);
    // The handle is the same as before and could still give a box; only the process number no
    // longer fits. The reader goes back to the focused field's frame, where 200 + 8 gives 208 and
    // 70 % of 22 gives 15.4.
    auto caret = reader.caretPosition(app.pid, std::nullopt);
    ASSERT_TRUE(caret);
    EXPECT_DOUBLE_EQ(caret->minX(), 208);  // the focused field's frame caret
    EXPECT_DOUBLE_EQ(caret->height(), 15.4);
    EXPECT_EQ(reader.cachedWebArea().first, std::nullopt);
}

// --- The caret of a web field ------------------------------------------------------------------

class WebFieldCaretTest : public SimTest {
protected:
    WebFieldCaretTest() : browser(sim().addApplication("com.example.browser", "Browser")) {
        // The page is read from the source tree, so these tests depend on its ids, its texts and
        // the way its lines wrap.
        area = sim::loadWebPage(
            browser, std::filesystem::path(LV_SOURCE_DIR) / "Tests/Fixtures/web-editable.html",
            Rect(0, 25, 1440, 875));
        sim().activate(browser.pid);
    }

    sim::SimApp& browser;
    std::shared_ptr<sim::SimWebArea> area;
    AccessibilityReader reader;
};

TEST_F(WebFieldCaretTest, CaretOfAFocusedTextAreaSitsBeforeTheCharacter) {
    // Checked in the test because ASSERT can't be used in a constructor, which is where the page
    // is loaded.
    ASSERT_TRUE(area);
    auto notes = area->findById("notes");
    ASSERT_TRUE(notes);
    area->focus(notes);
    notes->selectedRange = Range{21, 0};  // before "Second", on the wrapped second line
    // Found by the word and not by the range, so the expected left edge, top and height don't rest
    // on the offset given above.
    const auto second = area->boundsOfText(u"Second");
    ASSERT_TRUE(second);

    auto caret = reader.caretPosition(browser.pid, std::nullopt);
    ASSERT_TRUE(caret) << "no caret";
    EXPECT_DOUBLE_EQ(caret->minX(), second->minX()) << shown(caret);
    EXPECT_DOUBLE_EQ(caret->minY(), second->minY()) << shown(caret);
    EXPECT_DOUBLE_EQ(caret->height(), second->height()) << shown(caret);
    // The width has only an upper limit, so both a box of the empty range itself and the width of
    // 2 taken with a character's box would pass.
    EXPECT_LE(caret->width(), 2) << shown(caret);
    EXPECT_TRUE(reader.focusedEditable(browser.pid));
}

TEST_F(WebFieldCaretTest, FieldThatHidesItsRangeIsFoundThroughMarkers) {
    ASSERT_TRUE(area);
    auto name = area->findById("name");
    ASSERT_TRUE(name);
    area->focus(name);
    name->selectedRange = Range{4, 8};  // "Lovelace"
    // Closes the route through the range, so the selection's box has to come from its markers. A
    // frame caret would be 2 wide and could not equal the box of the whole word.
    name->faults.insert_or_assign("AXSelectedTextRange", Fault::fail);
    const auto lovelace = area->boundsOfText(u"Lovelace");
    ASSERT_TRUE(lovelace);
    EXPECT_EQ(reader.caretPosition(browser.pid, std::nullopt), lovelace);
}

}  // namespace
}  // namespace lv::test
