#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Text/Unicode.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;
using sim::TextLayout;
using sim::toUtf8;

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(LV_SOURCE_DIR) / "Tests" / "Fixtures" / name;
}

Point centre(const Rect& r) {
    return Point{r.midX(), r.midY()};
}

const Rect kPageWindow(0, 25, 1440, 875);

// Where a run's lines start, read from the layout's character boxes.
std::vector<std::int64_t> lineStarts(const sim::SimStaticText& run) {
    std::vector<std::int64_t> starts{0};
    for (std::int64_t i = 1; i < std::int64_t(run.text().size()); ++i)
        if (run.charBox(i).minY() > run.charBox(i - 1).minY()) starts.push_back(i);
    return starts;
}

// The union of the boxes of a run's characters in [from, to).
Rect unionOfBoxes(const sim::SimStaticText& run, std::int64_t from, std::int64_t to) {
    Rect r = Rect::null();
    for (std::int64_t i = from; i < to; ++i)
        if (run.charBox(i).width() > 0) r = r.unionWith(run.charBox(i));
    return r;
}

// Every question goes through the platform interface, as the program asks it.
class SimWebAreaTest : public SimTest {
protected:
    sim::SimApp& chrome() {
        if (!app_) app_ = &sim().addApplication("com.google.Chrome", "Google Chrome");
        return *app_;
    }
    std::shared_ptr<sim::SimWebArea> open(const std::string& file) {
        web = sim::loadWebPage(chrome(), fixture(file), kPageWindow, {.url = file});
        EXPECT_TRUE(web) << file;
        return web;
    }
    std::shared_ptr<sim::SimWebArea> openHtml(std::string_view html, Rect frame = kPageWindow) {
        web = sim::loadWebPageFromString(chrome(), html, frame);
        return web;
    }
    platform::Accessibility& ax() { return *desktop->services().accessibility; }

    std::optional<AXValue> attr(const sim::SimElement& e, std::string_view name) {
        return ax().attribute(e.handle(), name);
    }
    std::optional<AXValue> ask(const sim::SimElement& e, std::string_view name, const AXValue& p) {
        return ax().parameterizedAttribute(e.handle(), name, p);
    }
    std::optional<AXTextMarker> step(std::string_view name, const AXTextMarker& m) {
        auto v = ask(*web, name, m);
        return v ? v->asTextMarker() : std::nullopt;
    }
    std::optional<AXTextMarker> next(const AXTextMarker& m) {
        return step("AXNextTextMarkerForTextMarker", m);
    }
    std::optional<AXTextMarker> previous(const AXTextMarker& m) {
        return step("AXPreviousTextMarkerForTextMarker", m);
    }
    std::optional<AXTextMarker> lineEnd(const AXTextMarker& m) {
        return step("AXNextLineEndTextMarkerForTextMarker", m);
    }
    std::optional<AXTextMarker> markerAt(Point p) {
        auto v = ask(*web, "AXTextMarkerForPosition", p);
        return v ? v->asTextMarker() : std::nullopt;
    }
    std::optional<AXTextMarkerRange> rangeOf(const sim::SimElement& e) {
        auto v = ask(*web, "AXTextMarkerRangeForUIElement", e.handle());
        return v ? v->asTextMarkerRange() : std::nullopt;
    }
    std::optional<std::u16string> text(const AXTextMarkerRange& r) {
        auto v = ask(*web, "AXStringForTextMarkerRange", r);
        return v ? v->asString() : std::nullopt;
    }
    std::optional<Rect> bounds(const AXTextMarkerRange& r) {
        auto v = ask(*web, "AXBoundsForTextMarkerRange", r);
        return v ? v->asRect() : std::nullopt;
    }
    std::shared_ptr<sim::SimElement> ancestor(std::shared_ptr<sim::SimElement> e,
                                              std::string_view role) {
        while (e && e->role != role)
            e = e->parentElement();
        return e;
    }

    std::shared_ptr<sim::SimWebArea> web;

private:
    sim::SimApp* app_ = nullptr;
};

const std::u16string kBoldParagraph =
    u"This sentence has bold text and a link inside it. This is the next sentence.";
const std::u16string kKorean =
    u"고양이가 귀엽습니다. 🐈 다음 문장에는 이모지가 있습니다! 세 번째 문장입니다.";
const std::u16string kWrappingParagraph =
    u"This longer sentence wraps across several visual lines so that the highlight should "
    u"follow only the selected text. Another sentence follows.";

