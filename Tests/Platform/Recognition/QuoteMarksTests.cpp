#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Utf16.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/QuoteMarks.hpp"
#include "Support/DrawnLines.hpp"

// Quote marks told by the shape of their drawn ink.

namespace lv::sim::recognition {
namespace {

// A line of one word as drawn, read back through the stage from what the models made of it.
std::string readBack(const DrawnLine& line, const std::string& read) {
    Pix* pix = line.page.pix.get();
    std::vector<Word> words{{read, Box{0, line.band.top, pixGetWidth(pix), line.band.bottom}}};
    quoteMarksByInk(words, pix, line.band, inkStretches(pix, line.band), line.page.upscale);
    return words.front().text;
}

TEST(QuoteMarks, EachMarkIsTheOneItsStrokesShow) {
    // What both models read of each mark: a straight one or a backtick as curly, a curly one as
    // straight or turned the other way.
    const struct {
        const char16_t* drawn;
        const char* read;
        bool byWeightAlone;  // only where the mark is heavier at one end does its ink tell
    } marks[] = {
        {u"'x'", "\u2018x\u2019", false},   {u"`x'", "\u2018x'", false},
        {u"\u2018x\u2019", "'x'", false},   {u"\u2019x\u2018", "\u2018x\u2019", true},
        {u"\"x\"", "\u201Cx\u201D", false}, {u"\u201Cx\u201D", "\"x\"", false},
        {u"x\u2019x", "x'x", false},  // an apostrophe
    };
    // Serif and sans faces at each backing scale; DejaVu's and Inter's curly marks are about as
    // heavy at both ends, and lean.
    const struct {
        const char* face;
        double size, scale;
        bool headAndTail;
    } faces[] = {
        {"Noto Serif CJK KR", 24, 1, true},
        {"Noto Serif CJK KR", 16, 2, true},
        {"DejaVu Serif", 24, 1, false},
        {"DejaVu Serif", 16, 2, false},
        {"Noto Sans CJK KR", 24, 1, true},
        {"Noto Sans CJK KR", 16, 2, true},
        {"Liberation Sans", 24, 1, true},
        {"Liberation Sans", 16, 2, true},
        {"Inter", 24, 1, false},
        {"Inter", 16, 2, false},
    };
    for (const auto& f : faces)
        for (const auto& m : marks) {
            const auto line = drawnLine(m.drawn, f.face, f.size, f.scale);
            const std::string want =
                m.byWeightAlone && !f.headAndTail ? std::string(m.read) : toUtf8(m.drawn);
            EXPECT_EQ(readBack(line, m.read), want)
                << f.face << " " << f.size << " pt at " << f.scale << ", read " << m.read;
        }
}

TEST(QuoteMarks, AMarkReadOnceTooOftenAsAnotherCharacterOrNotAtAllIsTheOneItsStrokesShow) {
    const struct {
        const char16_t* drawn;
        const char* face;
        double size, scale;
        const char* read;
    } cases[] = {
        // Doubled, or a single mark read as a double one
        {u"'x'", "Liberation Sans", 29, 1, "'\u2018x'"},
        {u"'x'", "Liberation Sans", 20, 2, "\u2018x\u2019'"},
        {u"`x'", "Liberation Mono", 20, 2, "\u201Cx'"},
        // Read as "!", or as a letter or a syllable beside the other script
        {u"'x'", "DejaVu Serif", 35, 2, "\"x!"},
        {u"'no char'", "Inter", 24, 2, "'no char\uD2F0"},
        {u"'\uBB38\uC11C'", "Noto Sans CJK KR", 25, 2, "B\uBB38\uC11C'"},
        // Dropped, at one end or both
        {u"'x'", "Noto Sans CJK KR", 24, 1, "x'"},
        {u"'msgstr'", "Liberation Sans", 19, 2, "msgstr"},
    };
    for (const auto& c : cases) {
        const auto line = drawnLine(c.drawn, c.face, c.size, c.scale);
        EXPECT_EQ(readBack(line, c.read), toUtf8(c.drawn))
            << c.face << " " << c.size << " pt at " << c.scale << ", read " << c.read;
    }
}

TEST(QuoteMarks, MarksTooSmallToTellAndOtherHighStrokesStayAsRead) {
    const struct {
        const char16_t* drawn;
        const char* face;
        double size, scale;
        const char* read;
    } cases[] = {
        // At 11 pt on a screen of backing scale 1 a curly mark is drawn as a little upright block
        {u"\u2018x\u2019", "Liberation Sans", 11, 1, "'x'"},
        {u"'x'", "Inter", 13, 1, "\u2018x\u2019"},
        // Dropped before a word with no mark at its other end: as a degree sign can be
        {u"'x", "Noto Sans CJK KR", 24, 1, "x"},
        // A monospaced face draws a double mark's two strokes close enough to be one stretch of
        // ink, which shows no one stroke's shape
        {u"\u201Cx\u201D", "Liberation Mono", 20, 2, "\u201Cx\u201D"},
        {u"\u201Cx\u201D", "Liberation Mono", 20, 2, "\"x\""},
        // A degree sign is no quote mark, though drawn as high
        {u"5\u00B0", "DejaVu Sans", 24, 2, "5\u00B0"},
        {u"'5\u00B0'", "DejaVu Sans", 24, 2, "'5\u00B0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readBack(drawnLine(c.drawn, c.face, c.size, c.scale), c.read), c.read)
            << c.face << " " << c.size << " pt at " << c.scale;
}

}  // namespace
}  // namespace lv::sim::recognition
