#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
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
using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using sim::BoundsOverride;
using sim::Fault;
using sim::SimElement;
using sim::SimStaticText;
using sim::SimWebArea;
using Result = AccessibilityReader::ChromiumTargetResult;
using Kind = BoundsOverride::Kind;

using Lines = std::vector<std::string>;

// "Alpha beta gamma." alone on a page: one run, one sentence, nothing else to find.
const char* kOneSentence = "<p>Alpha beta gamma.</p>";

class WebAreaTargetTest : public WebPageTest {
protected:
    // Each page replaces the last one, so that hit tests find it.
    std::shared_ptr<SimWebArea> page(std::string_view html, Rect frame = kBrowserWindow) {
        chrome.element->children.clear();
        return WebPageTest::page(html, frame);
    }
    std::shared_ptr<SimWebArea> fixture(const char* name) {
        chrome.element->children.clear();
        return WebPageTest::fixture(name, kBrowserWindow);
    }
    Point on(std::u16string_view needle) {
        auto p = web->centerOfText(needle);
        EXPECT_TRUE(p) << toUtf8(needle);
        return p.value_or(Point{});
    }
    Rect textBox(std::u16string_view needle) {
        auto r = web->boundsOfText(needle);
        EXPECT_TRUE(r) << toUtf8(needle);
        return r.value_or(Rect());
    }
    // The lookup as the target lookup makes it: the element under the point is the hit.
    Result lookup(Point point, const SelectionUnit& unit) {
        auto& ax = platform::accessibility();
        auto hit = ax.elementAtPosition(ax.systemWide(), float(point.x), float(point.y));
        EXPECT_TRUE(hit);
        return reader.chromiumTarget(*hit, point, unit);
    }
    Result lookup(const SimElement& hit, Point point, const SelectionUnit& unit) {
        return reader.chromiumTarget(hit.handle(), point, unit);
    }
    std::string textOf(const Result& r) { return r.target ? toUtf8(r.target->text) : "<none>"; }
    // "run text@offset" for a marker, so that failures read as positions in the page.
    std::string at(const std::optional<AXTextMarker>& m) {
        if (!m) return "none";
        auto pos = web->position(*m);
        if (!pos || !pos->text) return "<undecodable>";
        return toUtf8(pos->text->text()) + "@" + std::to_string(pos->offset);
    }
    std::vector<std::string> callsTo(const SimElement& e) {
        std::vector<std::string> out;
        for (const auto& c : sim().calls())
            if (c.receiver == &e) out.push_back(c.name);
        return out;
    }
    std::shared_ptr<SimElement> group(Rect frame = Rect(0, 0, 1, 1)) {
        auto g = sim::makeElement("AXGroup", frame);
        g->pid = chrome.pid;
        return g;
    }
    // `depth` groups nested in `top`; answers the innermost.
    std::shared_ptr<SimElement> nest(std::shared_ptr<SimElement> top, int depth) {
        for (int i = 0; i < depth; ++i)
            top = top->add(group());
        return top;
    }
};

// --- What the user hovers --------------------------------------------------------------------