TEST_F(SimWebAreaTest, FixturePagesMapToTheExpectedTrees) {
    // Each page beside its expected tree: role, notable attributes and frame per node.
    for (std::string page :
         {"web-basic", "notion", "web-editable", "web-table", "web-table-border"}) {
        SCOPED_TRACE(page);
        open(page + ".html");
        std::ifstream in(fixture(page + ".tree.txt"));
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(web->dump(true), expected.str());
        EXPECT_EQ(attr(*web->window(), "AXTitle")->asString(), attr(*web, "AXTitle")->asString());
        EXPECT_EQ(web->scrollArea()->role, "AXScrollArea");
    }
}

// A table's caption above its rows, centred, and a table inside a cell: each run where
// Chromium puts it (its client rectangles at a width of 800, relative to the page).
TEST_F(SimWebAreaTest, CaptionsAndNestedTablesSitWhereABrowserPutsThem) {
    openHtml(
        "<table><caption>Scores of the week</caption>"
        "<tr><td>Outer</td><td><table><tr><td>In one</td><td>In two</td></tr></table></td></tr>"
        "<tr><td>Last</td><td>Row.</td></tr></table>",
        Rect(0, 25, 800, 875));
    ASSERT_TRUE(web);
    const struct {
        std::u16string text;
        double x, y, width;
    } rows[] = {
        {u"Scores of the week", 16.45, 8, 121.30},
        {u"Outer", 11, 32, 36.44},
        {u"In one", 54.44, 32, 40.44},
        {u"In two", 98.88, 32, 41.33},
        {u"Last", 11, 57, 27.55},
        {u"Row.", 51.44, 57, 33.19},
    };
    const Point page = web->frame.origin;
    for (const auto& row : rows) {
        SCOPED_TRACE(toUtf8(row.text));
        auto run = web->findStaticText(row.text);
        ASSERT_TRUE(run);
        EXPECT_NEAR(run->frame.minX() - page.x, row.x, 0.05);
        EXPECT_NEAR(run->frame.minY() - page.y, row.y, 0.05);
        EXPECT_NEAR(run->frame.width(), row.width, 0.05);
    }
    EXPECT_EQ(web->findStaticText(u"Outer")->parentElement()->role, "AXCell");

    // A cell spanning far more columns than the table has adds no empty ones: its line stays
    // whole and the table is as wide as its text.
    openHtml(
        "<table><tr><td colspan=100>Across everything in the table.</td></tr>"
        "<tr><td>a</td><td>bb</td></tr></table>",
        Rect(0, 25, 800, 875));
    ASSERT_TRUE(web);
    const auto across = web->findStaticText(u"Across everything in the table.");
    ASSERT_TRUE(across);
    EXPECT_EQ(across->fragments().size(), 1u);
    EXPECT_NEAR(across->parentElement()->parentElement()->parentElement()->frame.width(), 201.95,
                0.05);
}

TEST_F(SimWebAreaTest, SelfCheckPageHoldsEachFixtureNodeInItsParagraph) {
    open("chrome.html");
    EXPECT_EQ(attr(*web->window(), "AXTitle")->asString(), u"Lumivane Chrome Test");
    const std::u16string dogs = u"I like dogs. Cats are cute too. I have three cats.";
    const struct {
        std::u16string node, needle, paragraph;
    } rows[] = {
        {dogs, u"cute", dogs},
        {u"bold text", u"bold", kBoldParagraph},
        {u"link inside it", u"inside", kBoldParagraph},
        {kKorean, u"이모지", kKorean},
        {kWrappingParagraph, u"longer", kWrappingParagraph},
    };
    for (const auto& row : rows) {
        auto node = web->findStaticText(row.node);
        ASSERT_TRUE(node) << std::string(row.node.begin(), row.node.end());
        EXPECT_EQ(attr(*node, "AXValue")->asString(), row.node);
        auto paragraph = ancestor(node, "AXParagraph");
        ASSERT_TRUE(paragraph);
        EXPECT_EQ(text(*rangeOf(*paragraph)), row.paragraph);
        // The self-check aims at the needle through the node's own range bounds.
        const Range needle{std::int64_t(row.node.find(row.needle)),
                           std::int64_t(row.needle.size())};
        auto box = ask(*node, "AXBoundsForRange", needle)->asRect();
        ASSERT_TRUE(box);
        // The needle's characters on one line, as the layout boxes them.
        Rect chars = Rect::null();
        for (std::int64_t k = needle.location; k < needle.end(); ++k)
            chars = chars.unionWith(node->charBox(k));
        EXPECT_EQ(*box, chars);
        EXPECT_EQ(box->height(), node->charBox(needle.location).height());
        EXPECT_GT(box->width(), 0);
    }
    // In the full-width browser window the first sentence of the last paragraph still wraps.
    auto wrapping = web->findStaticText(kWrappingParagraph);
    const auto firstSentence = std::int64_t(kWrappingParagraph.find(u"text.") + 5);
    EXPECT_GE(wrapping->boundsOf(Range{0, firstSentence}).height(),
              2 * wrapping->charBox(0).height());
}

