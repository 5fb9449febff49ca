#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/LogCapture.hpp"
#include "Support/SimTest.hpp"
#include "Support/WebPageTest.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using sim::BoundsOverride;
using sim::Fault;
using sim::SimElement;
using sim::SimStaticText;
using sim::SimWebArea;
using sim::TextLayout;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Three lines of 20 columns in a 160 pt paragraph: [0, 20) [20, 40) [40, 59), each with the
// blank it wrapped at.
const char* kThreeLines =
    "<p style='width: 160px; font-family: monospace; line-height: 20px'>one1 two2 thr3 fou4 fiv5 "
    "six6 sev7 eig8 nin9 ten0 ele1 twe2</p>";

class WebMarkersTest : public WebPageTest {
protected:
    // "run text@offset" for a marker, so that failures read as positions in the page.
    std::string at(const std::optional<AXTextMarker>& m) {
        if (!m) return "none";
        auto pos = web->position(*m);
        if (!pos || !pos->text) return "<undecodable>";
        return toUtf8(pos->text->text()) + "@" + std::to_string(pos->offset);
    }
    std::string at(const std::shared_ptr<SimStaticText>& text, std::int64_t offset) {
        return at(web->marker(*text, offset));
    }
    static Point centre(const Rect& r) { return Point{r.midX(), r.midY()}; }
    // The calls that reached one element, by name.
    std::vector<std::string> callsTo(const SimElement& e) {
        std::vector<std::string> out;
        for (const auto& c : sim().calls())
            if (c.receiver == &e) out.push_back(c.name);
        return out;
    }
    // A range's true box, as the page answers it.
    Rect box(const std::shared_ptr<SimStaticText>& text, std::int64_t from, std::int64_t to) {
        return text->boundsOf(Range{from, to - from});
    }
};

// --- markerBounds and markerText ---------------------------------------------------------------

