#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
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
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;
using sim::BoundsOverride;
using sim::SimElement;
using sim::SimStaticText;
using sim::SimWebArea;
using sim::TextLayout;
using Kind = BoundsOverride::Kind;

// "Alpha beta " (11 units), "gamma delta." (12), " Next." (6); the first sentence is {0, 23}.
const char* kTwoRuns = "<p>Alpha beta <b>gamma delta.</b> Next.</p>";

class SentenceRectsTest : public WebPageTest {
protected:
    // The runs of the block that holds `text`, in document order.
    std::vector<std::shared_ptr<SimStaticText>> blockOf(std::u16string_view text) {
        std::shared_ptr<SimElement> block = run(text);
        while (block && block->role != "AXParagraph")
            block = block->parentElement();
        std::vector<std::shared_ptr<SimStaticText>> runs;
        for (auto& r : web->staticTexts())
            for (auto up = r->parentElement(); up; up = up->parentElement())
                if (up == block) {
                    runs.push_back(r);
                    break;
                }
        return runs;
    }
    // A resolution of `sentence` within the block text of `runs`, as the sentence code hands it
    // over: an offset on the border of two runs belongs to the earlier one.
    SentenceResolution resolve(const std::vector<std::shared_ptr<SimStaticText>>& runs,
                               Range sentence) {
        SentenceResolution r;
        std::int64_t offset = 0;
        for (const auto& text : runs) {
            const auto n = std::int64_t(text->text().size());
            r.segments.push_back(StaticTextSegment{text->handle(), text->text(),
                                                   web->marker(*text, 0), web->marker(*text, n),
                                                   offset});
            r.fullText += text->text();
            offset += n;
        }
        auto markerAt = [&](std::int64_t at) {
            for (std::size_t i = 0; i < runs.size(); ++i) {
                const auto& s = r.segments[i];
                if (s.blockOffset <= at && at <= s.blockOffset + std::int64_t(s.text.size()))
                    return web->marker(*runs[i], at - s.blockOffset);
            }
            ADD_FAILURE() << "offset " << at << " outside the block";
            return AXTextMarker{};
        };
        r.sentenceRange = sentence;
        r.sentenceText =
            r.fullText.substr(std::size_t(sentence.location), std::size_t(sentence.length));
        r.sMarker = markerAt(sentence.location);
        r.eMarker = markerAt(sentence.end());
        r.markerRange = AXTextMarkerRange{r.sMarker, r.eMarker};
        return r;
    }
    std::vector<Rect> bounds(const SentenceResolution& r) {
        return reader.boundsForSentence(r, web->handle());
    }
    Rect textBox(std::u16string_view needle) {
        auto r = web->boundsOfText(needle);
        EXPECT_TRUE(r) << toUtf8(needle);
        return r.value_or(Rect());
    }
};

TEST_F(SentenceRectsTest, OneLineSentenceOverSeveralRunsGivesOneRectangle) {
    struct Case {
        const char* what;
        const char* html;  // nothing: the browser test page
        std::u16string inBlock;
        Range sentence;
        std::u16string text;
        std::size_t pieces;  // raw rectangles before cleaning
    };
    const Case cases[] = {
        {"over a bold run and a link",
         nullptr,
         u"bold text",
         {0, 49},
         u"This sentence has bold text and a link inside it.",
         5},
        {"in two runs", kTwoRuns, u"Alpha beta ", {0, 23}, u"Alpha beta gamma delta.", 2},
        {"inside one run, from its third unit",
         nullptr,
         u"bold text",
         {50, 26},
         u"This is the next sentence.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.html)
            page(c.html);
        else
            fixture("chrome.html");
        auto resolution = resolve(blockOf(c.inBlock), c.sentence);
        ASSERT_EQ(resolution.sentenceText, c.text);
        LogCapture log(sim());
        EXPECT_EQ(bounds(resolution), std::vector<Rect>{textBox(c.text)});
        EXPECT_EQ(log.lines("[NotionDiag] 8."),
                  std::vector<std::string>{"[NotionDiag] 8. Combined line rects count: 1 (from " +
                                           std::to_string(c.pieces) + " raw rects)"});
    }
}

TEST_F(SentenceRectsTest, SentenceWrappingOverThreeLinesGivesOneRectanglePerLine) {
    // 160 pt hold 20 columns. Block text lines: "one1 two2 thr3 fou4 " "fiv5 six6 sev7 eig8 "
    // "nin9 ten0 ele1. " "Next."; the bold run crosses the first wrap, the last run the second.
    page(
        "<p style='width: 160px; font-family: monospace; line-height: 20px'>one1 two2 thr3 <b>fou4 "
        "fiv5</b> six6 sev7 eig8 nin9 ten0 ele1. "
        "Next.</p>");
    auto resolution = resolve(blockOf(u"fou4 fiv5"), Range{0, 55});
    ASSERT_EQ(resolution.sentenceText, u"one1 two2 thr3 fou4 fiv5 six6 sev7 eig8 nin9 ten0 ele1.");
    sim().clearCalls();
    EXPECT_EQ(bounds(resolution),
              (std::vector<Rect>{textBox(u"one1 two2 thr3 fou4 "), textBox(u"fiv5 six6 sev7 eig8 "),
                                 textBox(u"nin9 ten0 ele1.")}));
    // Only the two pieces taller than one line are walked, two lines each; the line end asked
    // at each soft wrap answers the wrap itself once before the next line's end.
    EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), 6u);
}