TEST_F(SimWebAreaTest, MarkersStepOneCharacterThroughRunsAndBlocks) {
    open("chrome.html");
    auto lead = web->findStaticText(u"This sentence has ");
    auto bold = web->findStaticText(u"bold text");
    auto dogs = web->findStaticTextContaining(u"I like dogs");

    // The end of one run and the start of the next are one position.
    EXPECT_EQ(next(web->marker(*lead, 18)), web->marker(*bold, 1));
    EXPECT_EQ(previous(web->marker(*bold, 0)), web->marker(*lead, 17));
    EXPECT_EQ(text({web->marker(*lead, 18), web->marker(*bold, 0)}), u"");
    EXPECT_EQ(text({web->marker(*lead, 14), web->marker(*bold, 4)}), u"has bold");
    // Given end first, a range holds nothing.
    EXPECT_EQ(text({web->marker(*bold, 4), web->marker(*lead, 14)}), u"");
    EXPECT_FALSE(bounds({web->marker(*bold, 4), web->marker(*lead, 14)}));
    EXPECT_EQ(ask(*web, "AXLengthForTextMarkerRange",
                  AXTextMarkerRange{web->marker(*bold, 4), web->marker(*lead, 14)}),
              AXValue(0));
    // Blocks are one line feed apart.
    EXPECT_EQ(text({web->marker(*dogs, 50), web->marker(*lead, 0)}), u"\n");
    EXPECT_EQ(next(web->marker(*dogs, 50)), web->marker(*lead, 0));
    EXPECT_EQ(previous(web->marker(*lead, 0)), web->marker(*dogs, 50));

    // Walking each paragraph one step at a time reads its text character by character, an
    // emoji's two units in one step.
    for (auto& paragraph : web->findByRole("AXParagraph")) {
        auto range = rangeOf(*paragraph);
        ASSERT_TRUE(range);
        std::u16string walked;
        for (AXTextMarker m = range->start; m != range->end;) {
            auto n = next(m);
            ASSERT_TRUE(n);
            auto unit = text({m, *n});
            ASSERT_TRUE(unit);
            ASSERT_EQ(sim::clusterAfter(*unit, 0), std::int64_t(unit->size())) << toUtf8(*unit);
            walked += *unit;
            m = *n;
            ASSERT_LE(walked.size(), 200u);
        }
        EXPECT_EQ(walked, text(*range));
    }

    // The page has two ends; a marker names its run; foreign bytes are no marker.
    auto page = rangeOf(*web);
    EXPECT_FALSE(previous(page->start));
    EXPECT_FALSE(next(page->end));
    EXPECT_EQ(ask(*web, "AXUIElementForTextMarker", web->marker(*bold, 3))->asElement(),
              bold->handle());
    EXPECT_EQ(ask(*web, "AXLengthForTextMarkerRange", web->markerRange(*bold, {2, 5})), AXValue(5));
    EXPECT_FALSE(next(AXTextMarker{{1, 2, 3}}));
    EXPECT_EQ(web->position(web->marker(*bold, 3))->text, bold);
}

TEST_F(SimWebAreaTest, BoundsOfAWrappedRangeAreTheUnionOfItsCharacterBoxes) {
    open("chrome.html");
    // The 320 pt paragraph wraps its first sentence over three lines, as a browser does, each
    // line with the blank it wrapped at.
    auto run = web->findStaticText(kWrappingParagraph);
    const Rect p = web->findById("wrapping")->frame;
    ASSERT_EQ(p.width(), 320);
    const auto starts = lineStarts(*run);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(run->lineBoxes().size(), 3u);
    const double h = run->charBox(0).height();
    EXPECT_EQ(run->charBox(starts[1]).minY() - run->charBox(0).minY(), h);

    EXPECT_EQ(bounds(web->markerRange(*run, {0, 114})), unionOfBoxes(*run, 0, 114));
    EXPECT_EQ(bounds(web->markerRange(*run, {0, 114}))->height(), 3 * h);
    const std::int64_t across = starts[1] - 4;  // four characters either side of the wrap
    EXPECT_EQ(bounds(web->markerRange(*run, {across, 8})), unionOfBoxes(*run, across, across + 8));
    EXPECT_EQ(bounds(web->markerRange(*run, {across, 8}))->minX(), p.minX());
    EXPECT_EQ(bounds(web->markerRange(*run, {across, 8}))->height(), 2 * h);
    EXPECT_EQ(bounds(web->markerRange(*run, {5, 6})), unionOfBoxes(*run, 5, 11));
    EXPECT_EQ(bounds(web->markerRange(*run, {5, 6}))->minY(), p.minY());
    // An empty range is a caret at its position: a wrap puts it at the next line's start.
    EXPECT_EQ(bounds(web->markerRange(*run, {starts[1], 0})), Rect(p.minX(), p.minY() + h, 0, h));
    // The static text answers for its own ranges the same boxes.
    EXPECT_EQ(ask(*run, "AXBoundsForRange", Range{starts[1], 7})->asRect(),
              unionOfBoxes(*run, starts[1], starts[1] + 7));
    EXPECT_FALSE(ask(*run, "AXBoundsForRange", Range{139, 2}));

    // A range over two blocks covers both.
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto lead = web->findStaticText(u"This sentence has ");
    EXPECT_EQ(bounds({web->marker(*dogs, 46), web->marker(*lead, 4)}),
              unionOfBoxes(*dogs, 46, 50).unionWith(unionOfBoxes(*lead, 0, 4)));
}