TEST_F(WebMarkersTest, MarkerBoundsAnswersTheRectangleAsReadOrNothing) {
    fixture("chrome.html");
    auto bold = run(u"bold text");
    const auto range = web->markerRange(*bold, {0, 4});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Kind = BoundsOverride::Kind;
    struct Case {
        const char* what;
        std::optional<BoundsOverride> override;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"the true box", std::nullopt, box(bold, 0, 4)},
        // Callers filter sizes themselves.
        {"zero size", BoundsOverride{bold, {}, Kind::zero}, Rect()},
        {"far off screen", BoundsOverride{bold, {}, Kind::offScreen},
         Rect(-10000, -10000, box(bold, 0, 4).width(), box(bold, 0, 4).height())},
        {"negative width, not standardized",
         BoundsOverride{bold, {}, Kind::rect, {40, 50, -20, 10}}, Rect(40, 50, -20, 10)},
        // The platform's infinite rectangle is made of finite numbers.
        {"the platform's infinite rectangle", BoundsOverride{bold, {}, Kind::infinite},
         Rect::infinite()},
        {"no value", BoundsOverride{bold, {}, Kind::noValue}, std::nullopt},
        {"the null rectangle", BoundsOverride{bold, {}, Kind::nullRect}, std::nullopt},
        {"infinite minX", BoundsOverride{bold, {}, Kind::rect, {kInf, 5, 10, 10}}, std::nullopt},
        {"infinite minY", BoundsOverride{bold, {}, Kind::rect, {5, -kInf, 10, 10}}, std::nullopt},
        {"infinite width", BoundsOverride{bold, {}, Kind::rect, {0, 0, kInf, 20}}, std::nullopt},
        {"height not a number", BoundsOverride{bold, {}, Kind::rect, {0, 0, 10, nan}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web->webFaults.boundsOverrides.clear();
        if (c.override) web->webFaults.boundsOverrides.push_back(*c.override);
        EXPECT_EQ(reader.markerBounds(web->handle(), range), c.expected);
    }

    // A value of another type, or a failed call, is no rectangle.
    web->webFaults.boundsOverrides.clear();
    for (Fault fault : {Fault::wrongType, Fault::fail, Fault::noValue}) {
        web->faults["AXBoundsForTextMarkerRange"] = fault;
        EXPECT_FALSE(reader.markerBounds(web->handle(), range)) << int(fault);
    }
}

TEST_F(WebMarkersTest, MarkerTextIsTheRangesStringOrNothing) {
    fixture("chrome.html");
    auto lead = run(u"This sentence has ");
    auto bold = run(u"bold text");
    const AXTextMarkerRange across{web->marker(*lead, 14), web->marker(*bold, 4)};
    EXPECT_EQ(reader.markerText(web->handle(), across), u"has bold");
    EXPECT_EQ(reader.markerText(web->handle(), web->markerRange(*bold, {3, 0})), u"");
    EXPECT_FALSE(reader.markerText(web->handle(), {AXTextMarker{{1, 2}}, AXTextMarker{{3}}}));
    // A rectangle where a string belongs counts as no text.
    web->faults["AXStringForTextMarkerRange"] = Fault::wholeFrame;
    EXPECT_FALSE(reader.markerText(web->handle(), across));
}

// --- markerFromStaticText ------------------------------------------------------------------------

TEST_F(WebMarkersTest, StaticTextSearchAnswersNothingAtOnceForTheWebAreaOrAScrollArea) {
    fixture("chrome.html");
    const Point onText = *web->centerOfText(u"cute");
    for (auto hovered : {std::static_pointer_cast<SimElement>(web), web->scrollArea()}) {
        SCOPED_TRACE(hovered->role);
        sim().clearCalls();
        EXPECT_FALSE(reader.markerFromStaticText(hovered->handle(), web->handle(), onText));
        ASSERT_EQ(sim().calls().size(), 1u);
        EXPECT_EQ(sim().calls()[0].name, "AXRole");
    }
}

TEST_F(WebMarkersTest, LinesWellAboveThePointAreSkippedAWholeLineAtATime) {
    page(kThreeLines);
    auto text = run(u"one1 two2 thr3 fou4 fiv5 six6 sev7 eig8 nin9 ten0 ele1 twe2");
    ASSERT_EQ(text->lineBoxes().size(), 3u);
    const double top3 = text->charBox(40).minY();

    // 10 pt below the top of the third line, in the middle of its sixth character (offset 45):
    // the first line (30 pt above) costs one line-end step, the second (10 pt above) is
    // measured character by character, and the first character whose box grown by 6 pt holds
    // the point is the one before (44).
    const Point onLine3{text->charBox(45).midX(), top3 + 10};
    LogCapture log(sim());
    sim().clearCalls();
    auto found = reader.markerFromStaticText(text->handle(), web->handle(), onLine3);
    EXPECT_EQ(at(found), at(text, 44));
    EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), 1u);
    // One character of line 1, the twenty of line 2, five of line 3.
    EXPECT_EQ(sim().callCount("AXBoundsForTextMarkerRange"), 26u);
    EXPECT_EQ(log.lines("[markerFromStaticText]"),
              (std::vector<std::string>{"[markerFromStaticText] Recovered exact char marker: "
                                        "point=(" +
                                        std::to_string(int(onLine3.x)) + ", " +
                                        std::to_string(int(onLine3.y)) + ")"}));

    // Right of the last line's end no box holds the point: the character whose centre lies
    // nearest wins, here the last one of line 3 (19 pt away) over line 2's last (about 23 pt).
    const Point pastLine3{text->charBox(58).maxX() + 15, top3 + 10};
    LogCapture log2(sim());
    EXPECT_EQ(at(reader.markerFromStaticText(text->handle(), web->handle(), pastLine3)),
              at(text, 58));
    EXPECT_EQ(
        log2.lines("[markerFromStaticText]"),
        (std::vector<std::string>{"[markerFromStaticText] Recovered bestMarker from text node"}));

    // 10 pt below the last line, on the border of two characters: their centres are equally
    // near and the earlier one is kept.
    const Point between{text->charBox(45).minX(), top3 + 30};
    EXPECT_EQ(at(reader.markerFromStaticText(text->handle(), web->handle(), between)),
              at(text, 44));
}