TEST_F(SentenceRectsTest, AnImplausiblePieceContributesNothing) {
    page(kTwoRuns);
    auto alpha = run(u"Alpha beta ");
    const Rect gamma = textBox(u"gamma delta.");
    const Rect far(-500, 500, 88, 20);  // still plausible, and apart from the other piece
    struct Case {
        const char* what;
        Kind kind;
        Rect rect;
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases = {
        {"scrolled 600 pt to the left", Kind::rect, {-600, 500, 88, 20}, {gamma}},
        {"500 pt to the left", Kind::rect, far, {far, gamma}},
        {"501 pt above", Kind::rect, {0, -501, 88, 20}, {gamma}},
        {"5001 pt wide", Kind::rect, {0, 500, 5001, 20}, {gamma}},
        {"5000 pt wide", Kind::rect, {0, 500, 5000, 20}, {Rect(0, 500, 5000, 20), gamma}},
        {"5001 pt high", Kind::rect, {0, 500, 88, 5001}, {gamma}},
        {"zero", Kind::zero, {}, {gamma}},
        {"no height", Kind::rect, {0, 500, 88, 0}, {gamma}},
        {"negative width", Kind::rect, {100, 500, -20, 10}, {gamma}},
        {"the null rectangle", Kind::nullRect, {}, {gamma}},
        {"no bounds", Kind::noValue, {}, {gamma}},
    };
    auto resolution = resolve(blockOf(u"Alpha beta "), Range{0, 23});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The override is built here rather than in the table: GCC 12 at -O2 misreads tables of
        // aggregates that hold a shared_ptr as possibly uninitialised.
        web->webFaults.boundsOverrides = {BoundsOverride{alpha, std::nullopt, c.kind, c.rect}};
        EXPECT_EQ(bounds(resolution), c.expected);
    }
}

TEST_F(SentenceRectsTest, APieceTallerThanOneLineIsWalkedLineByLine) {
    // The bold run crosses the first wrap: "fou4 " ends line 1, "fiv5" starts line 2.
    page(
        "<p style='width: 160px; font-family: monospace; line-height: 20px'>one1 two2 thr3 <b>fou4 "
        "fiv5</b> six6 sev7.</p>");
    auto bold = run(u"fou4 fiv5");
    auto resolution = resolve(blockOf(u"fou4 fiv5"), Range{15, 9});
    ASSERT_EQ(resolution.sentenceText, u"fou4 fiv5");
    const std::vector<Rect> trueLines{bold->boundsOf({0, 5}), bold->boundsOf({5, 4})};
    ASSERT_EQ(trueLines[1].minY() - trueLines[0].minY(), bold->charBox(0).height());

    // The box of the piece as a whole comes back `height` high; its lines keep their true boxes
    // unless a second override spoils them.
    auto whole = [](double height) { return Rect(128, 160, 40, height); };
    struct Case {
        double height;
        std::optional<Kind> lines;
        std::vector<Rect> expected;
        std::size_t lineEnds;
    };
    // Lines are 20 pt high: a piece under 30 pt is one line, measured with one call.
    const Case cases[] = {
        {29.5, std::nullopt, {whole(29.5)}, 0},
        {38, std::nullopt, trueLines, 3},
        // Two lines, and the wrap between them answered once with itself.
        {39, std::nullopt, trueLines, 3},
        // Walked, but no line box is bigger than 2 x 2 pt: the piece's own box stands.
        {39, Kind::zero, {whole(39)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.lines ? " with empty lines" : ""));
        web->webFaults.boundsOverrides = {
            {bold, Range{0, 9}, Kind::rect, whole(c.height), /*exactRange=*/true}};
        if (c.lines) web->webFaults.boundsOverrides.push_back({bold, {}, *c.lines});
        sim().clearCalls();
        EXPECT_EQ(bounds(resolution), c.expected);
        EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), c.lineEnds);
    }
}

