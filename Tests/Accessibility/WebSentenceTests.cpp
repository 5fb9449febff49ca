#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
using sim::SimStaticText;
using sim::SimWebArea;

class WebSentenceTest : public WebPageTest {
protected:
    std::shared_ptr<SimStaticText> run(const std::shared_ptr<SimWebArea>& web,
                                       std::u16string_view text) {
        auto found = web->findStaticText(text);
        EXPECT_TRUE(found) << toUtf8(text);
        return found;
    }
    // The marker before the first occurrence of `needle` in a run.
    AXTextMarker markerAt(const std::shared_ptr<SimWebArea>& web,
                          const std::shared_ptr<SimStaticText>& text, std::u16string_view needle) {
        const auto at = text->text().find(needle);
        EXPECT_NE(at, std::u16string::npos) << toUtf8(needle);
        return web->marker(*text, std::int64_t(at));
    }
    // "run text@offset" for a marker, so that failures read as positions in the page.
    std::string at(const std::shared_ptr<SimWebArea>& web, const std::optional<AXTextMarker>& m) {
        if (!m) return "none";
        auto pos = web->position(*m);
        if (!pos || !pos->text) return "<undecodable>";
        return toUtf8(pos->text->text()) + "@" + std::to_string(pos->offset);
    }
    std::string textOf(const std::shared_ptr<SimWebArea>& web, const AXTextMarkerRange& range) {
        return toUtf8(reader.markerText(web->handle(), range).value_or(u"<unreadable>"));
    }
    // The native way only: no text run of the page answers its marker range, so no block has
    // runs and the preferred way finds nothing.
    void hideRuns(const std::shared_ptr<SimWebArea>& web) {
        for (auto& text : web->staticTexts())
            web->webFaults.withoutMarkerRange.insert(text.get());
    }
    // The browser's own sentence at a marker.
    AXTextMarkerRange nativeSentence(const std::shared_ptr<SimWebArea>& web,
                                     const AXTextMarker& marker) {
        auto value = platform::accessibility().parameterizedAttribute(
            web->handle(), "AXSentenceTextMarkerRangeForTextMarker", platform::AXValue(marker));
        EXPECT_TRUE(value && value->asTextMarkerRange());
        return value && value->asTextMarkerRange() ? *value->asTextMarkerRange()
                                                   : AXTextMarkerRange{};
    }
    AXTextMarkerRange elementRange(const std::shared_ptr<SimWebArea>& web,
                                   const std::shared_ptr<sim::SimElement>& element) {
        auto value = platform::accessibility().parameterizedAttribute(
            web->handle(), "AXTextMarkerRangeForUIElement", platform::AXValue(element->handle()));
        EXPECT_TRUE(value && value->asTextMarkerRange());
        return value && value->asTextMarkerRange() ? *value->asTextMarkerRange()
                                                   : AXTextMarkerRange{};
    }
};

// --- Preferred way: the block's runs joined and tokenized
// -----------------------------------------

TEST_F(WebSentenceTest, SentenceOverBoldRunAndLinkMapsBackToMarkersInTheRightRuns) {
    auto web = fixture("chrome.html");
    auto link = run(web, u"link inside it");
    const auto point = web->centerOfText(u"inside");
    struct Case {
        std::int64_t count;
        std::string text;
        Range range;
        std::string start, end;
    };
    const Case cases[] = {
        {1,
         "This sentence has bold text and a link inside it.",
         {0, 49},
         "This sentence has @0",
         ". This is the next sentence.@1"},
        {2,
         "This sentence has bold text and a link inside it. This is the next sentence.",
         {0, 76},
         "This sentence has @0",
         ". This is the next sentence.@28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        auto resolution = reader.sentenceResolution(web->handle(), markerAt(web, link, u"inside"),
                                                    link->handle(), point, c.count);
        ASSERT_TRUE(resolution);
        EXPECT_EQ(toUtf8(resolution->sentenceText), c.text);
        EXPECT_EQ(resolution->sentenceRange, c.range);
        EXPECT_EQ(toUtf8(resolution->fullText),
                  "This sentence has bold text and a link inside it. This is the next sentence.");
        EXPECT_EQ(resolution->segments.size(), 5u);
        EXPECT_EQ(at(web, resolution->sMarker), c.start);
        EXPECT_EQ(at(web, resolution->eMarker), c.end);
        // The markers name exactly the sentence in the page.
        EXPECT_EQ(textOf(web, resolution->markerRange), c.text);
        EXPECT_EQ(reader.sentenceRange(web->handle(), markerAt(web, link, u"inside"),
                                       link->handle(), point, c.count),
                  resolution->markerRange);
    }
}