TEST_F(WebMarkersTest, ACharacterMoreThan15PointsBelowThePointEndsTheScan) {
    // "abc " on line 1, a 19-letter word on line 2 (offsets 4 to 22).
    page(
        "<p style='width: 160px; font-family: monospace; line-height: 20px'>abc "
        "defghijklmnopqrstuv</p>");
    auto text = run(u"abc defghijklmnopqrstuv");
    ASSERT_EQ(text->lineBoxes().size(), 2u);
    const double top2 = text->charBox(4).minY();
    const double overOffset15 = text->charBox(15).midX();  // right of line 1's end
    struct Case {
        double below;  // how far line 2's top lies below the point
        std::int64_t answer;
        std::size_t boxes;
    };
    const Case cases[] = {
        // Still measured: line 2's character under the point's x is the nearest (25 pt).
        {15, 15, 4 + 19},
        // The first character of line 2 ends the scan; line 1's last character is the nearest.
        {15.5, 3, 4 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        sim().clearCalls();
        auto found = reader.markerFromStaticText(text->handle(), web->handle(),
                                                 Point{overOffset15, top2 - c.below});
        EXPECT_EQ(at(found), at(text, c.answer));
        EXPECT_EQ(sim().callCount("AXBoundsForTextMarkerRange"), c.boxes);
    }
}

TEST_F(WebMarkersTest, TheLastStaticTextFoundIsScannedAndNoOther) {
    page("<p>First run <b>second run</b></p>");
    auto first = run(u"First run ");
    auto second = run(u"second run");
    auto paragraph = first->parentElement();
    // Over "First": still the last run of the paragraph answers, with its nearest character.
    const Point onFirst = centre(first->charBox(2));
    sim().clearCalls();
    EXPECT_EQ(at(reader.markerFromStaticText(paragraph->handle(), web->handle(), onFirst)),
              at(second, 0));
    EXPECT_TRUE(callsTo(*first).empty());

    // A static text whose marker range cannot be read is passed over (its children read).
    web->webFaults.withoutMarkerRange.insert(second.get());
    EXPECT_EQ(at(reader.markerFromStaticText(paragraph->handle(), web->handle(), onFirst)),
              at(first, 1));
}

TEST_F(WebMarkersTest, APasswordFieldIsNeverEntered) {
    page("<div class='form'><p>Visible text.</p><input type='password' value='hunter2'></div>");
    auto form = web->findByRole("AXGroup").at(0);
    auto secret = web->findByRole("AXTextField").at(0);
    ASSERT_EQ(secret->subrole, "AXSecureTextField");
    auto visible = run(u"Visible text.");
    sim().clearCalls();
    // The field, the last child, is taken first and left at its subrole.
    auto found =
        reader.markerFromStaticText(form->handle(), web->handle(), centre(visible->charBox(3)));
    EXPECT_EQ(at(found), at(visible, 2));
    EXPECT_EQ(callsTo(*secret), std::vector<std::string>{"AXSubrole"});
}

TEST_F(WebMarkersTest, StaticTextSearchProcessesAtMost16Elements) {
    page("<p>Deep text.</p>");
    auto text = run(u"Deep text.");
    const Point onText = centre(text->charBox(1));
    auto group = [&] {
        auto g = sim::makeElement("AXGroup", Rect(0, 0, 10, 10));
        g->pid = chrome.pid;
        return g;
    };

    // Depth: a chain of groups above the text. The hovered group, d groups and the text are
    // d + 2 elements.
    for (int depth : {14, 15}) {
        SCOPED_TRACE(depth);
        auto top = group();
        auto bottom = top;
        for (int i = 0; i < depth; ++i) {
            auto g = group();
            bottom->children.push_back(g);
            bottom = g;
        }
        bottom->children.push_back(text);  // listed without taking the text out of the page
        auto found = reader.markerFromStaticText(top->handle(), web->handle(), onText);
        EXPECT_EQ(at(found), depth == 14 ? at(text, 0) : "none");
    }

    // Breadth: the hovered element's first 15 children are taken, in child order.
    for (std::size_t index : {14u, 15u}) {
        SCOPED_TRACE(index);
        auto container = group();
        for (std::size_t i = 0; i < 20; ++i)
            container->children.push_back(i == index ? std::shared_ptr<SimElement>(text) : group());
        auto found = reader.markerFromStaticText(container->handle(), web->handle(), onText);
        EXPECT_EQ(at(found), index == 14 ? at(text, 0) : "none");
    }

    // The count covers every element taken: the text waits on the stack while the last child's
    // own n children are processed first (1 + 1 + n elements before it).
    for (std::size_t n : {13u, 14u}) {
        SCOPED_TRACE(n);
        auto container = group();
        auto last = group();
        container->children = {text, last};
        for (std::size_t i = 0; i < n; ++i)
            last->children.push_back(group());
        auto found = reader.markerFromStaticText(container->handle(), web->handle(), onText);
        EXPECT_EQ(at(found), n == 13 ? at(text, 0) : "none");
    }
}

TEST_F(WebMarkersTest, StaticTextSearchStopsAtItsDeadline) {
    const std::string letters(150, 'x');
    page("<p>" + letters + "</p>");
    auto text = run(toUtf16(letters));
    const Point onOffset100 = centre(text->charBox(100));
    ASSERT_EQ(at(reader.markerFromStaticText(text->handle(), web->handle(), onOffset100)),
              at(text, 99));

    // The role read, then three reads to reach the text (the deadline is the first call's end
    // plus 50 ms), then two per character: character j is measured when 4 + 2j calls have
    // passed. At 0.99 ms and at 1.01 ms a call that is characters 0 to 23 (the next check comes
    // at 51.5 and 52.5 ms), and the nearest of them answers.
    for (double latency : {0.00099, 0.00101}) {
        SCOPED_TRACE(latency);
        sim().axLatency = latency;
        const double start = sim().dispatch().uptime();
        EXPECT_EQ(at(reader.markerFromStaticText(text->handle(), web->handle(), onOffset100)),
                  at(text, 23));
        EXPECT_NEAR(sim().dispatch().uptime() - start, 52 * latency, 1e-9);
    }
}

TEST_F(WebMarkersTest, AnExactHitAllowsSixPointsAroundTheCharacter) {
    page("<p>abcdefgh</p>");
    auto text = run(u"abcdefgh");
    const Rect third = text->charBox(3);
    const struct {
        const char* what;
        Point point;
        std::int64_t answer;
    } cases[] = {
        // Character 2's box grown by 6 pt ends 6 pt into character 3.
        {"5.9 pt into character 3", {third.minX() + 5.9, third.midY()}, 2},
        {"6 pt into character 3", {third.minX() + 6, third.midY()}, 3},
        // Below the line no box holds the point beyond 6 pt: the nearest centre wins.
        {"5.9 pt below the middle of character 3", {third.midX(), third.maxY() + 5.9}, 2},
        {"6 pt below the middle of character 3", {third.midX(), third.maxY() + 6}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(at(reader.markerFromStaticText(text->handle(), web->handle(), c.point)),
                  at(text, c.answer));
    }
}

// --- lineRects -----------------------------------------------------------------------------------

TEST_F(WebMarkersTest, LineWalkGivesOneRectanglePerLineUpToTheSelectionsEnd) {
    page(kThreeLines);
    const std::u16string all = u"one1 two2 thr3 fou4 fiv5 six6 sev7 eig8 nin9 ten0 ele1 twe2";
    auto text = run(all);
    struct Case {
        const char* what;
        Range selection;
        std::int64_t textLength;  // of the text passed with the selection
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {"three whole lines",
         {0, 59},
         59,
         {box(text, 0, 20), box(text, 20, 40), box(text, 40, 59)}},
        {"from inside line 1 to inside line 3",
         {5, 50},
         50,
         {box(text, 5, 20), box(text, 20, 40), box(text, 40, 55)}},
        // The text runs out on line 2: its rectangle reaches to the selection's end.
        {"a text that runs out before the last line end",
         {0, 59},
         40,
         {box(text, 0, 20), box(text, 20, 59)}},
        {"one line", {21, 5}, 5, {box(text, 21, 26)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto selection = web->markerRange(*text, c.selection);
        const std::u16string passed =
            all.substr(std::size_t(c.selection.location), std::size_t(c.textLength));
        EXPECT_EQ(reader.lineRects(selection, passed, web->handle()), c.expected);
    }
    ASSERT_EQ(box(text, 20, 59).height(), 2 * text->charBox(20).height());

    // Without line ends the rest of the selection is measured at once.
    web->faults["AXNextLineEndTextMarkerForTextMarker"] = Fault::fail;
    EXPECT_EQ(reader.lineRects(web->markerRange(*text, {5, 50}), all.substr(5, 50), web->handle()),
              std::vector<Rect>{box(text, 5, 55)});
    // Nothing to count: nothing is read.
    web->faults.clear();
    sim().clearCalls();
    EXPECT_TRUE(reader.lineRects(web->markerRange(*text, {0, 59}), u"", web->handle()).empty());
    EXPECT_TRUE(sim().calls().empty());
}

TEST_F(WebMarkersTest, LineWalkStopsAt100RectanglesAnd150Reads) {
    // 200 lines of "abcd " in a 40 pt paragraph.
    std::u16string all;
    for (int i = 0; i < 200; ++i)
        all += u"abcd ";
    all.pop_back();
    page("<p style='width: 40px; font-family: monospace; line-height: 20px'>" + toUtf8(all) +
         "</p>");
    auto text = run(all);
    ASSERT_EQ(text->lineBoxes().size(), 200u);
    const auto selection = web->markerRange(*text, {0, std::int64_t(all.size())});

    sim().clearCalls();
    auto rects = reader.lineRects(selection, all, web->handle());
    ASSERT_EQ(rects.size(), 100u);
    EXPECT_EQ(rects.back(), box(text, 495, 500));  // the 100th line, nothing after
    // One pass a line; after each soft wrap the line end is asked twice, as the browser first
    // answers the wrap itself.
    EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), 1u + 2u * 99u);

    // Lines without a box still use up their pass: the walk gives up after 150.
    web->webFaults.boundsOverrides = {{text, {}, BoundsOverride::Kind::noValue}};
    sim().clearCalls();
    EXPECT_TRUE(reader.lineRects(selection, all, web->handle()).empty());
    EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), 1u + 2u * 149u);
}

TEST_F(WebMarkersTest, LineWalkStopsAtItsDeadline) {
    std::u16string all;
    for (int i = 0; i < 10; ++i)
        all += u"abcd ";
    all.pop_back();
    page("<p style='width: 40px; font-family: monospace; line-height: 20px'>" + toUtf8(all) +
         "</p>");
    auto text = run(all);
    const auto selection = web->markerRange(*text, {0, std::int64_t(all.size())});
    ASSERT_EQ(reader.lineRects(selection, all, web->handle()).size(), 10u);

    // Three calls for the first line, six for each line after a soft wrap (the wrap answers
    // itself first). At 13.3 ms a call the third line starts at 119.7 ms, within the 120 ms
    // budget; at 13.4 ms it would start at 120.6 ms, past it.
    const std::vector<Rect> lines{box(text, 0, 5), box(text, 5, 10), box(text, 10, 15)};
    for (auto [latency, count] : {std::pair{0.0133, 3}, std::pair{0.0134, 2}}) {
        SCOPED_TRACE(latency);
        sim().axLatency = latency;
        EXPECT_EQ(reader.lineRects(selection, all, web->handle()),
                  std::vector<Rect>(lines.begin(), lines.begin() + count));
    }
}

}  // namespace
}  // namespace lv::test