TEST_F(SentenceRectsTest, TheLineWalkOfAPieceStopsAfter25LineEndReads) {
    // One sentence of 40 lines of "abcd " in a 40 pt paragraph. Each soft wrap takes two reads
    // (the wrap answers itself, then the next line's end), so 25 reads measure 13 lines.
    std::u16string all;
    for (int i = 0; i < 40; ++i)
        all += u"abcd ";
    all.back() = u'.';
    page("<p style='width: 40px; font-family: monospace; line-height: 20px'>" + toUtf8(all) +
         "</p>");
    auto text = run(all);
    ASSERT_EQ(text->lineBoxes().size(), 40u);
    const auto resolution = resolve({text}, Range{0, std::int64_t(all.size())});
    sim().clearCalls();
    auto rects = bounds(resolution);
    EXPECT_EQ(sim().callCount("AXNextLineEndTextMarkerForTextMarker"), 25u);
    ASSERT_EQ(rects.size(), 13u);
    EXPECT_EQ(rects.front(), text->boundsOf({0, 5}));
    // Every line is measured from its first character, the wrap included.
    EXPECT_EQ(rects[1], text->boundsOf({5, 5}));
    EXPECT_EQ(rects.back(), text->boundsOf({60, 5}));
}

TEST_F(SentenceRectsTest, EachPieceHasItsOwnLineWalkDeadline) {
    // Two runs of ten lines each: "abcd " x 10, then "efgh " x 10 from line 11.
    std::string first, second;
    for (int i = 0; i < 10; ++i)
        first += "abcd ", second += "efgh ";
    second.back() = '.';
    page("<p style='width: 40px; font-family: monospace; line-height: 20px'>" + first + "<b>" +
         second + "</b></p>");
    auto a = run(toUtf16(first));
    auto b = run(toUtf16(second));
    auto resolution = resolve({a, b}, Range{0, 100});
    ASSERT_EQ(bounds(resolution).size(), 20u);

    // At 4 ms a call: four calls for a piece's first line, six for each line after a soft wrap
    // (whose line end answers the wrap itself once), so lines start at 0, 16 and 40 ms of each
    // piece's 60 ms, and the fourth would start at 64 ms.
    sim().axLatency = 0.004;
    std::vector<Rect> expected;
    for (std::int64_t line = 0; line < 3; ++line)
        expected.push_back(a->boundsOf({5 * line, 5}));
    for (std::int64_t line = 0; line < 3; ++line)
        expected.push_back(b->boundsOf({5 * line, 5}));
    EXPECT_EQ(bounds(resolution), expected);
}