TEST_F(SimWebAreaTest, LineEndsFollowWrapsHardBreaksAndBlocks) {
    open("chrome.html");
    auto run = web->findStaticText(kWrappingParagraph);
    // The answer is the end of the first line that ends after the marker; at a soft wrap the
    // marker is both a line's end and the next one's start, and the browser answers it itself.
    const auto s = lineStarts(*run);
    ASSERT_EQ(s.size(), 3u);
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, s[1]},        {10, s[1]},   {s[1], s[1]}, {s[1] + 1, s[2]},
        {s[2] - 1, s[2]}, {s[2], s[2]}, {139, 140}};
    for (auto [from, end] : cases)
        EXPECT_EQ(lineEnd(web->marker(*run, from)), web->marker(*run, end)) << from;
    EXPECT_FALSE(lineEnd(web->marker(*run, 140)));  // the page's last line

    // From a block's last line end, the first line end of the next block, in its last run.
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto tail = web->findStaticText(u". This is the next sentence.");
    EXPECT_EQ(lineEnd(web->marker(*dogs, 50)), web->marker(*tail, 28));

    // A forced break ends its line before the line feed.
    open("web-basic.html");
    auto one = web->findStaticText(u"Quoted line one.");
    auto two = web->findStaticText(u"Quoted line two.");
    EXPECT_EQ(lineEnd(web->marker(*one, 0)), web->marker(*one, 16));
    EXPECT_EQ(lineEnd(web->marker(*one, 16)), web->marker(*two, 16));
}