TEST_F(WebAreaTargetTest, SentencesAndParagraphsUnderThePointerWithTheirRectangles) {
    const char* threeLines =
        "<p style='width: 160px; font-family: monospace; line-height: 20px'>one1 two2 thr3 fou4 "
        "fiv5 six6 sev7 eig8 nin9 ten0 ele1. "
        "Next.</p>";
    const char* narrow =
        "<p style='width: 160px; font-family: monospace; line-height: 20px'>A narrow paragraph "
        "that <a href='#x'>wraps its link over "
        "lines</a> here.</p>";
    // Two lines of text at the default size stand less than 38 pt high together.
    const char* twoLines =
        "<p style='width: 300px'>Short one first. Then a sentence that is long enough to run over "
        "onto the next line here. Tail.</p>";
    const char* twoLinesRightToLeft =
        "<p dir='rtl' lang='he' style='width: 300px; line-height: 18px'>משפט קצר. זהו משפט ארוך "
        "מספיק כדי לעבור אל השורה הבאה כאן בפסקה הזאת. סוף.</p>";
    // Its Arabic falls back to a face of 19 pt lines: two of them stand exactly 38 pt high.
    const char* twoLinesArabic =
        "<p dir='rtl' lang='ar' style='width: 300px'>جملة قصيرة. هذه جملة طويلة بما يكفي لتنتقل "
        "إلى السطر التالي هنا. النهاية.</p>";
    const std::u16string wrapping =
        u"This longer sentence wraps across several visual lines so that the highlight should "
        u"follow only the selected text. Another sentence follows.";
    struct Case {
        const char* what;
        const char* html;  // nothing: the browser test page
        std::u16string pointAt;
        SelectionUnit unit;
        std::u16string text;
        std::vector<std::u16string> lines;  // each rectangle as the box of this text
    };
    const Case cases[] = {
        {"a sentence over a bold run and a link",
         nullptr,
         u"inside",
         SelectionUnit::sentence(),
         u"This sentence has bold text and a link inside it.",
         {u"This sentence has bold text and a link inside it."}},
        {"a sentence wrapping over three lines",
         threeLines,
         u"six6",
         SelectionUnit::sentence(),
         u"one1 two2 thr3 fou4 fiv5 six6 sev7 eig8 nin9 ten0 ele1.",
         {u"one1 two2 thr3 fou4 ", u"fiv5 six6 sev7 eig8 ", u"nin9 ten0 ele1."}},
        {"a sentence wrapping onto a second line",
         twoLines,
         u"long enough",
         SelectionUnit::sentence(),
         u"Then a sentence that is long enough to run over onto the next line here.",
         {u"Then a sentence that is long", u"enough to run over onto the next line here."}},
        {"a right-to-left sentence wrapping onto a second line",
         twoLinesRightToLeft,
         u"ארוך",
         SelectionUnit::sentence(),
         u"זהו משפט ארוך מספיק כדי לעבור אל השורה הבאה כאן בפסקה הזאת.",
         {u"זהו משפט ארוך מספיק כדי", u"לעבור אל השורה הבאה כאן בפסקה הזאת."}},
        {"an Arabic sentence wrapping onto a second line",
         twoLinesArabic,
         u"طويلة",
         SelectionUnit::sentence(),
         u"هذه جملة طويلة بما يكفي لتنتقل إلى السطر التالي هنا.",
         {u"هذه جملة طويلة بما يكفي", u"لتنتقل إلى السطر التالي هنا."}},
        {"two sentences from the one under the point",
         nullptr,
         u"cute",
         SelectionUnit::sentenceSpan(2),
         u"Cats are cute too. I have three cats.",
         {u"Cats are cute too. I have three cats."}},
        {"a sentence with an emoji",
         nullptr,
         u"이모지",
         SelectionUnit::sentence(),
         u"🐈 다음 문장에는 이모지가 있습니다!",
         {u"🐈 다음 문장에는 이모지가 있습니다!"}},
        {"a paragraph over five runs",
         nullptr,
         u"bold",
         SelectionUnit::paragraph(),
         u"This sentence has bold text and a link inside it. This is the next sentence.",
         {u"This sentence has bold text and a link inside it. This is the next sentence."}},
        // One rectangle around the whole block, not one per line.
        {"a paragraph of four lines",
         nullptr,
         u"longer",
         SelectionUnit::paragraph(),
         wrapping,
         {wrapping}},
        // Its three runs' boxes overlap without merging; the block's box holds them all.
        {"a paragraph whose link wraps",
         narrow,
         u"narrow",
         SelectionUnit::paragraph(),
         u"A narrow paragraph that wraps its link over lines here.",
         {u"A narrow paragraph that wraps its link over lines here."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.html)
            page(c.html);
        else
            fixture("chrome.html");
        auto result = lookup(on(c.pointAt), c.unit);
        EXPECT_TRUE(result.isWebArea);
        ASSERT_TRUE(result.target);
        const TextTarget& t = *result.target;
        EXPECT_EQ(toUtf8(t.text), toUtf8(c.text));
        std::vector<Rect> expected;
        for (const auto& line : c.lines)
            expected.push_back(textBox(line));
        EXPECT_EQ(t.rects, expected);
        EXPECT_EQ(t.pid, chrome.pid);
        EXPECT_FALSE(t.range);
        EXPECT_FALSE(t.element);
        EXPECT_FALSE(t.isEditable);
        EXPECT_EQ(t.webArea, web->handle());
        ASSERT_TRUE(t.markerSelection);
        EXPECT_EQ(toUtf8(reader.markerText(web->handle(), *t.markerSelection).value_or(u"")),
                  toUtf8(c.text));
    }
}

TEST_F(WebAreaTargetTest, EveryHitOnThePageFindsTheSameSentence) {
    fixture("chrome.html");
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    const Point point = on(u"cute");
    // Hits inside a block resolve the sentence over the block's runs; a hit on the web area or
    // its scroll area has no block and takes the browser's own sentence, whose box keeps the
    // blank after it.
    const struct {
        std::shared_ptr<SimElement> hit;
        std::u16string box;
    } cases[] = {
        {dogs, u"Cats are cute too."},
        {dogs->parentElement(), u"Cats are cute too."},
        {web, u"Cats are cute too. "},
        {web->scrollArea(), u"Cats are cute too. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hit->role);
        auto result = lookup(*c.hit, point, SelectionUnit::sentence());
        EXPECT_EQ(textOf(result), "Cats are cute too.");
        ASSERT_TRUE(result.target);
        EXPECT_EQ(result.target->rects, std::vector<Rect>{textBox(c.box)});
    }
}

// --- Where the strategy declines -------------------------------------------------------------

TEST_F(WebAreaTargetTest, ImagesPlugInsAndEmbeddedObjectsAreLeftToTheGenericPath) {
    fixture("web-basic.html");
    auto image = web->findByRole("AXImage").at(0);
    const Point point{image->frame.midX(), image->frame.midY()};
    for (std::string role : {"AXImage", "AXPlugin", "AXEmbeddedObject"}) {
        SCOPED_TRACE(role);
        image->role = role;
        sim().clearCalls();
        auto result = lookup(*image, point, SelectionUnit::sentence());
        EXPECT_FALSE(result.target);
        EXPECT_FALSE(result.isWebArea);
        EXPECT_EQ(callsTo(*image), Lines{"AXRole"});
        EXPECT_EQ(sim().calls().size(), 1u);
    }
}

TEST_F(WebAreaTargetTest, APasswordFieldInThePageDecidesWithoutBeingRead) {
    fixture("web-editable.html");
    auto secret = web->findById("secret");
    const Point point{secret->frame.midX(), secret->frame.midY()};
    sim().clearCalls();
    auto result = lookup(point, SelectionUnit::sentence());
    EXPECT_FALSE(result.target);
    EXPECT_TRUE(result.isWebArea);
    EXPECT_EQ(callsTo(*secret), (Lines{"AXRole", "AXSubrole"}));

    // From inside the field: met on the way up.
    auto inner = secret->add(group());
    sim().clearCalls();
    result = lookup(*inner, point, SelectionUnit::sentence());
    EXPECT_FALSE(result.target);
    EXPECT_TRUE(result.isWebArea);
    EXPECT_EQ(callsTo(*secret), Lines{"AXSubrole"});
    EXPECT_FALSE(reader.cachedWebArea().first);
}

TEST_F(WebAreaTargetTest, TheWebAreaIsLookedForOver32Elements) {
    fixture("chrome.html");
    const Point point = on(u"cute");
    // The hit, d - 1 groups above it and the web area: found within 32 elements when d <= 31.
    for (int depth : {31, 32}) {
        SCOPED_TRACE(depth);
        AccessibilityReader fresh;
        auto hit = nest(web, depth);
        auto result = fresh.chromiumTarget(hit->handle(), point, SelectionUnit::sentence());
        EXPECT_EQ(result.isWebArea, depth == 31);
        EXPECT_EQ(fresh.cachedWebArea().first.has_value(), depth == 31);
        if (depth == 31) {
            EXPECT_EQ(textOf(result), "Cats are cute too.");
            EXPECT_EQ(fresh.cachedWebArea(),
                      std::make_pair(std::optional(web->handle()), chrome.pid));
        }
    }
}

TEST_F(WebAreaTargetTest, TheCachedWebAreaServesLaterHitsOfTheSameProcessOnly) {
    fixture("chrome.html");
    const Point point = on(u"cute");
    ASSERT_TRUE(lookup(point, SelectionUnit::sentence()).target);
    ASSERT_EQ(reader.cachedWebArea(), std::make_pair(std::optional(web->handle()), chrome.pid));

    // A hit with no web area above it, in the browser's process: the cached one is used, and
    // stays as it was.
    auto toolbar = chrome.addWindow("Toolbar", Rect(0, 0, 10, 10))->add(group());
    auto result = lookup(*toolbar, point, SelectionUnit::sentence());
    EXPECT_TRUE(result.isWebArea);
    EXPECT_EQ(textOf(result), "Cats are cute too.");
    EXPECT_EQ(reader.cachedWebArea(), std::make_pair(std::optional(web->handle()), chrome.pid));

    // The same kind of hit in another process.
    auto& other = sim().addApplication("com.example.other", "Other");
    auto foreign = other.addWindow("Other", Rect(0, 0, 10, 10))->add(sim::makeElement("AXGroup"));
    result = lookup(*foreign, point, SelectionUnit::sentence());
    EXPECT_FALSE(result.target);
    EXPECT_FALSE(result.isWebArea);

    // A cached element that is no web area any more.
    web->role = "AXGroup";
    result = lookup(*toolbar, point, SelectionUnit::sentence());
    EXPECT_FALSE(result.target);
    EXPECT_FALSE(result.isWebArea);
}

TEST_F(WebAreaTargetTest, TheCachedWebAreaAndItsProcessAreOnePair) {
    fixture("chrome.html");
    auto other = sim::makeElement("AXWebArea");
    const std::pair<std::optional<AXElement>, pid_t> first{web->handle(), 1};
    const std::pair<std::optional<AXElement>, pid_t> second{other->handle(), 2};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200000; ++i) {
            const auto& p = i % 2 ? second : first;
            reader.setCachedWebArea(p.first, p.second);
        }
        done = true;
    });
    int mixed = 0;
    while (!done) {
        auto seen = reader.cachedWebArea();
        if (seen.first && seen != first && seen != second) ++mixed;
    }
    writer.join();
    EXPECT_EQ(mixed, 0);

    // A lookup stores the process of its hit with the web area it found.
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto hit = dogs->parentElement()->add(group());
    hit->pid = 777;
    ASSERT_TRUE(lookup(*hit, on(u"cute"), SelectionUnit::sentence()).target);
    EXPECT_EQ(reader.cachedWebArea(), std::make_pair(std::optional(web->handle()), pid_t(777)));
}