TEST_F(WebSentenceTest, HitOffsetComesFromTheHoveredRunTheRunUnderThePointOrAPrefix) {
    auto web = fixture("chrome.html");
    auto paragraph = run(web, u"bold text")->parentElement();
    auto last = run(web, u". This is the next sentence.");
    struct Case {
        const char* what;
        std::shared_ptr<sim::SimElement> hovered;
        AXTextMarker hit;
        std::optional<Point> point;
        std::int64_t offset;
        std::string sentence;
    };
    const Case cases[] = {
        {"the hovered run", last, markerAt(web, last, u"next"), std::nullopt, 62,
         "This is the next sentence."},
        {"the run under the point", paragraph, markerAt(web, run(web, u"bold text"), u"text"),
         web->centerOfText(u"bold"), 23, "This sentence has bold text and a link inside it."},
        // 3 pt right of "bold text", inside " and a ": the earlier run's slop holds the point.
        {"the run beside the point", paragraph, markerAt(web, run(web, u"bold text"), u"text"),
         Point{227, 173}, 23, "This sentence has bold text and a link inside it."},
        {"the run whose text starts the text to the hit", paragraph,
         markerAt(web, run(web, u"link inside it"), u"inside"), std::nullopt, 39,
         "This sentence has bold text and a link inside it."},
        {"a point beside every run falls back to the prefix", paragraph,
         markerAt(web, last, u"next"), Point{1200, 700}, 62, "This is the next sentence."},
        // Only an empty text leads to the block's first run, and an empty text matches nothing.
        {"nothing matches", paragraph, markerAt(web, run(web, u"This sentence has "), u"This"),
         std::nullopt, 0, "This sentence has bold text and a link inside it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log(sim());
        auto resolution =
            reader.sentenceResolution(web->handle(), c.hit, c.hovered->handle(), c.point, 1);
        ASSERT_TRUE(resolution);
        EXPECT_EQ(toUtf8(resolution->sentenceText), c.sentence);
        EXPECT_EQ(
            log.lines("[NotionDiag] 6."),
            (std::vector<std::string>{"[NotionDiag] 6. hitOffset: " + std::to_string(c.offset)}));
    }
}

TEST_F(WebSentenceTest, TokensBeforeTheHitArePassedOverAndTheCountTakesTheFollowingOnes) {
    // Two sentences of four units, each followed by a space, over two runs: "One. " "Two. ".
    auto web = page("<p style='white-space: pre'>One. <b>Two. </b></p>");
    auto one = run(web, u"One. ");
    auto two = run(web, u"Two. ");
    struct Case {
        const char* what;
        std::shared_ptr<SimStaticText> hovered;
        std::int64_t offsetInRun;
        std::int64_t count;
        std::optional<Range> range;
    };
    const Case cases[] = {
        // The first token ends exactly at offset 5 and is passed over.
        {"hit 5", two, 0, 1, Range{5, 4}},
        {"hit 2, count 2", one, 2, 2, Range{0, 9}},
        {"hit 2, count 5: the text runs out", one, 2, 5, Range{0, 9}},
        {"hit 2, count 0 takes one sentence", one, 2, 0, Range{0, 4}},
        {"hit past the last character", two, 5, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto resolution =
            reader.sentenceResolution(web->handle(), web->marker(*c.hovered, c.offsetInRun),
                                      c.hovered->handle(), std::nullopt, c.count);
        ASSERT_EQ(resolution.has_value(), c.range.has_value());
        if (!resolution) continue;
        EXPECT_EQ(resolution->sentenceRange, *c.range);
        EXPECT_EQ(toUtf8(resolution->fullText), "One. Two. ");
    }

    // Trailing line breaks and tabs go as well.
    auto trailing = page("<p style='white-space: pre'>Line one.\t\n</p>");
    auto line = run(trailing, u"Line one.\t\n");
    auto resolution = reader.sentenceResolution(trailing->handle(), trailing->marker(*line, 1),
                                                line->handle(), std::nullopt, 1);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->sentenceRange, (Range{0, 9}));
    EXPECT_EQ(at(trailing, resolution->eMarker), "Line one.\t\n@9");
}

TEST_F(WebSentenceTest, KoreanAndEmojiSentencesKeepTheirSurrogatesAndCountCharacters) {
    auto web = fixture("chrome.html");
    const std::u16string full =
        u"고양이가 귀엽습니다. 🐈 다음 문장에는 이모지가 있습니다! 세 번째 문장입니다.";
    auto korean = run(web, full);
    LogCapture log(sim());
    auto resolution = reader.sentenceResolution(web->handle(), markerAt(web, korean, u"다음"),
                                                korean->handle(), std::nullopt, 1);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(toUtf8(resolution->sentenceText), "🐈 다음 문장에는 이모지가 있습니다!");
    EXPECT_EQ(textOf(web, resolution->markerRange), "🐈 다음 문장에는 이모지가 있습니다!");
    // 45 UTF-16 units, 44 characters: the cat is one character in two units.
    EXPECT_EQ(log.lines("[NotionDiag] 5."),
              (std::vector<std::string>{"[NotionDiag] 5. Reconstructed fullText (44 chars): \"" +
                                        toUtf8(full) + "\""}));
}

TEST_F(WebSentenceTest, NotionSentencesStayInsideTheirBlock) {
    auto web = fixture("notion.html");
    struct Case {
        std::u16string run, at;
        std::int64_t count;
        std::string sentence;
    };
    const Case cases[] = {
        {u"two", u"two", 1, "The first block has two sentences."},
        {u" sentences. This is the second.", u"second", 1, "This is the second."},
        {u"two", u"two", 5, "The first block has two sentences. This is the second."},
        // The toggle's child and the bullet's nested block are never taken in.
        {u"Toggle heading text.", u"heading", 5, "Toggle heading text."},
        {u"Parent bullet.", u"bullet", 5, "Parent bullet."},
        {u"Nested block under the bullet.", u"Nested", 5, "Nested block under the bullet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.run) + " x" + std::to_string(c.count));
        auto text = run(web, c.run);
        auto resolution =
            reader.sentenceResolution(web->handle(), markerAt(web, text, c.at), text->handle(),
                                      web->centerOfText(c.at), c.count);
        ASSERT_TRUE(resolution);
        EXPECT_EQ(toUtf8(resolution->sentenceText), c.sentence);
        EXPECT_EQ(textOf(web, resolution->markerRange), c.sentence);
    }
}

TEST_F(WebSentenceTest, PreferredWayWritesItsNumberedLines) {
    auto web = fixture("notion.html");
    auto two = run(web, u"two");
    LogCapture log(sim());
    ASSERT_TRUE(
        reader.sentenceRange(web->handle(), web->marker(*two, 1), two->handle(), std::nullopt, 1));
    EXPECT_EQ(log.lines("[NotionDiag] 4."),
              (std::vector<std::string>{
                  "[NotionDiag] 4. Collected AXStaticText Segments (3 items): [\"The first block "
                  "has \", \"two\", \" sentences. This is the second.\"]"}));
    EXPECT_EQ(log.lines("[NotionDiag] 5."),
              (std::vector<std::string>{"[NotionDiag] 5. Reconstructed fullText (54 chars): "
                                        "\"The first block has two sentences. This is the "
                                        "second.\""}));
    EXPECT_EQ(log.lines("[NotionDiag] 6."),
              (std::vector<std::string>{"[NotionDiag] 6. hitOffset: 21"}));
    EXPECT_EQ(log.lines("[sentenceRange]"),
              (std::vector<std::string>{"[sentenceRange] NLTokenizer match: range={0, 34}, "
                                        "text=\"The first block has two sentences.\""}));

    // The matched text is cut to 35 characters.
    auto chrome = fixture("chrome.html");
    auto link = run(chrome, u"link inside it");
    LogCapture log2(sim());
    ASSERT_TRUE(reader.sentenceRange(chrome->handle(), chrome->marker(*link, 0), link->handle(),
                                     std::nullopt, 1));
    EXPECT_EQ(log2.lines("[sentenceRange]"),
              (std::vector<std::string>{"[sentenceRange] NLTokenizer match: range={0, 49}, "
                                        "text=\"This sentence has bold text and a l\""}));
}

// --- Sentence ends and splitting
// --------------------------------------------------------------------

TEST_F(WebSentenceTest, SentenceTerminatorLooksThroughOneCloser) {
    const struct {
        std::u16string text;
        bool ends;
    } cases[] = {
        {u"Done.", true},
        {u"Done.  \n", true},
        {u"Really?", true},
        {u"Stop!", true},
        {u"And so\u2026", true},
        {u"He said \u201CStop!\u201D", true},
        {u"(Is it?)", true},
        {u"'Quoted.' ", true},
        {u"\u300CJapanese.\u300D", true},
        {u"(Nested.))", false},  // one closer at most
        {u"Done. )", true},      // trimmed again after the closer
        {u"No end", false},
        {u"No end)", false},
        {u"", false},
        {u" \n\t", false},
        {u".", true},
        {u")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(AccessibilityReader::isSentenceTerminator(c.text), c.ends);
    }
}

TEST_F(WebSentenceTest, SentenceSegmentsAreTheTokenizersPiecesWithTheirSpaces) {
    using Pieces = std::vector<std::u16string>;
    EXPECT_EQ(AccessibilityReader::sentenceSegments(u""), Pieces{});
    EXPECT_EQ(AccessibilityReader::sentenceSegments(u"One. Two? Three"),
              (Pieces{u"One. ", u"Two? ", u"Three"}));
    EXPECT_EQ(AccessibilityReader::sentenceSegments(u"🐈 Cat. 다음!"),
              (Pieces{u"🐈 Cat. ", u"다음!"}));
}

// --- Native way ----------------------------------------------------------------------------------

TEST_F(WebSentenceTest, NativeWayRefusesMissingAndMultiBlockSentences) {
    auto web = page("<p>See &#xFFFC; here. Next one.</p>");
    hideRuns(web);
    auto text = web->staticTexts().at(0);
    {
        LogCapture log(sim());
        EXPECT_FALSE(reader.sentenceRange(web->handle(), web->marker(*text, 1), text->handle(),
                                          std::nullopt, 1));
        EXPECT_EQ(log.lines("[sentenceRange]"),
                  (std::vector<std::string>{"[sentenceRange] REJECT: Native baseSentence spans "
                                            "multiple blocks: text=\"See \uFFFC here. \""}));
    }
    {
        sim::simElement(web->handle())->faults["AXSentenceTextMarkerRangeForTextMarker"] =
            sim::Fault::wrongType;
        LogCapture log(sim());
        EXPECT_FALSE(reader.sentenceRange(web->handle(), web->marker(*text, 1), text->handle(),
                                          std::nullopt, 1));
        EXPECT_EQ(log.lines("[sentenceRange]"),
                  (std::vector<std::string>{
                      "[sentenceRange] FAIL: No native baseSentence at hitMarker"}));
    }
}

// The browser's sentence can run over a blank line into the next paragraph; the native way
// takes it for more than one block.
TEST_F(WebSentenceTest, NativeWayRefusesASentenceOverABlankLine) {
    auto web = page("<h2>Draft without a stop<br></h2><p>Body text here. More.</p>");
    hideRuns(web);
    auto text = run(web, u"Draft without a stop");
    EXPECT_EQ(reader.markerText(web->handle(), nativeSentence(web, web->marker(*text, 1))),
              u"Draft without a stop\n\nBody text here. ");
    LogCapture log(sim());
    EXPECT_FALSE(reader.sentenceRange(web->handle(), web->marker(*text, 1), text->handle(),
                                      std::nullopt, 1));
    // The sentence's line feeds are written as escapes: the rejection stays on one line.
    EXPECT_EQ(log.lines("[sentenceRange]"),
              (std::vector<std::string>{"[sentenceRange] REJECT: Native baseSentence spans "
                                        "multiple blocks: text=\"Draft without a "
                                        "stop\\n\\nBody text here. \""}));
}

// A walk that cannot reach its place leaves markers whose text is not the sentence's: one read
// shows it, and the preferred way gives nothing rather than a wrong highlight.
TEST_F(WebSentenceTest, WalkedMarkersAreCheckedAgainstTheSentenceText) {
    auto web = page("<p>One two. Three four five. Six seven.</p>");
    auto text = run(web, u"One two. Three four five. Six seven.");
    const auto hit = web->marker(*text, 15);  // "four"
    auto resolution =
        reader.sentenceResolution(web->handle(), hit, text->handle(), std::nullopt, 1);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->sentenceText, u"Three four five.");
    for (auto name : {"AXNextTextMarkerForTextMarker", "AXPreviousTextMarkerForTextMarker"})
        sim::simElement(web->handle())->faults[name] = sim::Fault::fail;
    LogCapture log(sim());
    EXPECT_FALSE(reader.sentenceResolution(web->handle(), hit, text->handle(), std::nullopt, 1));
    EXPECT_EQ(log.lines("[sentenceRange]"),
              (std::vector<std::string>{"[sentenceRange] Marker text mismatch: "
                                        "expected=\"Three four five.\", read=\"\""}));
}

TEST_F(WebSentenceTest, NativeWayAddsFurtherSentencesUpToTheCount) {
    const std::string longSentence = "Long " + std::string(850, 'x') + ".";
    auto web = page("<p>First one here. Second one here. Third one here.</p><p>Short one. " +
                    longSentence + "</p>");
    hideRuns(web);
    auto first = run(web, u"First one here. Second one here. Third one here.");
    struct Case {
        std::int64_t count;
        std::string text;
    };
    const Case cases[] = {
        {1, "First one here. "},
        {2, "First one here. Second one here. "},
        {3, "First one here. Second one here. Third one here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto range = reader.sentenceRange(web->handle(), markerAt(web, first, u"one"),
                                          first->handle(), std::nullopt, c.count);
        ASSERT_TRUE(range);
        EXPECT_EQ(textOf(web, *range), c.text);
    }

    // A further sentence longer than 800 units is not added.
    auto shortRun = web->staticTexts().at(1);
    LogCapture log(sim());
    auto range = reader.sentenceRange(web->handle(), markerAt(web, shortRun, u"Short"),
                                      shortRun->handle(), std::nullopt, 2);
    ASSERT_TRUE(range);
    EXPECT_EQ(textOf(web, *range), "Short one. ");
    EXPECT_EQ(
        log.lines("[sentenceRange]"),
        (std::vector<std::string>{"[sentenceRange] Native fallback match: text=\"Short one. \""}));
}

TEST_F(WebSentenceTest, NativeWayNeverAddsSentencesPastItsBlock) {
    auto web = page("<p>One here. Two here.</p><p>Next block.</p>");
    auto text = run(web, u"One here. Two here.");
    // A hit past the last character: the preferred way finds no sentence, the browser its last.
    const auto hit = web->marker(*text, std::int64_t(text->text().size()));
    ASSERT_FALSE(reader.sentenceResolution(web->handle(), hit, text->handle(), std::nullopt, 2));
    auto range = reader.sentenceRange(web->handle(), hit, text->handle(), std::nullopt, 2);
    ASSERT_TRUE(range);
    EXPECT_EQ(textOf(web, *range), "Two here.");
}

// --- Expansion of a native sentence
// ----------------------------------------------------------------

TEST_F(WebSentenceTest, ExpansionGrowsOverRunsUpToASentenceEndAndTheBlock) {
    auto web = fixture("chrome.html");
    web->webFaults.sentencesWithinRuns = true;  // the browser's sentences stop at run borders
    auto bold = run(web, u"bold text");
    const auto initial = nativeSentence(web, web->marker(*bold, 0));
    ASSERT_EQ(textOf(web, initial), "bold text");
    const auto block = elementRange(web, bold->parentElement());
    const auto grown = reader.expandSentenceMarkerRange(web->handle(), initial, block);
    EXPECT_EQ(textOf(web, grown), "This sentence has bold text and a link inside it. ");

    // Forward stops at the block's end; without the block it runs into the next paragraph.
    auto tail = page(
        "<p><b>alpha </b><i>beta </i><b>gamma </b><i>z</i></p><p>Next paragraph text.</p>"
        "<p>After.</p>");
    tail->webFaults.sentencesWithinRuns = true;
    auto alpha = run(tail, u"alpha ");
    const auto start = nativeSentence(tail, tail->marker(*alpha, 0));
    const auto paragraph = elementRange(tail, alpha->parentElement());
    // The marker after "gamma " is the block's end, and the end moves onto it.
    EXPECT_EQ(textOf(tail, reader.expandSentenceMarkerRange(tail->handle(), start, paragraph)),
              "alpha beta gamma z");
    EXPECT_EQ(textOf(tail, reader.expandSentenceMarkerRange(tail->handle(), start, std::nullopt)),
              "alpha beta gamma z\nNext paragraph text.");
    // From the middle both ways: backward stops at the block's start.
    auto gamma = run(tail, u"gamma ");
    EXPECT_EQ(
        textOf(tail, reader.expandSentenceMarkerRange(
                         tail->handle(), nativeSentence(tail, tail->marker(*gamma, 0)), paragraph)),
        "alpha beta gamma z");

    // Every read failing leaves the initial range as it was.
    for (const char* name : {"AXStringForTextMarkerRange", "AXPreviousTextMarkerForTextMarker"})
        sim::simElement(tail->handle())->faults[name] = sim::Fault::fail;
    EXPECT_EQ(reader.expandSentenceMarkerRange(tail->handle(), start, paragraph), start);
}

TEST_F(WebSentenceTest, ExpansionTakesOnlyTheNearerOfSeveralSentencesInANeighbouringPiece) {
    // In the page "x. 12 34and" runs on as one sentence; the middle run alone reads as two,
    // " and he said x. " (16 units) and "12 34".
    auto web = page("<p><i>Start</i> and he said x. 12 34<b>and more.</b></p>");
    web->webFaults.sentencesWithinRuns = true;
    auto startRun = run(web, u"Start");
    auto middle = run(web, u" and he said x. 12 34");
    ASSERT_EQ(textOf(web, nativeSentence(web, web->marker(*middle, 1))), " and he said x. 12 34");
    const auto initial = nativeSentence(web, web->marker(*startRun, 0));
    sim().clearCalls();
    const auto grown = reader.expandSentenceMarkerRange(
        web->handle(), initial, elementRange(web, startRun->parentElement()));
    // From the marker after "Start" (one unit into the run) 16 steps on, and the phase ends.
    EXPECT_EQ(at(web, grown.end), " and he said x. 12 34@17");
    EXPECT_EQ(sim().callCount("AXNextTextMarkerForTextMarker"), 1u + 16u);
    EXPECT_EQ(at(web, grown.start), "Start@0");

    // Backward: the run before reads as "He said x. " and "12 34"; the start moves back by the
    // last one's 5 units and the phase ends.
    auto before = page("<p><b>He said x. 12 34</b><i>and more</i></p>");
    before->webFaults.sentencesWithinRuns = true;
    auto tail = run(before, u"and more");
    const auto back = reader.expandSentenceMarkerRange(
        before->handle(), nativeSentence(before, before->marker(*tail, 0)), std::nullopt);
    EXPECT_EQ(at(before, back.start), "He said x. 12 34@11");
}

TEST_F(WebSentenceTest, ExpansionStopsAtItsStepTextLineAndSizeLimits) {
    auto alternating = [](int runs, const std::string& word, const std::string& style) {
        std::string html = "<p id=p style='" + style + "'>";
        for (int i = 0; i < runs; ++i) {
            const char* tag = i % 2 ? "i" : "b";
            html += std::string("<") + tag + ">" + word + std::to_string(i) + " </" + tag + ">";
        }
        return html + "</p>";
    };
    // 79 cats and spaces and a number a run: 160 characters in 239 units.
    std::string cats;
    for (int i = 0; i < 79; ++i)
        cats += "\U0001F408 ";
    // 19 words: 95 characters a run.
    std::string words;
    for (int i = 0; i < 19; ++i)
        words += "vvvv ";
    struct Case {
        const char* what;
        std::string html;
        bool fromLast;          // grow backward from the last run instead of forward from the first
        std::string edge;       // the run where the grown range ends (or starts)
        std::string text = {};  // the grown text, where the edge alone is ambiguous
    };
    const Case cases[] = {
        {"12 forward steps", alternating(20, "w", ""), false, "w12 "},
        {"12 backward steps", alternating(20, "w", ""), true, "w7 "},
        // The text reached is tested before each step, so the last step may pass the limit.
        {"600 characters forward", alternating(6, cats, "width: 800px"), false, cats + "3 "},
        // Backward tests the grown text first and keeps the start when it would pass the limit.
        {"600 characters backward", alternating(6, cats, "width: 800px"), true, cats + "3 "},
        // Each line break is a run of its own: the text grows a line at a time and the step after
        // the third break ends the phase.
        {"3 lines forward", "<p id=p>one<br>two<br>three<br>four<br>five</p>", false, "\n",
         "one\ntwo\nthree\n"},
        // A line break closing the block, then the next block: a blank line ends the phase.
        {"blank line forward", "<p><b>one</b><br></p><p><b>two </b><i>three</i></p>", false, "two ",
         "one\n\ntwo "},
        // 97 characters a run in one 1424 pt column: two runs wrap, wider than 0.9 of the screen.
        {"width forward", alternating(6, words, ""), false, words + "1 "},
        // Ten 20 pt lines a run in a 40 pt column: two runs are taller than 0.4 of the screen.
        {"height backward",
         alternating(6, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj ",
                     "width: 40px; font-family: monospace; line-height: 20px"),
         true, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto web = page(c.html);
        web->webFaults.sentencesWithinRuns = true;
        auto runs = web->staticTexts();
        auto from = c.fromLast ? runs.back() : runs.front();
        const auto initial = nativeSentence(web, web->marker(*from, 0));
        const auto grown = reader.expandSentenceMarkerRange(web->handle(), initial, std::nullopt);
        if (!c.text.empty()) {
            EXPECT_EQ(textOf(web, grown), c.text);
        }
        if (c.fromLast) {
            EXPECT_EQ(at(web, grown.start), toUtf8(toUtf16(c.edge)) + "@0");
            EXPECT_EQ(grown.end, initial.end);
        } else {
            EXPECT_EQ(at(web, grown.end), c.edge + "@" + std::to_string(toUtf16(c.edge).size()));
            EXPECT_EQ(grown.start, initial.start);
        }
    }
}

TEST_F(WebSentenceTest, ExpansionSharesOneBudgetOnTheUptimeClock) {
    // Twenty runs without a sentence end; each forward or backward step asks five questions.
    std::string html = "<p>";
    for (int i = 0; i < 20; ++i) {
        const char* tag = i % 2 ? "i" : "b";
        html += std::string("<") + tag + ">w" + std::to_string(i) + (i == 10 ? ". " : " ") + "</" +
                tag + ">";
    }
    auto web = page(html + "</p>");
    web->webFaults.sentencesWithinRuns = true;
    auto early = run(web, u"w1 ");
    const auto initial = nativeSentence(web, web->marker(*early, 0));

    // 10 ms a call: steps start at 0, 50 and 100 ms; the one at 150 ms is past the 120 ms
    // budget, and so is every backward step.
    sim().axLatency = 0.01;
    sim().clearCalls();
    auto grown = reader.expandSentenceMarkerRange(web->handle(), initial, std::nullopt);
    EXPECT_EQ(at(web, grown.end), "w4 @3");
    EXPECT_EQ(grown.start, initial.start);
    EXPECT_EQ(sim().callCount("AXPreviousTextMarkerForTextMarker"), 0u);

    // Forward ends at once on "w10. " after two questions (30 ms); backward steps start at 30
    // and 105 ms, and the one at 180 ms is too late.
    sim().axLatency = 0.015;
    auto ended = run(web, u"w10. ");
    const auto second = nativeSentence(web, web->marker(*ended, 0));
    grown = reader.expandSentenceMarkerRange(web->handle(), second, std::nullopt);
    EXPECT_EQ(grown.end, second.end);
    EXPECT_EQ(at(web, grown.start), "w8 @0");

    // Without latency the same ranges grow to their full extent.
    sim().axLatency = 0;
    EXPECT_EQ(at(web, reader.expandSentenceMarkerRange(web->handle(), second, std::nullopt).start),
              "w0 @0");
}

}  // namespace
}  // namespace lv::test