TEST_F(SimWebAreaTest, HitTestingFindsTheDeepestElementOnItsLineBoxes) {
    open("web-basic.html");
    // A point inside the wrapped link's box but on none of the narrow paragraph's line boxes.
    auto link = web->findStaticText(u"wraps its link over lines");
    ASSERT_GE(link->lineBoxes().size(), 2u);
    std::vector<Rect> fragments;
    for (auto& sibling : link->parentElement()->parentElement()->children)
        for (auto* e = sibling.get(); e; e = e->children.empty() ? nullptr : e->children[0].get())
            if (auto* t = dynamic_cast<sim::SimStaticText*>(e))
                fragments.insert(fragments.end(), t->lineBoxes().begin(), t->lineBoxes().end());
    std::optional<Point> offLines;
    const Rect box = link->parentElement()->frame;
    for (double y = box.minY() + 1; y < box.maxY() && !offLines; y += 2)
        for (double x = box.minX() + 1; x < box.maxX() && !offLines; x += 2)
            if (std::none_of(fragments.begin(), fragments.end(), [&](const Rect& r) {
                    return r.contains(Point{x, y});
                }))
                offLines = Point{x, y};
    ASSERT_TRUE(offLines);
    const Rect firstParagraph = web->findStaticTextContaining(u"First paragraph")->frame;
    const struct {
        const char* what;
        Point point;
        std::string role;
        std::u16string value;
    } cases[] = {
        {"a bold run", *web->centerOfText(u"bold words"), "AXStaticText", u"bold words"},
        {"a link's text", *web->centerOfText(u"link"), "AXStaticText", u"link"},
        {"beside a paragraph's text", {700, firstParagraph.midY()}, "AXParagraph", u""},
        {"a wrapped link's box off its lines", *offLines, "AXParagraph", u""},
        {"an image", centre(web->findByRole("AXImage").front()->frame), "AXImage", u""},
        {"the page margin", {4, 500}, "AXWebArea", u""},
        {"the toolbar", {10, 50}, "AXWindow", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = ax().elementAtPosition(ax().systemWide(), float(c.point.x), float(c.point.y));
        ASSERT_TRUE(hit);
        EXPECT_EQ(sim::simElement(*hit)->role, c.role);
        if (!c.value.empty()) {
            EXPECT_EQ(attr(*sim::simElement(*hit), "AXValue")->asString(), c.value);
        }
    }
}

TEST_F(SimWebAreaTest, MarkerForAPointIsThePositionBeforeTheCharacterThere) {
    open("chrome.html");
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto wrapping = web->findStaticText(kWrappingParagraph);
    auto charAt = [&](Point p) -> std::u16string {
        auto m = markerAt(p);
        if (!m) return u"<none>";
        return text({*m, *next(*m)}).value_or(u"<none>");
    };
    EXPECT_EQ(charAt(centre(dogs->charBox(22))), u"c");
    EXPECT_EQ(charAt(centre(wrapping->charBox(70))), u"h");
    // Off the text: the nearest character of the block or, in the margin, of the page.
    EXPECT_EQ(charAt(Point{700, dogs->frame.midY()}), u".");
    EXPECT_EQ(charAt(Point{2, dogs->frame.midY()}), u"I");
    EXPECT_EQ(charAt(Point{10, 50}), u"<none>");  // outside the web area
}

TEST_F(SimWebAreaTest, NativeSentenceIsTheIcuSentenceOfTheBlock) {
    open("chrome.html");
    const struct {
        std::u16string run, needle, sentence;
        bool withinRuns;
    } cases[] = {
        {u"bold text", u"bold", u"This sentence has bold text and a link inside it. ", false},
        {u". This is the next sentence.", u"next", u"This is the next sentence.", false},
        {kKorean, u"이모지", u"🐈 다음 문장에는 이모지가 있습니다! ", false},
        {u"bold text", u"bold", u"bold text", true},
        {u"link inside it", u"inside", u"link inside it", true},
    };
    for (const auto& c : cases) {
        web->webFaults.sentencesWithinRuns = c.withinRuns;
        auto run = web->findStaticText(c.run);
        auto m = web->marker(*run, std::int64_t(run->text().find(c.needle)));
        auto sentence = ask(*web, "AXSentenceTextMarkerRangeForTextMarker", m);
        ASSERT_TRUE(sentence);
        EXPECT_EQ(text(*sentence->asTextMarkerRange()), c.sentence);
    }
}

// Where the page has a blank line after text that ends no sentence, the browser's sentence
// runs on over it into the next paragraph.
TEST_F(SimWebAreaTest, NativeSentenceRunsOnOverABlankLineAfterAnUnfinishedSentence) {
    const struct {
        const char* html;
        std::u16string run, sentence;
    } cases[] = {
        {"<h2>Draft without a stop<br></h2><p>Body text here. More.</p>", u"Draft without a stop",
         u"Draft without a stop\n\nBody text here. "},
        {"<pre>Title\n\nBody. More.</pre>", u"Title\n\nBody. More.", u"Title\n\nBody. "},
        {"<p>Done.<br></p><p>Next.</p>", u"Done.", u"Done.\n"},
        {"<h2>No stop</h2><p>Next.</p>", u"No stop", u"No stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        openHtml(c.html);
        auto run = web->findStaticText(c.run);
        ASSERT_TRUE(run);
        auto sentence = ask(*web, "AXSentenceTextMarkerRangeForTextMarker", web->marker(*run, 1));
        ASSERT_TRUE(sentence);
        EXPECT_EQ(text(*sentence->asTextMarkerRange()), c.sentence);
    }
}

// A step moves by one user-perceived character, as a browser's caret does, both ways.
TEST_F(SimWebAreaTest, MarkerStepsNeverSplitACharacter) {
    const struct {
        const char* what;
        std::u16string character;
    } cases[] = {
        {"surrogate pair", u"\U0001F408"},
        {"zero-width-joiner family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"skin tone", u"\U0001F44B\U0001F3FD"},
        {"flag", u"\U0001F1F0\U0001F1F7"},
        {"combining accent", u"e\u0301"},
        {"hangul jamo", u"\u1100\u1161\u11A8"},
        {"carriage return and line feed", u"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string all = u"a" + c.character + u"b";
        // A carriage return reaches the page only as a character reference.
        std::string html = toUtf8(all);
        for (std::size_t at; (at = html.find('\r')) != std::string::npos;)
            html.replace(at, 1, "&#13;");
        openHtml("<pre>" + html + "</pre>");
        auto run = web->staticTexts().at(0);
        ASSERT_EQ(run->text(), all);
        const auto after = std::int64_t(1 + c.character.size());
        EXPECT_EQ(next(web->marker(*run, 1)), web->marker(*run, after));
        EXPECT_EQ(previous(web->marker(*run, after)), web->marker(*run, 1));
        // A point on a drawn character gives the marker before it, never one inside it.
        if (run->charBox(1).width() <= 0) continue;
        auto hit = markerAt(centre(run->charBox(1)));
        ASSERT_TRUE(hit);
        EXPECT_EQ(web->position(*hit)->offset, 1);
    }
}

// On an empty line the position is its own line end, as at a soft wrap.
TEST_F(SimWebAreaTest, AnEmptyLineIsItsOwnLineEnd) {
    openHtml("<pre>one\n\ntwo</pre>");
    auto run = web->staticTexts().at(0);
    EXPECT_EQ(lineEnd(web->marker(*run, 0)), web->marker(*run, 3));
    EXPECT_EQ(lineEnd(web->marker(*run, 3)), web->marker(*run, 4));
    EXPECT_EQ(lineEnd(web->marker(*run, 4)), web->marker(*run, 4));
    EXPECT_EQ(lineEnd(web->marker(*run, 5)), web->marker(*run, 8));
}

// Every call is counted, and takes the desktop's latency on its clock.
TEST_F(SimWebAreaTest, EachCallIsCountedAndTakesTheDesktopsLatency) {
    open("chrome.html");
    auto bold = web->findStaticText(u"bold text");
    sim().axLatency = 0.0002;
    const std::uint64_t before = sim().callTotal();
    const double start = sim().dispatch().uptime();
    for (int i = 0; i < 5; ++i)
        next(web->marker(*bold, 1));
    EXPECT_EQ(sim().callTotal() - before, 5u);
    EXPECT_NEAR(sim().dispatch().uptime() - start, 0.001, 1e-9);
    // Without the log the count goes on.
    sim().recordCalls = false;
    sim().clearCalls();
    attr(*bold, "AXValue");
    EXPECT_TRUE(sim().calls().empty());
    EXPECT_EQ(sim().callTotal() - before, 6u);
}

TEST_F(SimWebAreaTest, FaultsReplaceTheAnswersTheProgramSees) {
    open("chrome.html");
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto bold = web->findStaticText(u"bold text");
    const Point onCute = centre(dogs->charBox(22));

    web->webFaults.noMarkerForPosition = true;
    EXPECT_FALSE(markerAt(onCute));
    web->webFaults.noMarkerForPosition = false;
    web->faults["AXTextMarkerForPosition"] = sim::Fault::noValue;
    EXPECT_FALSE(markerAt(onCute));
    web->faults.clear();
    web->webFaults.markerSnapPoint = centre(bold->charBox(0));
    EXPECT_EQ(markerAt(onCute), web->marker(*bold, 0));
    web->webFaults.markerSnapPoint.reset();

    // Bounds overridden for the ranges that touch one text; others keep their true bounds.
    using Kind = sim::BoundsOverride::Kind;
    const auto boldRange = web->markerRange(*bold, {0, 4});
    const auto cuteRange = web->markerRange(*dogs, {22, 4});
    const Rect trueBold = *bounds(boldRange);
    const Rect trueCute = *bounds(cuteRange);
    const struct {
        Kind kind;
        std::optional<Rect> expected;
    } cases[] = {
        {Kind::noValue, std::nullopt},
        {Kind::nullRect, Rect::null()},
        {Kind::infinite, Rect::infinite()},
        {Kind::pageSized, web->frame},
        {Kind::offScreen, Rect(-10000, -10000, trueBold.width(), trueBold.height())},
        {Kind::zero, Rect()},
        {Kind::rect, Rect(1, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        web->webFaults.boundsOverrides = {{bold, Range{0, 2}, c.kind, Rect(1, 2, 3, 4)}};
        EXPECT_EQ(bounds(boldRange), c.expected) << int(c.kind);
        EXPECT_EQ(bounds(web->markerRange(*bold, {2, 2})), bold->boundsOf({2, 2}));
        EXPECT_EQ(bounds(cuteRange), trueCute);
    }
    web->webFaults.boundsOverrides.clear();

    // Per-element faults apply to web elements as to native ones.
    bold->faults["AXBoundsForRange"] = sim::Fault::fail;
    EXPECT_FALSE(ask(*bold, "AXBoundsForRange", Range{0, 4}));
    bold->faults["AXBoundsForRange"] = sim::Fault::wholeFrame;
    EXPECT_EQ(ask(*bold, "AXBoundsForRange", Range{0, 4})->asRect(), bold->frame);
    web->webFaults.withoutMarkerRange.insert(bold.get());
    EXPECT_FALSE(rangeOf(*bold));
    EXPECT_TRUE(rangeOf(*dogs));
}

TEST_F(SimWebAreaTest, EditableFieldsHoldValueSelectionAndFocus) {
    open("web-editable.html");
    auto notes = web->findById("notes");
    auto secret = web->findById("secret");
    auto editor = web->findById("editor");
    auto focusedOf = [&](const sim::SimElement& holder) {
        auto v = attr(holder, "AXFocusedUIElement");
        return v ? sim::simElement(*v->asElement()) : nullptr;
    };

    ASSERT_TRUE(ax().setAttribute(notes->handle(), "AXFocused", true));
    EXPECT_EQ(focusedOf(*chrome().element), notes);
    EXPECT_EQ(focusedOf(*web->window()), notes);
    EXPECT_EQ(attr(*chrome().element, "AXFocusedWindow")->asElement(), web->window()->handle());

    // A selection made by range shows in the web area's marker selection, and back.
    ASSERT_TRUE(ax().setAttribute(notes->handle(), "AXSelectedTextRange", Range{6, 4}));
    EXPECT_EQ(attr(*notes, "AXSelectedText")->asString(), u"line");
    auto selection = attr(*web, "AXSelectedTextMarkerRange")->asTextMarkerRange();
    EXPECT_EQ(text(*selection), u"line");

    // Typing replaces the selection and leaves the caret after it.
    ASSERT_TRUE(ax().setAttribute(notes->handle(), "AXSelectedText", AXValue(u"row")));
    EXPECT_EQ(attr(*notes, "AXValue")->asString(), u"First row of notes. Second sentence here.");
    EXPECT_EQ(attr(*notes, "AXSelectedTextRange")->asRange(), (Range{9, 0}));
    EXPECT_TRUE(web->findStaticText(u"First row of notes. Second sentence here."));
    auto caret = attr(*web, "AXSelectedTextMarkerRange")->asTextMarkerRange();
    EXPECT_EQ(caret->start, caret->end);
    auto typed = web->findStaticText(u"First row of notes. Second sentence here.");
    const Rect ninth = typed->charBox(9);
    EXPECT_GT(ninth.minX(), notes->frame.minX());
    EXPECT_EQ(ninth.minY(), notes->frame.minY());
    EXPECT_EQ(bounds(*caret), Rect(ninth.minX(), ninth.minY(), 0, ninth.height()));
    EXPECT_EQ(ask(*notes, "AXBoundsForRange", Range{9, 1})->asRect(), ninth);

    // A password field takes the focus but never tells its value.
    ASSERT_TRUE(ax().setAttribute(secret->handle(), "AXFocused", true));
    EXPECT_FALSE(notes->isFocused());
    EXPECT_EQ(attr(*notes, "AXFocused")->asBool(), false);
    EXPECT_EQ(focusedOf(*chrome().element), secret);
    EXPECT_EQ(attr(*secret, "AXSubrole")->asString(), u"AXSecureTextField");
    EXPECT_FALSE(attr(*secret, "AXValue"));
    EXPECT_EQ(ax().isAttributeSettable(secret->handle(), "AXSelectedText"), false);

    // A contenteditable region: editable, its value the text of its runs, edited across them.
    EXPECT_EQ(attr(*editor, "AXSubrole")->asString(), u"AXContentEditable");
    EXPECT_EQ(attr(*editor, "AXEditable")->asBool(), true);
    EXPECT_EQ(attr(*editor, "AXValue")->asString(), u"Rich text with bold words.");
    EXPECT_EQ(ax().isAttributeSettable(editor->handle(), "AXValue"), false);
    EXPECT_EQ(ax().isAttributeSettable(editor->handle(), "AXSelectedText"), true);
    ASSERT_TRUE(ax().setAttribute(web->handle(), "AXSelectedTextMarkerRange",
                                  web->markerRange(*web->findStaticText(u"bold"), {0, 4})));
    EXPECT_EQ(editor->selectedRange, (Range{15, 4}));
    ASSERT_TRUE(ax().setAttribute(editor->handle(), "AXSelectedTextRange", Range{10, 9}));
    ASSERT_TRUE(ax().setAttribute(editor->handle(), "AXSelectedText", AXValue(u"in")));
    EXPECT_EQ(attr(*editor, "AXValue")->asString(), u"Rich text in words.");
    EXPECT_EQ(text(*rangeOf(*editor)), u"Rich text in words.");

    // A selection placed on the page outside the focused field takes the focus off it.
    ASSERT_TRUE(ax().setAttribute(notes->handle(), "AXFocused", true));
    auto prompt = web->findStaticText(u"Write below.");
    ASSERT_TRUE(ax().setAttribute(web->handle(), "AXSelectedTextMarkerRange",
                                  web->markerRange(*prompt, {0, 5})));
    EXPECT_EQ(focusedOf(*chrome().element), web);
    EXPECT_EQ(text(*attr(*web, "AXSelectedTextMarkerRange")->asTextMarkerRange()), u"Write");
}

TEST_F(SimWebAreaTest, ALongParagraphIsAddressableToItsLastUnit) {
    std::string body;
    for (int i = 0; body.size() < 20000; ++i)
        body += "Sentence number " + std::to_string(i) + " is here. ";
    body.resize(20000);
    body.back() = '.';
    // Tall enough to show the whole paragraph.
    openHtml("<!DOCTYPE html><title>Long</title><p>" + body + "</p>", Rect(0, 0, 1440, 4000));
    auto run = web->staticTexts().front();
    ASSERT_EQ(run->text().size(), 20000u);

    auto last = markerAt(centre(run->charBox(19999)));
    EXPECT_EQ(last, web->marker(*run, 19999));
    EXPECT_EQ(next(*last), web->marker(*run, 20000));
    EXPECT_FALSE(next(web->marker(*run, 20000)));
    auto sentence = ask(*web, "AXSentenceTextMarkerRangeForTextMarker", *last)->asTextMarkerRange();
    EXPECT_EQ(sentence->end, web->marker(*run, 20000));
    const double lines = double(run->lineBoxes().size());
    EXPECT_EQ(bounds(*rangeOf(*run))->height(), lines * run->charBox(0).height());
    EXPECT_EQ(text(*rangeOf(*run))->size(), 20000u);
}

// A CSS length beyond any real page is refused like an unknown unit: the box takes its content's
// height, so the text below stays where a pointer can reach it and no position overflows.
TEST_F(SimWebAreaTest, AbsurdCssLengthsAreIgnored) {
    for (const char* height : {"1e30px", "1e8px", "inf", "nan"}) {
        SCOPED_TRACE(height);
        openHtml(std::string("<!DOCTYPE html><div style=\"height: ") + height +
                     "\"></div><p>Below a box too tall to be real.</p>",
                 kPageWindow);
        auto run = web->findStaticTextContaining(u"Below");
        ASSERT_TRUE(run);
        EXPECT_LT(run->frame.maxY(), kPageWindow.maxY());
        EXPECT_EQ(markerAt(centre(run->charBox(0))), web->marker(*run, 0));
    }
}

// A text field whose value is longer than its box: the box is drawn and the text clipped
// inside it, from its start, or scrolled to the caret while the field has the focus. Only what
// shows can be pointed at; what accessibility reports stays as it was.
TEST_F(SimWebAreaTest, ALongTextFieldShowsOnlyWhatFitsInItsBox) {
    const std::string value = "Start of a long value that runs on well beyond its box. END";
    openHtml("<input id=f size=10 value='" + value + "'>");
    sim().activate(chrome().pid);
    auto field = web->findById("f");
    ASSERT_TRUE(field);
    const Rect box = field->frame;
    const auto end = web->boundsOfText(u"END");
    ASSERT_TRUE(end);
    EXPECT_GT(end->minX(), box.maxX());  // laid out where it would be, unchanged
    EXPECT_EQ(attr(*field, "AXValue"), AXValue(sim::toUtf16(value)));

    const auto ink = [&](Rect r) {
        const auto image = sim::Compositor(sim()).drawArea(r, 1);
        int dark = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                dark += image.pixel(x, y).red < 128 ? 1 : 0;
        return dark;
    };
    EXPECT_TRUE(web->centerOfText(u"Start"));
    EXPECT_FALSE(web->centerOfText(u"END"));
    EXPECT_GT(ink(Rect(box.minX(), box.minY(), 30, box.height())), 0);
    EXPECT_EQ(ink(*end), 0);
    // The border: a line just outside the box, above and below its middle.
    const auto border = sim::Compositor(sim()).drawArea(box.insetBy(-4, -4), 1);
    EXPECT_LT(border.at(Point{box.midX(), box.minY() - 1.5}).red, 200);
    EXPECT_LT(border.at(Point{box.midX(), box.maxY() + 1.5}).red, 200);

    web->focus(field);
    field->selectedRange = Range{std::int64_t(value.size()), 0};
    const auto shownEnd = web->centerOfText(u"END");
    ASSERT_TRUE(shownEnd);
    EXPECT_TRUE(box.contains(*shownEnd));
    EXPECT_FALSE(web->centerOfText(u"Start"));
    EXPECT_GT(ink(Rect(box.maxX() - 30, box.minY(), 30, box.height())), 0);
    EXPECT_EQ(web->boundsOfText(u"END"), end);
}

}  // namespace
}  // namespace lv::test