TEST_F(WebAreaTargetTest, WithoutAMarkerUnderThePointTheWebAreaIsSearchedOnceMore) {
    fixture("chrome.html");
    web->webFaults.noMarkerForPosition = true;
    const Point point{300.7, 400.2};
    {
        // The web area itself was hit: nothing to scan, one retry, then the failure line.
        LogCapture log(sim());
        sim().clearCalls();
        auto result = lookup(*web, point, SelectionUnit::sentence());
        EXPECT_FALSE(result.target);
        EXPECT_TRUE(result.isWebArea);
        EXPECT_EQ(sim().callCount("AXTextMarkerForPosition"), 2u);
        EXPECT_EQ(
            log.lines("[chromiumTarget]"),
            Lines{"[chromiumTarget] FAIL: no hitMarker for point=(300, 400), role=AXWebArea"});
        EXPECT_EQ(reader.cachedWebArea().first, web->handle());
    }
    {
        // A hit served by the cached web area: the retry finds none, so the cache stays empty.
        auto toolbar = chrome.addWindow("Toolbar", Rect(0, 0, 10, 10))->add(group());
        LogCapture log(sim());
        auto result = lookup(*toolbar, point, SelectionUnit::sentence());
        EXPECT_FALSE(result.target);
        EXPECT_TRUE(result.isWebArea);
        EXPECT_EQ(log.lines("[chromiumTarget]"),
                  Lines{"[chromiumTarget] FAIL: no hitMarker for point=(300, 400), role=AXGroup"});
        EXPECT_FALSE(reader.cachedWebArea().first);
        // With nothing cached, the next such hit is no web-area hit at all.
        EXPECT_FALSE(lookup(*toolbar, point, SelectionUnit::sentence()).isWebArea);
    }
    {
        // Another lookup empties the cache meanwhile (2 ms in, while the editable ancestor is
        // looked for): there is nothing to retry with.
        sim().axLatency = 0.001;
        sim().after(0.0015, [&] { reader.setCachedWebArea(std::nullopt, 0); });
        sim().clearCalls();
        auto result = lookup(*web, point, SelectionUnit::sentence());
        EXPECT_TRUE(result.isWebArea);
        EXPECT_EQ(sim().callCount("AXTextMarkerForPosition"), 1u);
        EXPECT_FALSE(reader.cachedWebArea().first);
    }
}