// A line whose text reaches at least as far as the sentence's (in UTF-16 units) is its last: it
// is measured to the sentence's end, and nothing past the sentence is read.
TEST_F(SentenceRectsTest, TheLastLineStopsAtTheSentencesEnd) {
    const std::u16string sentence =
        u"Alpha beta gamma delta epsilon zeta 🐈 eta theta iota kappa lambda.";
    const struct {
        const char* what;
        std::string after;
    } cases[] = {
        {"ending inside its line", " Mu nu xi omicron pi rho."},
        {"ending before a hard break", "<br>Mu nu xi omicron pi rho."},
        {"ending with its block", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page("<p style='width: 150px'>" + toUtf8(sentence) + c.after + "</p>");
        auto text = run(
            sentence + (c.after.empty() || c.after[0] == '<' ? u"" : u" Mu nu xi omicron pi rho."));
        auto resolution = resolve(blockOf(text->text()), Range{0, std::int64_t(sentence.size())});
        // The sentence's lines, as the page lays them out.
        std::vector<double> tops;
        for (std::int64_t i = 0; i < std::int64_t(sentence.size()); ++i) {
            const Rect box = text->charBox(i);
            if (box.width() > 0 && (tops.empty() || tops.back() != box.minY()))
                tops.push_back(box.minY());
        }
        ASSERT_GE(tops.size(), 2u);
        auto rects = bounds(resolution);
        ASSERT_EQ(rects.size(), tops.size());
        EXPECT_EQ(rects.back().maxX(), text->charBox(std::int64_t(sentence.size()) - 1).maxX());
        Rect all = Rect::null();
        for (const Rect& r : rects)
            all = all.unionWith(r);
        EXPECT_EQ(all, textBox(sentence));
    }
}

TEST_F(SentenceRectsTest, DiagnosticLinesDescribeEachPiece) {
    page(kTwoRuns);
    auto alpha = run(u"Alpha beta ");
    auto gamma = run(u"gamma delta.");
    auto next = run(u" Next.");
    auto resolution = resolve({alpha, gamma, next}, Range{0, 23});
    const Rect whole = textBox(u"Alpha beta gamma delta.");
    const Rect alphaBox = textBox(u"Alpha beta ");
    auto m = [&](const std::shared_ptr<SimStaticText>& t, std::int64_t at) {
        return logfmt::marker(web->marker(*t, at));
    };
    const std::string clean = " [zero=false, null=false, invalid=false, outside=false]";

    web->webFaults.boundsOverrides = {{gamma, {}, Kind::noValue, {}, /*exactRange=*/true}};
    LogCapture log(sim());
    EXPECT_EQ(bounds(resolution), std::vector<Rect>{alphaBox});
    EXPECT_EQ(
        log.lines("[NotionDiag]"),
        (std::vector<std::string>{
            "[NotionDiag] === Sentence Conversion Diagnostics ===",
            "[NotionDiag] 1. fullText (29 UTF-16 code units): \"Alpha beta gamma delta. Next.\"",
            "[NotionDiag] 2. resolved sentence NSRange: {0, 23}, text: \"Alpha beta gamma delta.\"",
            "[NotionDiag] 3. AXStaticText segments count: 3",
            "[NotionDiag]    Segment[0]: range={0, 11}, text=\"Alpha beta \"",
            "[NotionDiag]      startMarker=" + m(alpha, 0) + ", endMarker=" + m(alpha, 11),
            "[NotionDiag]    Segment[1]: range={11, 12}, text=\"gamma delta.\"",
            "[NotionDiag]      startMarker=" + m(gamma, 0) + ", endMarker=" + m(gamma, 12),
            "[NotionDiag]    Segment[2]: range={23, 6}, text=\" Next.\"",
            "[NotionDiag]      startMarker=" + m(next, 0) + ", endMarker=" + m(next, 6),
            "[NotionDiag] 4. final startMarker=" + m(alpha, 0) + ", endMarker=" + m(gamma, 12),
            "[NotionDiag] 5. result of AXBoundsForTextMarkerRange (single range): AXValue CGRect " +
                logfmt::rect(whole),
            "[NotionDiag] 6. returned CGRect (single range): " + logfmt::rect(whole) + clean,
            "[NotionDiag] 7. Cross-segment marker range: true (startSeg=\"Alpha beta \", "
            "endSeg=\"gamma delta.\")",
            "[NotionDiag]    Segment[0] subrange [0..<11]: text=\"Alpha beta \", bounds=" +
                logfmt::rect(alphaBox) + clean,
            "[NotionDiag]    Segment[1] subrange [0..<12]: text=\"gamma delta.\", bounds=nil, "
            "rawVal=nil",
            "[NotionDiag] 8. Combined line rects count: 1 (from 1 raw rects)",
            "[NotionDiag]    Line[0]: " + logfmt::rect(alphaBox),
        }));

    // Classified boxes: an implausible one is named as such; texts are cut to whole characters.
    web->webFaults.boundsOverrides = {{alpha, {}, Kind::rect, {-600, 500, 88, 20}}};
    LogCapture log2(sim());
    bounds(resolution);
    EXPECT_EQ(log2.lines("[NotionDiag]    Segment[0] subrange"),
              std::vector<std::string>{"[NotionDiag]    Segment[0] subrange [0..<11]: text=\"Alpha "
                                       "beta \", bounds=(-600, 500, 88, 20) [zero=false, "
                                       "null=false, invalid=false, outside=true]"});
}

TEST_F(SentenceRectsTest, SegmentTextsInTheLogAreCutToWholeCharacters) {
    // Fifteen characters of "Café crème brûlée" are twenty UTF-16 units.
    const std::u16string cafe = u"Cafe\u0301 cre\u0300me bru\u0302le\u0301e today.";
    page("<p>" + toUtf8(cafe) + " <b>Next one.</b></p>");
    auto resolution = resolve(blockOf(u"Next one."), Range{0, std::int64_t(cafe.size())});
    LogCapture log(sim());
    bounds(resolution);
    const std::string fifteen = toUtf8(u"Cafe\u0301 cre\u0300me bru\u0302l");
    EXPECT_EQ(log.lines("[NotionDiag] 7."),
              std::vector<std::string>{"[NotionDiag] 7. Cross-segment marker range: false "
                                       "(startSeg=\"" +
                                       fifteen + "\", endSeg=\"" + fifteen + "\")"});
}

}  // namespace
}  // namespace lv::test
