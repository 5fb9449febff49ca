/*
 * Runs AccessibilityReader against a simulated desktop and checks the text, ranges and rectangles
 * it returns. A typical test adds a text element to the fixture's window, computes a pointer
 * position from that element's own layout, passes the element's handle and the point to the
 * reader, and compares the result with boxes taken from the same layout, moved into global
 * coordinates. Misbehaving applications are imitated through the element's fault table, or through
 * an override that replaces chosen answers and leaves the rest true. After the tests of whole
 * reads come tests of the reader's smaller queries: bounds, viewport, web area and whether text
 * can be replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Core/Utf16.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::AXValue;
using sim::Fault;
using sim::SimElement;
using sim::SimTextElement;

// The two extremes are fed in as locations and lengths, where adding a length to a location, or
// negating it, would leave the 64-bit range. They show that the reader limits such answers before
// it calculates with them.
constexpr std::int64_t kLargestIndex = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallestIndex = std::numeric_limits<std::int64_t>::min();

// In a text area 300 points wide this breaks into three lines, starting at units 0, 49 and 100.
// Tests below rely on those numbers, so a change of wording or width has to be carried through to
// them.
const std::u16string kWrapping =
    u"This longer sentence wraps across several visual lines so that the highlight should "
    u"follow only the selected text. Another sentence follows.";
// Must stay an exact prefix of kWrapping, because tests use its length, 114, as the end of a range
// that starts at 0.
const std::u16string kWrappingFirst =
    u"This longer sentence wraps across several visual lines so that the highlight should "
    u"follow only the selected text.";

// Lets a missing target and a found one go through one comparison: the placeholder equals none of
// the expected texts, so a missing target fails with a readable message instead of dereferencing
// an empty optional.
std::string str(const std::optional<TextTarget>& target) {
    return target ? toUtf8(target->text) : "<no target>";
}

// GoogleTest builds a new fixture object for each test, so elements, faults and overrides set in
// one test do not reach the next. The helpers fall into two groups: those that place elements and
// pointers, and those that state the expected rectangles without asking the reader.
class GenericReadTest : public SimTest {
protected:
    // Declared before window because members are initialised in declaration order and window's
    // initialiser calls app.
    sim::SimApp& app = sim().addApplication("com.apple.TextEdit", "TextEdit");
    // The window is also the viewport for elements that have no scroll area around them, so its
    // frame limits the rectangles a read returns. Tests with larger elements enlarge it first.
    std::shared_ptr<SimElement> window = app.addWindow("Document", Rect(0, 0, 1440, 900));
    AccessibilityReader reader;

    // Without a parent the element goes directly into the window. Tests that need a scroll area or
    // groups in between pass the innermost of those instead.
    std::shared_ptr<SimTextElement> textArea(Rect frame, std::u16string text,
                                             std::shared_ptr<SimElement> parent = nullptr) {
        auto area = sim::makeTextElement("AXTextArea", frame, std::move(text));
        return (parent ? parent : window)->add(area);
    }

    // The centre of the character at `index`, in global coordinates.
    static Point pointAt(SimTextElement& area, std::int64_t index) {
        // The layout works relative to the element, so the frame's origin is added to get the
        // global position the reader expects. The centre is used because it stays clear of the
        // neighbouring characters' edges.
        Rect box = area.layout().boxOf(index);
        return Point{area.frame.origin.x + box.midX(), area.frame.origin.y + box.midY()};
    }
    static Point pointAt(SimTextElement& area, const std::u16string& needle) {
        // Finds the first occurrence, so a needle has to be chosen with that in mind: "wo" in "One
        // fish. Two fish." gives index 11, inside the second sentence.
        auto at = area.value().find(needle);
        // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot stand in a
        // function that returns a Point.
        EXPECT_NE(at, std::u16string::npos) << toUtf8(needle);
        return pointAt(area, std::int64_t(at));
    }
    // What the element's own layout gives for a range, in global coordinates.
    static Rect layoutBounds(SimTextElement& area, Range range) {
        // For a range over several lines this is one box around them together. Where one rectangle
        // per line is expected, lineRects is the helper to use.
        Rect b = area.layout().boundsOf(range);
        return Rect(b.origin.x + area.frame.origin.x, b.origin.y + area.frame.origin.y,
                    b.size.width, b.size.height);
    }
    // The layout's box of each line's part of a range, in global coordinates.
    static std::vector<Rect> lineRects(SimTextElement& area, Range range) {
        std::vector<Rect> out;
        // Each line is intersected with the range, both taken as half-open. For Range{0, 114} over
        // kWrapping the parts are {0, 49}, {49, 51} and {100, 14}; a line that only touches the
        // range gives a == b and adds no rectangle.
        for (const Range& line : area.layout().lines()) {
            const std::int64_t a = std::max(line.location, range.location);
            const std::int64_t b = std::min(line.end(), range.end());
            if (a < b) out.push_back(layoutBounds(area, Range{a, b - a}));
        }
        return out;
    }
    // Answers `answer` for AXRangeForPosition at `point` and the truth elsewhere.
    static void answerAt(SimTextElement& area, Point point, AXValue answer) {
        // The point and the answer are captured by value because the element keeps the function
        // after this helper has returned. Returning nullopt hands the question back to the
        // element's normal answer, so a second point on the same element still gets the truth.
        area.answerOverride = [point, answer](std::string_view name,
                                              const AXValue& parameter) -> std::optional<AXValue> {
            if (name == "AXRangeForPosition" && parameter.asPoint() == point) return answer;
            return std::nullopt;
        };
    }
};

// --- read: main paths ------------------------------------------------------------------------

TEST_F(GenericReadTest, ReadsTheSentenceUnderThePoint) {
    auto area = textArea(Rect(100, 100, 400, 60), u"One fish. Two fish. Red fish.");
    auto target = reader.read(area->handle(), pointAt(*area, u"wo"), SelectionUnit::sentence());
    ASSERT_TRUE(target);
    EXPECT_EQ(toUtf8(target->text), "Two fish.");
    // Ranges count UTF-16 units. "One fish. " takes units 0 to 9, so the sentence starts at 10 and
    // its nine units end before the space that follows.
    EXPECT_EQ(target->range, (Range{10, 9}));
    EXPECT_EQ(target->rects, (std::vector<Rect>{layoutBounds(*area, Range{10, 9})}));
    EXPECT_EQ(target->pid, app.pid);
    EXPECT_EQ(target->element, area->handle());
    EXPECT_TRUE(target->isEditable);
    // TextEdit is not a Chromium application and the text has no web area above it, so this stays
    // empty. TargetCarriesTheWebAreaOfAChromiumApplication covers the opposite case.
    EXPECT_EQ(target->webArea, std::nullopt);
    EXPECT_EQ(target->markerSelection, std::nullopt);

    // A span of two starts with the sentence under the pointer and goes on to the next one; it
    // does not reach back to "One fish.".
    auto run = reader.read(area->handle(), pointAt(*area, u"wo"), SelectionUnit::sentenceSpan(2));
    EXPECT_EQ(str(run), "Two fish. Red fish.");
    auto paragraph = reader.read(area->handle(), pointAt(*area, u"wo"), SelectionUnit::paragraph());
    EXPECT_EQ(str(paragraph), "One fish. Two fish. Red fish.");
}

// The self-check's wrapping row: one rectangle per line, each around that line's part only.
TEST_F(GenericReadTest, SentenceWrappingOverThreeLinesGivesThreeRects) {
    auto area = textArea(Rect(100, 100, 300, 100), kWrapping);
    // Checks the premise first: if the simulated layout broke the text differently, the rectangle
    // counts below would fail for a reason that has nothing to do with the reader.
    ASSERT_EQ(area->layout().lines().size(), 3u);
    auto target = reader.read(area->handle(), pointAt(*area, u"longer"), SelectionUnit::sentence());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text, kWrappingFirst);
    // 49, 51 and 14 characters of the sentence on the three lines; "Another" is left out.
    const std::int64_t first = std::int64_t(kWrappingFirst.size());
    // Line three starts at 100 and the sentence ends at 114, so that line is shared by both
    // sentences. Its rectangle must stop after 14 characters rather than cover the whole line.
    ASSERT_EQ(area->layout().lines()[2].location, 100);
    EXPECT_EQ(target->rects, lineRects(*area, Range{0, first}));
    EXPECT_EQ(target->rects.size(), 3u);

    // Aimed at the second sentence, only the third line's remainder is highlighted.
    auto next = reader.read(area->handle(), pointAt(*area, u"Another"), SelectionUnit::sentence());
    ASSERT_TRUE(next);
    EXPECT_EQ(toUtf8(next->text), "Another sentence follows.");
    // "Another" begins at 115, after the space at 114, and runs to the end at 140. The expected
    // range is therefore {115, 25}, which lies on one line and gives one rectangle.
    const std::int64_t another = std::int64_t(kWrapping.find(u"Another"));
    EXPECT_EQ(next->rects, (std::vector<Rect>{layoutBounds(
                               *area, Range{another, std::int64_t(kWrapping.size()) - another})}));
}

// The self-check's Korean row: the sentence begins with an emoji outside the BMP.
TEST_F(GenericReadTest, KoreanSentenceWithEmoji) {
    auto area =
        textArea(Rect(50, 200, 900, 40),
                 u"고양이가 귀엽습니다. 🐈 다음 문장에는 이모지가 있습니다! 세 번째 문장입니다.");
    const std::u16string expected = u"🐈 다음 문장에는 이모지가 있습니다!";
    auto target = reader.read(area->handle(), pointAt(*area, u"이모지"), SelectionUnit::sentence());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text, expected);
    // The first sentence takes 11 units and the space one more, so the start is 12. The length is
    // 21 units because the emoji, a surrogate pair, counts as two.
    const std::int64_t start = std::int64_t(area->value().find(expected));
    EXPECT_EQ(target->range, (Range{start, std::int64_t(expected.size())}));
    // One box per character: the emoji is one character of two units.
    ASSERT_EQ(target->rects.size(), 1u);
    EXPECT_EQ(target->rects[0], layoutBounds(*area, *target->range));
    // The left edge is compared with the box of both units of the pair. A range starting at 13
    // would split the pair and begin in the middle of a character.
    EXPECT_EQ(target->rects[0].minX(), layoutBounds(*area, Range{start, 2}).minX());

    // Aiming at the emoji itself (its first or its second unit) finds the same sentence.
    for (std::int64_t i : {start, start + 1}) {
        auto atEmoji = reader.read(area->handle(), pointAt(*area, i), SelectionUnit::sentence());
        EXPECT_EQ(str(atEmoji), toUtf8(expected)) << i;
    }
}

TEST_F(GenericReadTest, ValueOfTwoHundredThousandUnitsIsReadAndOneMoreIsNot) {
    std::u16string text;
    // Whole copies of the six-unit "Word. " fit 33333 times, which makes 199998 units. The resize
    // below then adds two more, so the text sits exactly on the limit.
    while (text.size() + 6 <= 200000)
        text += u"Word. ";
    text.resize(200000, u'x');
    auto area = textArea(Rect(0, 0, 8000, 4000), text);
    auto target = reader.read(area->handle(), pointAt(*area, 0), SelectionUnit::sentence());
    EXPECT_EQ(str(target), "Word.");

    // One unit more, 200001 in total, is refused outright. The reader does not shorten the value
    // and answer from the part that fits, although the sentence asked for is at the very start.
    area->setValue(text + u"y");
    EXPECT_EQ(reader.read(area->handle(), pointAt(*area, 0), SelectionUnit::sentence()),
              std::nullopt);
}

TEST_F(GenericReadTest, ParagraphOfTwoHundredLinesIsReadAndOfTwoHundredAndOneIsNot) {
    // The text area reaches down to y = 4200. In the usual window, 900 high, the lower lines would
    // be clipped away and the count of rectangles would no longer show the line limit.
    window->frame = Rect(0, 0, 1440, 5000);
    // U+2028 breaks the line without ending the paragraph, so the result is one paragraph of
    // exactly `count` lines. With "\n" each line would be a paragraph of its own and the limit
    // would never be reached.
    auto lines = [](int count) {
        std::u16string text = u"ab";
        for (int i = 1; i < count; ++i)
            text += u"\u2028ab";
        return text;
    };
    auto area = textArea(Rect(100, 100, 400, 4100), lines(200));
    auto target = reader.read(area->handle(), pointAt(*area, 0), SelectionUnit::paragraph());
    ASSERT_TRUE(target);
    ASSERT_EQ(target->rects.size(), 200u);
    for (std::size_t i = 0; i < 200; ++i)
        EXPECT_EQ(target->rects[i], layoutBounds(*area, Range{3 * std::int64_t(i), 2})) << i;

    // The limit applies to the paragraph as a whole: with one line too many there is no target at
    // all, rather than the first 200 rectangles.
    area->setValue(lines(201));
    EXPECT_EQ(reader.read(area->handle(), pointAt(*area, 0), SelectionUnit::paragraph()),
              std::nullopt);
}

// --- read: page-sized rectangles ----------------------------------------------------------------

TEST_F(GenericReadTest, ElementAnsweringItsWholeFrameIsRefused) {
    // Large enough to contain the widest case whole. Otherwise clipping to the window would change
    // the rectangle, and the comparison with area->frame would fail for accepted cases.
    window->frame = Rect(0, 0, 4000, 4000);
    struct Case {
        double width, height;
        bool found;
    };
    // The main screen is 1440 x 900: refused from 1296 wide and 585 high.
    const Case cases[] = {
        {1296, 585, false}, {1440, 900, false}, {1295, 900, true},
        {1440, 584, true},  {600, 300, true},
    };
    // Both limits must be reached before an answer counts as page-sized: 1296 is 90% of 1440 and
    // 585 is 65% of 900. So 1295 x 900 passes on its width and 1440 x 584 on its height, although
    // each nearly fills the screen.
    for (const auto& c : cases) {
        auto area = textArea(Rect(10, 10, c.width, c.height), u"Hello there. Bye.");
        // Makes the element answer its own frame for whatever range is asked, so the frame's size
        // in each case is the size of the rectangle the reader has to judge.
        area->faults["AXBoundsForRange"] = Fault::wholeFrame;
        auto target = reader.read(area->handle(), pointAt(*area, 0), SelectionUnit::sentence());
        EXPECT_EQ(target.has_value(), c.found) << c.width << " x " << c.height;
        if (target) {
            // An accepted whole-frame answer is used as it stands, as the sentence's single
            // rectangle.
            EXPECT_EQ(target->rects, (std::vector<Rect>{area->frame}));
        }
    }
}

TEST_F(GenericReadTest, PageSizeTestFallsBackToFirstScreenThenToALaptopScreen) {
    window->frame = Rect(0, 0, 4000, 4000);
    auto area = textArea(Rect(10, 10, 1000, 400), u"Hello there. Bye.");
    area->faults["AXBoundsForRange"] = Fault::wholeFrame;
    // Works out the point anew on each call, so it stays on the first character after the
    // element's frame is changed further down.
    auto found = [&] {
        return reader.read(area->handle(), pointAt(*area, 0), SelectionUnit::sentence())
            .has_value();
    };
    EXPECT_TRUE(found());  // 1000 x 400 on a 1440 x 900 main screen

    // No main screen: the first screen of the list decides.
    sim().clearScreens();
    // For a screen of 1000 x 500 the limits are 900 and 325, and the element's 1000 x 400 reaches
    // both. The second screen's limits are 2700 and 1950, which it does not reach, so the outcome
    // shows which screen was used.
    sim().addScreen(Rect(0, 0, 1000, 500));
    sim().addScreen(Rect(1000, 0, 3000, 3000));
    sim().mainScreenIndex = std::nullopt;
    EXPECT_FALSE(found());
    // With the index set, the main screen takes precedence over the first in the list, and the
    // same element is accepted again.
    sim().mainScreenIndex = 1;
    EXPECT_TRUE(found());

    // No screens at all: 1440 x 900.
    sim().clearScreens();
    // The same limits as on a 1440 x 900 screen, 1296 and 585, checked exactly at the edge and
    // then one point narrower.
    area->frame = Rect(10, 10, 1296, 585);
    EXPECT_FALSE(found());
    area->frame = Rect(10, 10, 1295, 585);
    EXPECT_TRUE(found());
}

// --- read: viewport clipping ------------------------------------------------------------------

TEST_F(GenericReadTest, RectsAreClippedToTheScrollArea) {
    struct Case {
        const char* name;
        Rect scrollFrame;
        const char16_t* aim;
        std::vector<Rect> expected;
    };
    // The first sentence's three lines, unclipped, as the layout places them.
    auto probe = textArea(Rect(100, 90, 300, 200), kWrapping);
    const auto l = lineRects(*probe, Range{0, std::int64_t(kWrappingFirst.size())});
    ASSERT_EQ(l.size(), 3u);
    const double widest = std::max({l[0].maxX(), l[1].maxX(), l[2].maxX()});
    // The scroll area starts at x = 100, so this width puts its right edge 8 points left of the
    // widest line's end.
    const double cutWidth = widest - 8 - 100;  // the scroll area ends inside the widest line
    // These helpers state the clipped shape by hand: `below` keeps the part of a box under y,
    // `above` the part over y, and `narrowed` limits the width. A line that already ends inside
    // the scroll area keeps its width because of the min.
    auto below = [](Rect r, double y) { return Rect(r.minX(), y, r.width(), r.maxY() - y); };
    auto above = [](Rect r, double y) { return Rect(r.minX(), r.minY(), r.width(), y - r.minY()); };
    auto narrowed = [&](Rect r) {
        return Rect(r.minX(), r.minY(), std::min(r.width(), cutWidth), r.height());
    };
    // In the second case the aim is "lines", the first word of the second line, since just 1.5
    // points of the first line remain in view. In the third the scroll area begins at y = 300,
    // below the text area's end at 290; clipping would leave nothing, so the unclipped lines are
    // expected.
    const Case cases[] = {
        {"cut at both ends",
         Rect(100, l[0].midY(), cutWidth, l[2].midY() - l[0].midY()),
         u"longer",
         {narrowed(below(l[0], l[0].midY())), narrowed(l[1]), narrowed(above(l[2], l[2].midY()))}},
        {"first line cut down to 1.5 pt is dropped",
         Rect(100, l[0].maxY() - 1.5, 600, 100),
         u"lines",
         {l[1], l[2]}},
        {"sentence wholly outside: unclipped", Rect(100, 300, 400, 40), u"longer", l},
    };
    for (const auto& c : cases) {
        auto scroll = window->add(sim::makeElement("AXScrollArea", c.scrollFrame));
        auto area = textArea(Rect(100, 90, 300, 200), kWrapping, scroll);
        auto target = reader.read(area->handle(), pointAt(*area, c.aim), SelectionUnit::sentence());
        ASSERT_TRUE(target) << c.name;
        // Clipping affects the rectangles alone. The text remains the whole sentence even when
        // parts of its lines are out of view.
        EXPECT_EQ(target->text, kWrappingFirst) << c.name;
        EXPECT_EQ(target->rects, c.expected) << c.name;
    }
}

// A field of one line scrolled to its caret: the sentence's part scrolled out lies outside the
// field, where nothing of it is drawn, so the highlight keeps to the field's frame. A text area
// is not cut to its own frame (its lines all lie inside it), which costs no call.
TEST_F(GenericReadTest, AFieldOfOneLineCutsItsSentenceToItsFrame) {
    const std::u16string value =
        u"The first sentence is long enough to scroll out. Then a short one.";
    auto field = window->add(sim::makeTextElement("AXTextField", Rect(100, 90, 300, 22), value));
    field->focused = true;
    // An empty range at the end of the value puts the caret there, which scrolls the field and
    // pushes the beginning of the text out to the left.
    field->selectedRange = Range{std::int64_t(value.size()), 0};
    // The boxes come from the element's own answers here, because those include the scrolling.
    // This one provides a pointer position that really lies in view.
    const auto visible =
        field->parameterized("AXBoundsForRange", platform::AXValue(Range{31, 5}))->asRect();
    ASSERT_TRUE(visible);  // "scrol", inside the field
    ASSERT_GT(visible->minX(), 100);
    // The first sentence is 48 units long. Its box must start left of the field's edge at x = 100,
    // or there would be nothing to cut and the checks below would prove nothing.
    const auto whole =
        field->parameterized("AXBoundsForRange", platform::AXValue(Range{0, 48}))->asRect();
    ASSERT_LT(whole->minX(), 100);  // the sentence begins left of the field
    auto target = reader.read(field->handle(), Point{visible->midX(), visible->midY()},
                              SelectionUnit::sentence());
    ASSERT_TRUE(target);
    EXPECT_EQ(toUtf8(target->text), "The first sentence is long enough to scroll out.");
    ASSERT_EQ(target->rects.size(), 1u);
    // Only the left side is cut, to the field's edge. The right side keeps the element's own
    // value, since the sentence ends inside the field.
    EXPECT_EQ(target->rects[0].minX(), 100);
    EXPECT_EQ(target->rects[0].maxX(), whole->maxX());
}

TEST_F(GenericReadTest, PointMayLieUpToFourPointsOutsideALine) {
    // One line: the sentence's rectangle is the layout's box of the whole text.
    auto area = textArea(Rect(100, 100, 400, 40), u"Short line.");
    // All 11 characters of "Short line.". The box starts exactly at (100, 100), so the outer
    // limits on the left and at the top can be written as plain numbers.
    const Rect r = layoutBounds(*area, Range{0, 11});
    ASSERT_EQ(r.minX(), 100);
    ASSERT_EQ(r.minY(), 100);
    struct Case {
        Point point;
        bool found;
    };
    const double right = r.maxX(), bottom = r.maxY(), y = r.midY(), x = r.midX();
    // The tolerance is half-open, like a rectangle test: the near edges count and the far ones do
    // not. On the left 96 is accepted and 95.9 is not; on the right an offset of 3.99 is accepted
    // and exactly 4 is not. Top and bottom behave the same way.
    const Case cases[] = {
        {{right + 3, y}, true},   {{right + 3.99, y}, true}, {{right + 4, y}, false},
        {{right + 5, y}, false},  {{96, y}, true},           {{95.9, y}, false},
        {{x, 96}, true},          {{x, 95.9}, false},        {{x, bottom + 3.9}, true},
        {{x, bottom + 4}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader.read(area->handle(), c.point, SelectionUnit::sentence()).has_value(),
                  c.found)
            << c.point.x << ", " << c.point.y;
}

// --- read: failures ---------------------------------------------------------------------------

TEST_F(GenericReadTest, AnyFailingMessageDiscardsTheWholeTarget) {
    struct Case {
        const char* attribute;
        Fault fault;
    };
    // These attributes are the steps of one read: from position to index, the value, the line
    // number, that line's range and its bounds. A fault in one of them must give no target, never
    // one with text but missing rectangles.
    const Case cases[] = {
        {"AXRangeForPosition", Fault::fail},
        {"AXRangeForPosition", Fault::noValue},
        {"AXRangeForPosition", Fault::wrongType},
        {"AXValue", Fault::fail},
        {"AXValue", Fault::noValue},
        {"AXLineForIndex", Fault::fail},
        {"AXLineForIndex", Fault::wrongType},
        {"AXRangeForLine", Fault::noValue},
        {"AXRangeForLine", Fault::wrongType},
        {"AXBoundsForRange", Fault::fail},
        {"AXBoundsForRange", Fault::wrongType},
    };
    auto area = textArea(Rect(100, 100, 400, 100), kWrapping);
    const Point point = pointAt(*area, u"longer");
    // Shows that the same element and point work without a fault, so each refusal below is due to
    // the fault alone.
    ASSERT_TRUE(reader.read(area->handle(), point, SelectionUnit::sentence()));
    for (const auto& c : cases) {
        // Assigning the whole map drops the previous case's fault, so one attribute misbehaves at
        // a time.
        area->faults = {{c.attribute, c.fault}};
        EXPECT_EQ(reader.read(area->handle(), point, SelectionUnit::sentence()), std::nullopt)
            << c.attribute << " " << int(c.fault);
    }
}

TEST_F(GenericReadTest, MissCostsOneMessage) {
    auto area = textArea(Rect(100, 100, 400, 100), kWrapping);
    area->faults["AXRangeForPosition"] = Fault::fail;
    // Clears what setting up the element may have recorded. The pointer position comes straight
    // from the layout and adds no message, so the count belongs to the read.
    sim().clearCalls();
    EXPECT_EQ(reader.read(area->handle(), pointAt(*area, 3), SelectionUnit::sentence()),
              std::nullopt);
    // The position is asked about first, and a failure there ends the read before the value or the
    // lines are requested. That keeps pointing at something without text cheap.
    EXPECT_EQ(sim().calls().size(), 1u);
}

TEST_F(GenericReadTest, OneBadLineOfSeveralDiscardsTheWholeTarget) {
    auto area = textArea(Rect(100, 100, 400, 100), kWrapping);
    const Point point = pointAt(*area, u"longer");
    using Override = std::function<std::optional<AXValue>(std::string_view, const AXValue&)>;
    struct Case {
        const char* name;
        Override answer;
    };
    // Wraps f so that it sees questions for one attribute only; f can still return nullopt to let
    // the true answer through. Both name and f are copied, because the wrapper outlives this call.
    auto forName = [](std::string name, std::function<std::optional<AXValue>(const AXValue&)> f) {
        return Override([name, f](std::string_view n, const AXValue& p) -> std::optional<AXValue> {
            if (n != name) return std::nullopt;
            return f(p);
        });
    };
    // Recognises questions about anything from the second line on, which begins at unit 49.
    // AXBoundsForRange passes a range and AXLineForIndex a number, so both forms are tested; the
    // first line keeps its true answers.
    auto onSecondLine = [](const AXValue& p) {
        auto r = p.asRange();
        auto n = p.asNumber();
        return (r && r->location >= 49) || (n && *n >= 49);
    };
    // In each case the first line is answered properly, {0, 49}, and trouble starts with the
    // second. A reader that kept what it had gathered so far would return one rectangle; the
    // expected result is no target.
    const Case cases[] = {
        {"bounds of the second line fail", forName("AXBoundsForRange",
                                                   [&](const AXValue& p) -> std::optional<AXValue> {
                                                       // A string in place of a rectangle: an answer does
                                                       // arrive, but of the wrong kind, which has to count
                                                       // as a failure.
                                                       if (onSecondLine(p))
                                                           return AXValue(u"no rect");
                                                       return std::nullopt;
                                                   })},
        {"line number of the second line fails",
         forName("AXLineForIndex",
                 [&](const AXValue& p) -> std::optional<AXValue> {
                     if (onSecondLine(p)) return AXValue(true);
                     return std::nullopt;
                 })},
        {"negative line location", forName("AXRangeForLine",
                                           [](const AXValue& p) {
                                               return std::optional<AXValue>(
                                                   *p.asNumber() >= 1 ? AXValue(Range{-1, 60})
                                                                      : AXValue(Range{0, 49}));
                                           })},
        {"empty line", forName("AXRangeForLine",
                               [](const AXValue& p) {
                                   // The location is right but the length is zero, so the next
                                   // position would again be 49. Like the case without progress,
                                   // it must end the read instead of repeating.
                                   return std::optional<AXValue>(*p.asNumber() >= 1
                                                                     ? AXValue(Range{49, 0})
                                                                     : AXValue(Range{0, 49}));
                               })},
        {"negative line length", forName("AXRangeForLine",
                                         [](const AXValue& p) {
                                             return std::optional<AXValue>(
                                                 *p.asNumber() >= 1 ? AXValue(Range{49, -3})
                                                                    : AXValue(Range{0, 49}));
                                         })},
        // Always the first line: no progress, which must end the loop rather than spin.
        {"no progress", forName("AXRangeForLine",
                                [](const AXValue&) {
                                    return std::optional<AXValue>(Range{0, 49});
                                })},
        // Line numbers the element passes back as given: none may become an index unchecked.
        {"line number not a number", forName("AXLineForIndex",
                                             [&](const AXValue& p) -> std::optional<AXValue> {
                                                 // NaN compares false with every number, so a plain
                                                 // range check such as "less than 0" would let it
                                                 // pass. The reader has to reject it before
                                                 // converting it to an integer.
                                                 if (onSecondLine(p)) return AXValue(std::nan(""));
                                                 return std::nullopt;
                                             })},
        {"line number negative", forName("AXLineForIndex",
                                         [&](const AXValue& p) -> std::optional<AXValue> {
                                             if (onSecondLine(p)) return AXValue(-1.0);
                                             return std::nullopt;
                                         })},
        {"line number beyond 64 bits", forName("AXLineForIndex",
                                               [&](const AXValue& p) -> std::optional<AXValue> {
                                                   // A double this large has no 64-bit integer value,
                                                   // and converting it anyway is undefined behaviour in
                                                   // C++.
                                                   if (onSecondLine(p)) return AXValue(1e300);
                                                   return std::nullopt;
                                               })},
        {"line far beyond the value",
         forName("AXRangeForLine",
                 [](const AXValue& p) {
                     // Location plus length exceeds 64 bits here, so the line's end cannot be
                     // found by simple addition. The location also lies far beyond the 140 units
                     // of the value, so the line covers none of the sentence.
                     return std::optional<AXValue>(
                         *p.asNumber() >= 1 ? AXValue(Range{kLargestIndex - 1, kLargestIndex})
                                            : AXValue(Range{0, 49}));
                 })},
    };
    for (const auto& c : cases) {
        area->answerOverride = c.answer;
        EXPECT_EQ(reader.read(area->handle(), point, SelectionUnit::sentence()), std::nullopt)
            << c.name;
    }
}

// The simulated element refuses numbers that are no index, as a real one answers nothing.
TEST_F(GenericReadTest, SimulatedElementRefusesLineNumbersAndIndexesThatAreNoIndex) {
    auto area = textArea(Rect(100, 100, 400, 100), kWrapping);
    const double inf = std::numeric_limits<double>::infinity();
    // 1e19 is a finite whole number but larger than the greatest 64-bit integer, about 9.22e18, so
    // a check for NaN and infinity alone would miss it.
    for (double bad : {std::nan(""), -1.0, inf, -inf, 1e19, -1e19, 1e300}) {
        SCOPED_TRACE(bad);
        for (const char* name : {"AXLineForIndex", "AXRangeForLine"})
            EXPECT_EQ(platform::accessibility().parameterizedAttribute(area->handle(), name,
                                                                       AXValue(bad)),
                      std::nullopt)
                << name;
    }
    // A fraction is not refused: 0.5 is taken as an index on the first line, which has number 0.
    EXPECT_EQ(platform::accessibility().parameterizedAttribute(area->handle(), "AXLineForIndex",
                                                               AXValue(0.5)),
              AXValue(0));
    // A pointer no screen holds has no character under it.
    for (Point bad : {Point{std::nan(""), 150}, Point{150, inf}, Point{150, 1e30}, Point{-1e19, 0}})
        EXPECT_EQ(platform::accessibility().parameterizedAttribute(
                      area->handle(), "AXRangeForPosition", AXValue(bad)),
                  std::nullopt);
}

// A line range that covers more than the text is cut to the text, even when its end does not
// fit in 64 bits.
TEST_F(GenericReadTest, OversizedLineRangeIsCutToTheText) {
    auto area = textArea(Rect(100, 100, 400, 100), kWrapping);
    area->answerOverride = [](std::string_view name, const AXValue&) -> std::optional<AXValue> {
        // One line is said to cover everything, so after it no part of the sentence is left to ask
        // about. The result is a single rectangle around units 0 to 113, although the layout shows
        // three lines.
        if (name == "AXRangeForLine") return AXValue(Range{0, kLargestIndex});
        return std::nullopt;
    };
    auto target = reader.read(area->handle(), pointAt(*area, u"longer"), SelectionUnit::sentence());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text, kWrappingFirst);
    EXPECT_EQ(
        target->rects,
        (std::vector<Rect>{layoutBounds(*area, Range{0, std::int64_t(kWrappingFirst.size())})}));
}

// --- read: point-to-point ranges ----------------------------------------------------------------

TEST_F(GenericReadTest, RangeFromStartPointJoinsBothSentences) {
    // The sentences occupy units 0 to 9, 11 to 21 and 23 to 32, and the length is 33. The expected
    // texts follow from these numbers.
    const std::u16string text = u"First one. Second one. Third one.";
    const std::int64_t length = std::int64_t(text.size());
    struct Case {
        const char* name;
        const char16_t* pointer;
        const char16_t* start;               // aim of the start point
        std::optional<AXValue> startAnswer;  // what the element answers for it instead
        const char* expected;
    };
    // An odd location is moved into 0 to 33: length + 100 becomes 33, so the result runs from
    // "Second" at 11 to the end, while -5 becomes 0 and adds the first sentence. Range{2,
    // kLargestIndex} shows that the length has no say, since location 2 selects just the first
    // sentence. If the answer is no range at all, the pointer's own sentence is returned alone.
    const Case cases[] = {
        {"forwards", u"Third", u"First", std::nullopt, "First one. Second one. Third one."},
        {"backwards", u"First", u"Third", std::nullopt, "First one. Second one. Third one."},
        {"same sentence", u"Third", u"hird", std::nullopt, "Third one."},
        {"start not a range", u"Third", u"First", AXValue(u"nothing"), "Third one."},
        // Answers outside the value are clamped into it before any use.
        {"start past the end", u"Second", u"First", AXValue(Range{length + 100, 1}),
         "Second one. Third one."},
        {"start at the end", u"Second", u"First", AXValue(Range{length, 1}),
         "Second one. Third one."},
        {"start before the text", u"Second", u"First", AXValue(Range{-5, 3}),
         "First one. Second one."},
        {"start of huge length", u"Second", u"Third", AXValue(Range{2, kLargestIndex}),
         "First one. Second one."},
        {"start at the largest location", u"Second", u"First",
         AXValue(Range{kLargestIndex, kLargestIndex}), "Second one. Third one."},
        {"start at the smallest location", u"Second", u"Third",
         AXValue(Range{kSmallestIndex, kLargestIndex}), "First one. Second one."},
        {"start of negative length", u"Second", u"Third",
         AXValue(Range{kSmallestIndex, kSmallestIndex}), "First one. Second one."},
    };
    for (const auto& c : cases) {
        auto area = textArea(Rect(100, 100, 800, 40), text);
        const Point start = pointAt(*area, c.start);
        // The override is tied to the start point, so the lookup at the pointer stays truthful.
        // This needs the two aims to differ, which holds in all the cases.
        if (c.startAnswer) answerAt(*area, start, *c.startAnswer);
        auto target =
            reader.read(area->handle(), pointAt(*area, c.pointer), SelectionUnit::range(start));
        EXPECT_EQ(str(target), c.expected) << c.name;
        // Beyond the expected text, the range must lie within the value and cut out exactly the
        // returned text. That catches a clamp applied to one of them and not to the other.
        if (target) {
            ASSERT_TRUE(target->range) << c.name;
            EXPECT_GE(target->range->location, 0) << c.name;
            EXPECT_LE(target->range->end(), length) << c.name;
            EXPECT_EQ(target->text, text.substr(std::size_t(target->range->location),
                                                std::size_t(target->range->length)))
                << c.name;
        }
    }
}

TEST_F(GenericReadTest, PointerAnsweredOutsideTheValue) {
    const std::u16string text = u"First one. Second one. Third one.";
    const std::int64_t length = std::int64_t(text.size());
    // Covers the end itself, positions past it, one before the start, and both extremes. An index
    // equal to the length already has no character under it.
    const Range answers[] = {
        {length, 1}, {length + 7, 1}, {-1, 1}, {kLargestIndex, 1}, {kSmallestIndex, kLargestIndex}};
    for (const Range& answer : answers) {
        auto area = textArea(Rect(100, 100, 800, 40), text);
        const Point pointer = pointAt(*area, u"Second");
        answerAt(*area, pointer, AXValue(answer));
        // A plain unit has no index to work from.
        EXPECT_EQ(reader.read(area->handle(), pointer, SelectionUnit::sentence()), std::nullopt)
            << answer.location;
        // A point-to-point range uses the pointer's raw range, clamped, in place of a sentence.
        auto target =
            reader.read(area->handle(), pointer, SelectionUnit::range(pointAt(*area, u"Third")));
        // Whether a target comes back is left open here. What is checked is that a returned range
        // never reaches outside the value.
        if (target) {
            ASSERT_TRUE(target->range);
            EXPECT_GE(target->range->location, 0);
            EXPECT_LE(target->range->end(), length);
        }
    }
}

TEST_F(GenericReadTest, RangeFromBlankStartUsesTheRawRange) {
    auto area = textArea(Rect(100, 100, 800, 200), u"Hello there.\n\n   \n\nSecond one.");
    // "Hello there." takes 12 units and two line breaks follow, so the spaces are units 14 to 16
    // and index 15 is the middle one.
    const Point start = pointAt(*area, 15);  // on the line of three spaces
    auto target =
        reader.read(area->handle(), pointAt(*area, u"Second"), SelectionUnit::range(start));
    // A blank line holds no sentence, so the start stays at unit 15 itself. That leaves two of the
    // three spaces, the line breaks, and then the sentence under the pointer.
    EXPECT_EQ(str(target), "  \n\nSecond one.");
}

// --- Helpers ----------------------------------------------------------------------------------

TEST_F(GenericReadTest, BoundsAnswersTheElementsRectangleUnchanged) {
    auto area = textArea(Rect(100, 100, 400, 100), u"abc def");
    EXPECT_EQ(reader.bounds(area->handle(), Range{4, 3}), layoutBounds(*area, Range{4, 3}));
    // The caret after the last character: zero width, returned as it is.
    const Rect caret = layoutBounds(*area, Range{7, 0});
    EXPECT_EQ(caret.width(), 0);
    EXPECT_EQ(caret.minX(), layoutBounds(*area, Range{4, 3}).maxX());
    EXPECT_EQ(reader.bounds(area->handle(), Range{7, 0}), caret);
    // The text has seven units and this range would end at 14. The element gives no bounds for it,
    // and the reader does not shorten the range to make it fit.
    EXPECT_EQ(reader.bounds(area->handle(), Range{5, 9}), std::nullopt);
    area->answerOverride = [](std::string_view name, const AXValue&) -> std::optional<AXValue> {
        if (name == "AXBoundsForRange") return AXValue(Rect(5, 6, 0, 0));
        return std::nullopt;
    };
    EXPECT_EQ(reader.bounds(area->handle(), Range{0, 1}), Rect(5, 6, 0, 0));
    // The override is removed first so that the fault alone decides the next answer.
    area->answerOverride = nullptr;
    area->faults["AXBoundsForRange"] = Fault::wrongType;
    EXPECT_EQ(reader.bounds(area->handle(), Range{0, 1}), std::nullopt);
}

// Position and size are two separate attributes, and both must be readable. A width or height of
// zero or less gives no bounds, so a caller never receives an empty frame.
TEST_F(GenericReadTest, ElementBoundsNeedsPositionAndPositiveSize) {
    struct Case {
        const char* name;
        Rect frame;
        bool hasFrame;
        std::map<std::string, Fault, std::less<>> faults;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"frame", Rect(10, 20, 30, 40), true, {}, Rect(10, 20, 30, 40)},
        {"no frame", Rect(10, 20, 30, 40), false, {}, std::nullopt},
        {"zero width", Rect(10, 20, 0, 40), true, {}, std::nullopt},
        {"zero height", Rect(10, 20, 30, 0), true, {}, std::nullopt},
        {"negative width", Rect(10, 20, -30, 40), true, {}, std::nullopt},
        {"position of another kind",
         Rect(10, 20, 30, 40),
         true,
         {{"AXPosition", Fault::wrongType}},
         std::nullopt},
        {"position fails", Rect(10, 20, 30, 40), true, {{"AXPosition", Fault::fail}}, std::nullopt},
        {"size answers nothing",
         Rect(10, 20, 30, 40),
         true,
         {{"AXSize", Fault::noValue}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto e = window->add(sim::makeElement("AXGroup", c.frame));
        e->hasFrame = c.hasFrame;
        e->faults = c.faults;
        EXPECT_EQ(reader.elementBounds(e->handle()), c.expected) << c.name;
    }
}

// The search climbs from the element through its parents and looks at eight elements at most,
// counting the element itself. A scroll area or web area without a frame is passed over in favour
// of the window.
TEST_F(GenericReadTest, ViewportIsTheNearestScrollAreaWebAreaOrWindow) {
    const Rect windowFrame(0, 0, 1000, 800);
    const Rect viewFrame(50, 60, 500, 400);
    window->frame = windowFrame;
    struct Case {
        const char* name;
        std::string viewRole;  // between the window and the groups; empty: none
        bool viewHasFrame;
        int groups;  // plain groups between the view and the text
        bool windowHasFrame;
        std::optional<Rect> expected;
    };
    // With six groups the text is element 1, the groups are 2 to 7 and the view is element 8, the
    // last one examined. A seventh group pushes it to ninth place and the result is empty.
    const Case cases[] = {
        {"scroll area", "AXScrollArea", true, 0, true, viewFrame},
        {"web area", "AXWebArea", true, 2, true, viewFrame},
        {"scroll area without frame: the window", "AXScrollArea", false, 0, true, windowFrame},
        {"no scroll area: the window", "", true, 3, true, windowFrame},
        {"window without frame", "", true, 0, false, std::nullopt},
        {"scroll area is the eighth element", "AXScrollArea", true, 6, true, viewFrame},
        // Eighth element is a group; the scroll area and the window lie beyond the search.
        {"scroll area is the ninth element", "AXScrollArea", true, 7, true, std::nullopt},
        {"window is the eighth element", "", true, 6, true, windowFrame},
        {"window is the ninth element", "", true, 7, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The window is shared by the cases, so its setting is written each time rather than left
        // over from the previous one.
        window->hasFrame = c.windowHasFrame;
        std::shared_ptr<SimElement> parent = window;
        if (!c.viewRole.empty()) {
            parent = parent->add(sim::makeElement(c.viewRole, viewFrame));
            parent->hasFrame = c.viewHasFrame;
        }
        // The groups have a small frame of their own, unlike the view's or the window's, so
        // choosing a group by mistake would show in the result.
        for (int i = 0; i < c.groups; ++i)
            parent = parent->add(sim::makeElement("AXGroup", Rect(0, 0, 10, 10)));
        auto area = textArea(Rect(100, 100, 300, 100), u"Text.", parent);
        EXPECT_EQ(reader.enclosingViewportBounds(area->handle()), c.expected) << c.name;
    }

    // Outside any window, and a scroll area asked about itself.
    auto loose = app.element->add(sim::makeTextElement("AXTextArea", viewFrame, u"Text."));
    EXPECT_EQ(reader.enclosingViewportBounds(loose->handle()), std::nullopt);
    window->hasFrame = true;
    // The element itself is the first one examined, so a scroll area is its own viewport instead
    // of yielding the window's frame.
    auto scroll = window->add(sim::makeElement("AXScrollArea", viewFrame));
    EXPECT_EQ(reader.enclosingViewportBounds(scroll->handle()), viewFrame);
}

// Three conditions have to hold: the process belongs to a Chromium-family application, a web area
// is found within 32 elements, and no password field lies on the way up to it.
TEST_F(GenericReadTest, EditableWebAreaOnlyInChromiumFamilyAndNotUnderPasswordFields) {
    auto& chrome = sim().addApplication("com.google.Chrome", "Chrome");
    auto& safari = sim().addApplication("com.apple.Safari", "Safari");
    auto& anonymous = sim().addApplication(std::nullopt, "Helper");
    struct Case {
        const char* name;
        sim::SimApp* app;
        int groupsBelowWebArea;
        std::string secureAt;  // "group", "text", "above" (above the web area) or none
        bool hasWebArea;
        bool found;
    };
    // The limit again counts the text itself: 30 groups are elements 2 to 31 and the web area is
    // the 32nd. A password field above the web area does not matter, because the climb ends at the
    // web area.
    const Case cases[] = {
        {"Chrome", &chrome, 1, "", true, true},
        {"text inside a password field", &chrome, 1, "group", true, false},
        {"password field itself", &chrome, 0, "text", true, false},
        {"password field above the web area", &chrome, 0, "above", true, true},
        {"other browser family", &safari, 1, "", true, false},
        {"no bundle identifier", &anonymous, 1, "", true, false},
        {"no web area", &chrome, 1, "", false, false},
        {"web area is the 32nd element", &chrome, 30, "", true, true},
        {"web area is the 33rd element", &chrome, 31, "", true, false},
    };
    for (const auto& c : cases) {
        auto win = c.app->addWindow("Page", Rect(0, 0, 1000, 800));
        std::shared_ptr<SimElement> parent = win;
        if (c.secureAt == "above")
            parent =
                parent->add(sim::makeElement("AXGroup", Rect(0, 0, 10, 10), "AXSecureTextField"));
        std::shared_ptr<SimElement> webArea;
        if (c.hasWebArea)
            parent = webArea = parent->add(sim::makeElement("AXWebArea", Rect(0, 0, 1000, 800)));
        for (int i = 0; i < c.groupsBelowWebArea; ++i)
            parent = parent->add(
                sim::makeElement("AXGroup", Rect(0, 0, 10, 10),
                                 c.secureAt == "group" && i == 0 ? "AXSecureTextField" : ""));
        auto text =
            parent->add(sim::makeTextElement("AXTextField", Rect(10, 10, 300, 20), u"Text."));
        if (c.secureAt == "text") text->subrole = "AXSecureTextField";
        // The process id is passed in separately from the element, which is how a process that is
        // not running can be tried at the end.
        auto found = reader.editableWebArea(text->handle(), c.app->pid);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found && webArea) {
            EXPECT_EQ(*found, webArea->handle()) << c.name;
        }
    }
    // A process that is not running.
    auto lone = window->add(sim::makeTextElement("AXTextField", Rect(10, 10, 300, 20), u"Text."));
    EXPECT_EQ(reader.editableWebArea(lone->handle(), 99999), std::nullopt);
}

TEST_F(GenericReadTest, TargetCarriesTheWebAreaOfAChromiumApplication) {
    auto& chrome = sim().addApplication("com.google.Chrome", "Chrome");
    auto win = chrome.addWindow("Page", Rect(0, 0, 1000, 800));
    auto webArea = win->add(sim::makeElement("AXWebArea", Rect(0, 0, 1000, 800)));
    auto area = webArea->add(
        sim::makeTextElement("AXTextArea", Rect(100, 100, 400, 60), u"Typed in a page. Second."));
    auto target = reader.read(area->handle(), pointAt(*area, u"page"), SelectionUnit::sentence());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, chrome.pid);
    EXPECT_EQ(target->webArea, webArea->handle());

    // A process id that cannot be read gives 0 and no web area.
    area->faults["pid"] = Fault::fail;
    target = reader.read(area->handle(), pointAt(*area, u"page"), SelectionUnit::sentence());
    // Unlike the text and line attributes, the process id is not essential: the sentence is still
    // returned. Without an id the application cannot be identified, so the web area is left out as
    // well.
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, 0);
    EXPECT_EQ(target->webArea, std::nullopt);
}

// An element qualifies by role, as a text area or text field, or by AXEditable being the boolean
// true. After that it must not be a password field, disabled or read-only, and its selected text
// must be settable.
TEST_F(GenericReadTest, ReplaceTextTest) {
    struct Case {
        const char* name;
        std::string role;
        std::string subrole;
        std::map<std::string, AXValue, std::less<>> values;
        bool settable;
        bool settableFails;
        bool expected;
    };
    // Values of the wrong kind work in opposite directions. An unreadable AXEnabled does not
    // block, because only a clear false means disabled; AXEditable as "true" or 1 does not
    // qualify, because only the boolean true grants editing.
    const Case cases[] = {
        {"text area", "AXTextArea", "", {}, true, false, true},
        {"text field", "AXTextField", "", {}, true, false, true},
        {"selected text not settable", "AXTextArea", "", {}, false, false, false},
        {"settable query fails", "AXTextArea", "", {}, true, true, false},
        {"disabled", "AXTextArea", "", {{"AXEnabled", AXValue(false)}}, true, false, false},
        {"enabled", "AXTextArea", "", {{"AXEnabled", AXValue(true)}}, true, false, true},
        {"enabled unreadable",
         "AXTextArea",
         "",
         {{"AXEnabled", AXValue(u"no")}},
         true,
         false,
         true},
        {"read-only", "AXTextArea", "", {{"AXReadOnly", AXValue(true)}}, true, false, false},
        {"not read-only", "AXTextArea", "", {{"AXReadOnly", AXValue(false)}}, true, false, true},
        {"password field", "AXTextField", "AXSecureTextField", {}, true, false, false},
        {"static text", "AXStaticText", "", {}, true, false, false},
        {"editable static text",
         "AXStaticText",
         "",
         {{"AXEditable", AXValue(true)}},
         true,
         false,
         true},
        {"editable group, not settable",
         "AXGroup",
         "",
         {{"AXEditable", AXValue(true)}},
         false,
         false,
         false},
        {"editable as a string",
         "AXGroup",
         "",
         {{"AXEditable", AXValue(u"true")}},
         true,
         false,
         false},
        {"editable as 1", "AXGroup", "", {{"AXEditable", AXValue(1)}}, true, false, false},
        {"not editable", "AXGroup", "", {{"AXEditable", AXValue(false)}}, true, false, false},
        {"editable password field",
         "AXGroup",
         "AXSecureTextField",
         {{"AXEditable", AXValue(true)}},
         true,
         false,
         false},
    };
    for (const auto& c : cases) {
        auto e = window->add(sim::makeElement(c.role, Rect(0, 0, 10, 10), c.subrole));
        e->values = c.values;
        if (c.settable) e->settableAttributes.insert("AXSelectedText");
        // The "settable:" prefix makes the question whether the attribute can be set fail, not the
        // reading of its value. The attribute is still listed as settable in that case, so the
        // refusal comes from the failed query.
        if (c.settableFails) e->faults["settable:AXSelectedText"] = Fault::fail;
        EXPECT_EQ(reader.canReplaceText(e->handle()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace lv::test