TEST_F(WebAreaTargetTest, AMarkerFarFromThePointIsRejectedUnlessAStaticTextWasHit) {
    fixture("chrome.html");
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto paragraph = dogs->parentElement();
    // The page answers the paragraph's last character for points to the right of its text.
    const Rect lastChar = dogs->charBox(49);
    const double right = lastChar.maxX();
    ASSERT_GT(right, dogs->frame.minX());
    const double y = lastChar.minY() + 10;
    const std::string charBox = logfmt::rect(lastChar);
    const std::string sentence = logfmt::rect(textBox(u"I have three cats."));
    struct Case {
        std::shared_ptr<SimElement> hit;
        double beside;  // pt right of the character box
        Lines lines;
    };
    auto point = [&](double beside) { return logfmt::point(Point{right + beside, y}); };
    const Case cases[] = {
        {paragraph,
         50,
         {"[chromiumTarget] Anti-Magnetic REJECT: point=" + point(50) +
          " not in charBox=" + charBox}},
        {paragraph,
         48,
         {"[chromiumTarget] Anti-Magnetic REJECT: point=" + point(48) +
          " not in charBox=" + charBox}},
        // Within 48 pt the check passes; the sentence's rectangle is still more than 36 pt away.
        {paragraph,
         47,
         {"[chromiumTarget] REJECT: point=" + point(47) +
          " not in rects or totalBounds=" + sentence}},
        {dogs,
         50,
         {"[chromiumTarget] REJECT: point=" + point(50) +
          " not in rects or totalBounds=" + sentence}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit->role + " " + std::to_string(c.beside));
        LogCapture log(sim());
        auto result = lookup(*c.hit, Point{right + c.beside, y}, SelectionUnit::sentence());
        EXPECT_FALSE(result.target);
        EXPECT_TRUE(result.isWebArea);
        EXPECT_EQ(log.lines("[chromiumTarget]"), c.lines);
    }
}

// --- The text of the unit --------------------------------------------------------------------

TEST_F(WebAreaTargetTest, TextsUpTo20000UnitsAreTakenAndBlankOnesAreNot) {
    auto letters = [](std::size_t n) {
        std::string s;
        while (s.size() < n)
            s += "abcd ";
        s.resize(n);
        if (s.back() == ' ') s.back() = 'x';
        return s;
    };
    struct Case {
        const char* what;
        std::string body;
        SelectionUnit unit;
        std::optional<std::size_t> found;  // the length of the text found
        bool tooTall = false;              // rejected for the height of its rectangle
    };
    const std::string nbsp = "\u00A0";
    const Case cases[] = {
        {"a sentence of 20000 units", letters(20000), SelectionUnit::sentence(), 20000},
        {"a sentence of 20001 units", letters(20001), SelectionUnit::sentence(), std::nullopt},
        // The limit counts the untrimmed text: rejected before the rectangles are measured.
        {"a paragraph of 19999 units and two blanks", letters(19999) + nbsp + nbsp,
         SelectionUnit::paragraph(), std::nullopt},
        // Past the text check, the block's rectangle is too high for the screen.
        {"a paragraph of 20000 units", letters(20000), SelectionUnit::paragraph(), std::nullopt,
         true},
        {"a blank paragraph", nbsp + nbsp + nbsp, SelectionUnit::paragraph(), std::nullopt},
        {"a blank sentence", nbsp + nbsp + nbsp, SelectionUnit::sentence(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page("<p>" + c.body + "</p>");
        auto text = web->staticTexts().at(0);
        ASSERT_EQ(toUtf8(text->text()), c.body);
        LogCapture log(sim());
        auto result =
            lookup(*text, Point{text->charBox(1).midX(), text->charBox(1).midY()}, c.unit);
        EXPECT_TRUE(result.isWebArea);
        ASSERT_EQ(result.target.has_value(), c.found.has_value());
        if (c.found) {
            EXPECT_EQ(result.target->text.size(), *c.found);
            EXPECT_EQ(log.lines("[chromiumTarget] SUCCESS").size(), 1u);
        } else if (c.tooTall) {
            // The block clipped to the page.
            const Rect shown = text->frame.intersection(Rect(0, 85, 1440, 815));
            EXPECT_EQ(
                log.lines("[chromiumTarget]"),
                Lines{"[chromiumTarget] REJECT: totalBounds excessively large (" +
                      logfmt::number(shown.width()) + "x" + logfmt::number(shown.height()) + ")"});
        } else {
            EXPECT_TRUE(log.lines("[chromiumTarget]").empty());
        }
    }
}

TEST_F(WebAreaTargetTest, RangeFromAStartPointSpansTheSentencesBetweenTheTwoPoints) {
    // The browser reads a range given end first as no text.
    fixture("chrome.html");
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    const std::u16string all = u"I like dogs. Cats are cute too. I have three cats.";
    struct Case {
        const char* what;
        std::u16string start, here, text;
        std::int64_t from, to;  // the selection's ends in the run
    };
    const Case cases[] = {
        {"start before the point: from the start's sentence", u"dogs", u"three", all, 0, 50},
        {"start after the point: from the point's sentence", u"three", u"dogs", all, 0, 50},
        {"start in the point's sentence", u"Cats", u"cute", u"Cats are cute too.", 13, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = lookup(on(c.here), SelectionUnit::range(on(c.start)));
        ASSERT_TRUE(result.target);
        EXPECT_EQ(toUtf8(result.target->text), toUtf8(c.text));
        EXPECT_EQ(at(result.target->markerSelection->start), at(web->marker(*dogs, c.from)));
        EXPECT_EQ(at(result.target->markerSelection->end), at(web->marker(*dogs, c.to)));
        EXPECT_EQ(result.target->rects, std::vector<Rect>{textBox(c.text)});
    }
}

// --- Rectangles --------------------------------------------------------------------------------

TEST_F(WebAreaTargetTest, ASelectionBoxOfOneLineSkipsTheLineWalk) {
    // Without a sentence resolution (a range unit), a selection over two lines.
    page(
        "<p style='width: 160px; font-family: monospace; line-height: 20px'>one1 two2 thr3 fou4 "
        "fiv5 six6.</p>");
    auto text = run(u"one1 two2 thr3 fou4 fiv5 six6.");
    const Point point = on(u"two2");
    struct Case {
        double height;  // of the selection's box as the page answers it
        std::vector<Rect> rects;
        std::size_t lineEnds;
    };
    const Rect box(8, text->frame.minY(), 160, 0);
    auto tall = [&](double h) { return Rect(box.origin, Size{box.width(), h}); };
    // Lines are 20 pt high here: a box under one and a half lines is one line, two calls
    // measuring its first character to tell.
    const std::vector<Rect> twoLines{text->boundsOf({0, 20}), text->boundsOf({20, 10})};
    const Case cases[] = {
        {29.5, {tall(29.5)}, 0},
        // Two lines; the line end at the wrap answers the wrap itself once.
        {30, twoLines, 3},
        {38, twoLines, 3},
        {38.5, twoLines, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        web->webFaults.boundsOverrides = {
            {text, Range{0, 30}, Kind::rect, tall(c.height), /*exactRange=*/true}};
        sim().clearCalls();
        auto result = lookup(point, SelectionUnit::range(point));
        ASSERT_TRUE(result.target);
        EXPECT_EQ(result.target->rects, c.rects);
        EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), c.lineEnds);
    }
}

TEST_F(WebAreaTargetTest, RectanglesTooLargeForTheScreenAreRejected) {
    // 1440 x 900 screen: at least 1368 wide and 810 high is one whole-screen rectangle; a union
    // at least 688.5 high is too tall.
    page(kOneSentence);
    auto text = run(u"Alpha beta gamma.");
    struct Case {
        Rect rect;
        bool found;
        Lines lines;
    };
    const Case cases[] = {
        {{0, 88, 1368, 810}, false, {}},
        {{0, 88, 1367, 810},
         false,
         {"[chromiumTarget] REJECT: totalBounds excessively large (1367x810)"}},
        {{100, 100, 300, 688.5},
         false,
         {"[chromiumTarget] REJECT: totalBounds excessively large (300x688.5)"}},
        {{100, 100, 300, 688},
         true,
         {"[chromiumTarget] SUCCESS: unit=sentence, text=\"Alpha beta gamma.\", rects=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(logfmt::rect(c.rect));
        web->webFaults.boundsOverrides = {{text, {}, Kind::rect, c.rect}};
        LogCapture log(sim());
        auto result = lookup(*text, Point{c.rect.midX(), c.rect.midY()}, SelectionUnit::sentence());
        EXPECT_TRUE(result.isWebArea);
        EXPECT_EQ(result.target.has_value(), c.found);
        if (result.target) {
            EXPECT_EQ(result.target->rects, std::vector<Rect>{c.rect});
        }
        EXPECT_EQ(log.lines("[chromiumTarget]"), c.lines);
    }
}

TEST_F(WebAreaTargetTest, ThePointMayLie36PointsBesideAndSixAboveOrBelow) {
    page(kOneSentence);
    auto text = run(u"Alpha beta gamma.");
    const Rect box(500, 300, 200, 20);
    web->webFaults.boundsOverrides = {{text, {}, Kind::rect, box}};
    const struct {
        Point point;
        bool found;
    } cases[] = {
        {{464, 310}, true}, {{463, 310}, false},   {{735.9, 310}, true}, {{736, 310}, false},
        {{600, 294}, true}, {{600, 293.9}, false}, {{600, 325.9}, true}, {{600, 326}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(logfmt::number(c.point.x) + ", " + logfmt::number(c.point.y));
        LogCapture log(sim());
        auto result = lookup(*text, c.point, SelectionUnit::sentence());
        EXPECT_EQ(result.target.has_value(), c.found);
        EXPECT_TRUE(result.isWebArea);
        if (!c.found) {
            EXPECT_EQ(log.lines("[chromiumTarget]"),
                      Lines{"[chromiumTarget] REJECT: point=" + logfmt::point(c.point) +
                            " not in rects or totalBounds=(500, 300, 200, 20)"});
        }
    }

    // Between two rectangles of one sentence, more than 36 pt from each: their union holds it.
    page("<p>Alpha beta <b>gamma delta.</b></p>");
    web->webFaults.boundsOverrides = {{run(u"Alpha beta "), {}, Kind::rect, {100, 300, 100, 20}},
                                      {run(u"gamma delta."), {}, Kind::rect, {400, 300, 100, 20}}};
    auto result = lookup(*run(u"gamma delta."), Point{300, 310}, SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->rects, (std::vector<Rect>{{100, 300, 100, 20}, {400, 300, 100, 20}}));
}

TEST_F(WebAreaTargetTest, RectanglesAreClippedToTheVisibleScreenAndTheWebArea) {
    page(kOneSentence);
    auto text = run(u"Alpha beta gamma.");
    struct Case {
        const char* what;
        Rect rect;
        Point point;
        Rect final;
    };
    const Case cases[] = {
        {"across the page's top", {100, 60, 200, 40}, {150, 90}, {100, 85, 200, 15}},
        {"across the screen's right edge", {1400, 200, 100, 20}, {1420, 210}, {1400, 200, 40, 20}},
        {"wholly above the screen: kept unclipped",
         {100, -300, 200, 20},
         {150, -290},
         {100, -300, 200, 20}},
        {"a 2 pt sliver inside: kept unclipped", {100, 83, 200, 4}, {150, 84}, {100, 83, 200, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web->webFaults.boundsOverrides = {{text, {}, Kind::rect, c.rect}};
        auto result = lookup(*text, c.point, SelectionUnit::sentence());
        ASSERT_TRUE(result.target);
        EXPECT_EQ(result.target->rects, std::vector<Rect>{c.final});
    }

    // With no screen at all a 1440 x 900 frame stands in; turned into top-left coordinates
    // against a primary height of 0 it lies above the page, so nothing is clipped.
    sim().clearScreens();
    web->webFaults.boundsOverrides = {{text, {}, Kind::rect, {100, 850, 200, 100}}};
    auto result = lookup(*text, Point{150, 860}, SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->rects, std::vector<Rect>{Rect(100, 850, 200, 100)});
}

// --- The target ----------------------------------------------------------------------------------

TEST_F(WebAreaTargetTest, TheTargetCarriesTheWebAreasProcessAndItsEditableAncestor) {
    fixture("chrome.html");
    auto dogs = web->findStaticTextContaining(u"I like dogs");
    auto hit = dogs->parentElement()->add(group());
    hit->pid = 777;
    auto result = lookup(*hit, on(u"cute"), SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->pid, chrome.pid);
    // The web area's process cannot be read: the hit's stands.
    web->faults["pid"] = Fault::fail;
    result = lookup(*hit, on(u"cute"), SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->pid, 777);

    fixture("web-editable.html");
    auto notes = web->findById("notes");
    const Point onNotes = on(u"notes");
    result = lookup(*run(u"First line of notes. Second sentence here."), onNotes,
                    SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(toUtf8(result.target->text), "First line of notes.");
    EXPECT_EQ(result.target->element, notes->handle());
    EXPECT_TRUE(result.target->isEditable);
    EXPECT_FALSE(result.target->range);

    result = lookup(on(u"Write"), SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_FALSE(result.target->element);
    EXPECT_FALSE(result.target->isEditable);

    // The field must be among the hit and its 15 nearest ancestors.
    for (int depth : {15, 16}) {
        SCOPED_TRACE(depth);
        auto deep = nest(notes, depth);
        result = lookup(*deep, onNotes, SelectionUnit::sentence());
        ASSERT_TRUE(result.target);
        EXPECT_EQ(toUtf8(result.target->text), "First line of notes.");
        EXPECT_EQ(result.target->isEditable, depth == 15);
        EXPECT_EQ(result.target->element.has_value(), depth == 15);
    }
}

TEST_F(WebAreaTargetTest, LogLinesNameTheUnitAndCutTextsToWholeCharacters) {
    fixture("chrome.html");
    {
        LogCapture log(sim());
        ASSERT_TRUE(lookup(on(u"cute"), SelectionUnit::sentenceSpan(2)).target);
        EXPECT_EQ(log.lines("[chromiumTarget]"),
                  Lines{"[chromiumTarget] SUCCESS: unit=sentenceSpan(count: 2), text=\"Cats are "
                        "cute too. I have three cat\", rects=1"});
    }
    // Thirty-five characters of this text are thirty-nine UTF-16 units.
    const std::u16string cafe = u"Cafe\u0301 cre\u0300me bru\u0302le\u0301e for everyone here.";
    page("<p>" + toUtf8(cafe) + "</p>");
    {
        LogCapture log(sim());
        ASSERT_TRUE(lookup(on(u"everyone"), SelectionUnit::sentence()).target);
        EXPECT_EQ(log.lines("[chromiumTarget]"),
                  Lines{"[chromiumTarget] SUCCESS: unit=sentence, text=\"" +
                        toUtf8(u"Cafe\u0301 cre\u0300me bru\u0302le\u0301e for everyone here") +
                        "\", rects=1"});
    }
    // A paragraph's numbered lines count characters where they say so.
    page("<p>Cafe\u0301 <b>cre\u0300me</b></p>");
    {
        LogCapture log(sim());
        ASSERT_TRUE(lookup(on(u"cre"), SelectionUnit::paragraph()).target);
        const std::string full = toUtf8(u"Cafe\u0301 cre\u0300me");
        EXPECT_EQ(log.lines("[NotionDiag] 4."),
                  Lines{"[NotionDiag] 4. Collected AXStaticText Segments (2 items): [\"" +
                        toUtf8(u"Cafe\u0301 ") + "\", \"" + toUtf8(u"cre\u0300me") + "\"]"});
        EXPECT_EQ(log.lines("[NotionDiag] 5."),
                  Lines{"[NotionDiag] 5. Reconstructed fullText (10 chars): \"" + full + "\""});
        EXPECT_EQ(log.lines("[NotionDiag] 7."),
                  Lines{"[NotionDiag] 7. Resolved paragraph UTF-16 Range: 0..<12, text: \"" + full +
                        "\""});
        EXPECT_EQ(
            log.lines("[chromiumTarget]"),
            Lines{"[chromiumTarget] SUCCESS: unit=paragraph, text=\"" + full + "\", rects=1"});
    }
}

// --- Characters, line breaks and wraps --------------------------------------------------------

// Marker walks count characters, so a sentence after emoji is highlighted from its own first
// character; a block's closing CR LF stays out of the sentence.
TEST_F(WebAreaTargetTest, SentencesAfterEmojiAndBeforeALineEndStartAndEndOnTheirCharacters) {
    const struct {
        const char* what;
        const char* html;
        std::u16string pointAt, text;
    } cases[] = {
        {"after four emoji in the same run", "<p>🐈🐈🐈🐈 Cats sleep. Dogs bark at night.</p>", u"bark",
         u"Dogs bark at night."},
        {"the sentence holding the four emoji", "<p>🐈🐈🐈🐈 Cats sleep. Dogs bark at night.</p>",
         u"sleep", u"🐈🐈🐈🐈 Cats sleep."},
        {"after emoji sequences in an earlier run",
         "<p>👨‍👩‍👧 <b>🇰🇷👋🏽 é.</b> Then the sentence we want.</p>",
         u"want", u"Then the sentence we want."},
        {"before a closing CR LF", "<pre>First one. Second one.&#13;&#10;</pre>", u"Second",
         u"Second one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page(c.html);
        auto result = lookup(on(c.pointAt), SelectionUnit::sentence());
        ASSERT_TRUE(result.target);
        EXPECT_EQ(toUtf8(result.target->text), toUtf8(c.text));
        EXPECT_EQ(result.target->rects, std::vector<Rect>{textBox(c.text)});
        EXPECT_EQ(
            toUtf8(reader.markerText(web->handle(), *result.target->markerSelection).value_or(u"")),
            toUtf8(c.text));
    }
}

// At a soft wrap the browser answers the line end with the wrap itself; every line of the
// highlight still starts at the paragraph's left edge, also for a sentence that starts there.
TEST_F(WebAreaTargetTest, AWrappedSentenceHasEveryLineFromItsFirstCharacter) {
    std::string body;
    for (int i = 0; i < 12; ++i)
        body += "Sentence " + std::to_string(i) + " has a few more words in it. ";
    page("<p style='width: 141px; font-family: monospace; line-height: 20px'>" + body + "</p>");
    auto text = web->staticTexts().at(0);
    const double left = text->parentElement()->frame.minX();
    int atLineStart = 0;
    for (int i = 0; i < 12; ++i) {
        const std::u16string sentence =
            u"Sentence " + toUtf16(std::to_string(i)) + u" has a few more words in it.";
        SCOPED_TRACE(i);
        const auto start = std::int64_t(text->text().find(sentence));
        if (start > 0 && text->charBox(start).minX() == left) ++atLineStart;
        auto result =
            lookup(on(sentence.substr(0, sentence.find(u" has") + 4)), SelectionUnit::sentence());
        ASSERT_TRUE(result.target);
        EXPECT_EQ(result.target->text, sentence);
        const auto& rects = result.target->rects;
        ASSERT_GE(rects.size(), 2u);
        EXPECT_EQ(rects.front().minX(), text->charBox(start).minX());
        for (std::size_t line = 1; line < rects.size(); ++line)
            EXPECT_EQ(rects[line].minX(), left) << line;
        Rect all = Rect::null();
        for (const Rect& r : rects)
            all = all.unionWith(r);
        EXPECT_EQ(all, textBox(sentence));
    }
    // The page has sentences that start a line, where the first line end asked is the start.
    EXPECT_GT(atLineStart, 0);
}

// --- Where the hit test and the screens decide -------------------------------------------------

// A paragraph's rectangle around its block that misses the point is replaced by the rectangles
// of its runs, read again: here the page moved under the lookup, and the runs now hold it.
TEST_F(WebAreaTargetTest, AParagraphMissingThePointFallsBackToTheRectanglesOfItsRuns) {
    page("<p>First line of it<br>and the second line.</p>");
    auto second = run(u"and the second line.");
    const Point point = on(u"second");
    const Rect firstBox = textBox(u"First line of it"),
               secondBox = textBox(u"and the second line.");
    // Measured far below at first: the block's rectangle misses the point.
    auto moved = [](Rect r) { return Rect(r.minX(), r.minY() + 400, r.width(), r.height()); };
    auto misplace = [&] {
        web->webFaults.boundsOverrides.clear();
        for (auto& t : web->staticTexts())
            web->webFaults.boundsOverrides.push_back({t, {}, Kind::rect, moved(t->frame)});
    };
    misplace();
    sim().axLatency = 0.001;
    sim().clearCalls();
    ASSERT_FALSE(lookup(*second, point, SelectionUnit::paragraph()).target);
    // The runs are measured twice: for the block's rectangle, then again for the fallback.
    const auto calls = sim().calls();
    std::vector<std::size_t> runBounds;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "AXBoundsForTextMarkerRange") runBounds.push_back(i);
    ASSERT_GE(runBounds.size(), 4u);

    // The same lookup again, with the page back in place just before the fallback reads.
    misplace();
    const std::size_t fallbackStart = runBounds[runBounds.size() / 2];
    sim().after((double(fallbackStart) - 0.5) * 0.001,
                [&] { web->webFaults.boundsOverrides.clear(); });
    auto result = lookup(*second, point, SelectionUnit::paragraph());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->rects, (std::vector<Rect>{firstBox, secondBox}));
}

// The rectangles are clipped to the visible frame of the screen under the point, not to the
// main screen's.
TEST_F(WebAreaTargetTest, TheScreenUnderThePointClipsTheRectangles) {
    // A second screen right of the first, 800 high, its visible frame 50 pt below its top.
    sim().addScreen(Rect(1440, 100, 1000, 800), Rect(1440, 100, 1000, 750));
    chrome.element->children.clear();
    web = sim::loadWebPageFromString(chrome, kOneSentence, Rect(1440, 0, 1000, 800),
                                     {.toolbarHeight = 0});
    auto text = run(u"Alpha beta gamma.");
    web->webFaults.boundsOverrides = {{text, {}, Kind::rect, {1500, 30, 200, 30}}};
    auto result = lookup(*text, Point{1550, 60}, SelectionUnit::sentence());
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->rects, std::vector<Rect>{Rect(1500, 50, 200, 10)});
}

// A hit on the scroll area finds the web area among its children (it lies below, where no walk
// upwards would find it).
TEST_F(WebAreaTargetTest, AHitOnTheScrollAreaTakesItsWebAreaChild) {
    fixture("chrome.html");
    auto scroll = web->scrollArea();
    sim().clearCalls();
    auto result = lookup(*scroll, on(u"cute"), SelectionUnit::sentence());
    EXPECT_EQ(textOf(result), "Cats are cute too.");
    EXPECT_EQ(reader.cachedWebArea().first, web->handle());
    const auto asked = callsTo(*scroll);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "AXChildren"), asked.end());
}

// --- Cost ----------------------------------------------------------------------------------------

TEST_F(WebAreaTargetTest, ALookupOnALongParagraphCostsAboutTwiceItsSentenceWherever) {
    std::string body;
    for (int i = 0; body.size() < 20000; ++i)
        body += "Sentence number " + std::to_string(i) + " is here. ";
    body.resize(20000);
    body.back() = '.';
    // Tall enough to show the whole paragraph.
    page("<!DOCTYPE html><p>" + body + "</p>", Rect(0, 0, 1440, 4000));
    auto text = web->staticTexts().at(0);
    ASSERT_EQ(text->text().size(), 20000u);
    std::vector<std::int64_t> sentenceCalls;
    for (std::int64_t offset : {300, 10000, 19700}) {
        SCOPED_TRACE(offset);
        const Point point{text->charBox(offset).midX(), text->charBox(offset).midY()};
        sim().clearCalls();
        auto result = lookup(*text, point, SelectionUnit::sentence());
        ASSERT_TRUE(result.target);
        const auto at = std::int64_t(body.find(toUtf8(result.target->text)));
        const auto length = std::int64_t(result.target->text.size());
        ASSERT_LE(at, offset);
        ASSERT_GT(at + length, offset);
        // Each end of the sentence is walked to from the nearest marker already known (the hit,
        // then the start just found), so the cost follows the sentence, wherever it lies.
        const auto calls = std::int64_t(sim().calls().size());
        EXPECT_LE(calls, 4 * length + 200);
        sentenceCalls.push_back(calls);
        RecordProperty("sentenceCallsAt" + std::to_string(offset), int(calls));

        sim().clearCalls();
        EXPECT_TRUE(lookup(*text, point, SelectionUnit::paragraph()).isWebArea);
        EXPECT_LE(sim().calls().size(), 80u);
        RecordProperty("paragraphCallsAt" + std::to_string(offset), int(sim().calls().size()));
    }
    EXPECT_LE(sentenceCalls[1], 2 * sentenceCalls[0]);
}

}  // namespace
}  // namespace lv::test
