#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Utf16.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/Underscores.hpp"
#include "Support/DrawnLines.hpp"

// Underscores the models drop, found in the drawn ink.

namespace lv::sim::recognition {
namespace {

// A drawn line as the models read it: `read` is the drawn text with some characters dropped and
// its spaces where the models put them; each character it keeps has the box the layout drew it
// in. The line passes through the stage as the page's band alone (a dark one turned dark on
// light), and comes back as text.
std::string readBack(const DrawnLine& line, const std::u16string& drawn,
                     const std::u16string& read) {
    const BandImage alone = bandAlone(line.page.pix.get(), line.band);
    std::vector<Word> words;
    bool spaced = false;
    std::size_t r = 0;
    for (std::size_t d = 0; d < drawn.size(); ++d) {
        for (; r < read.size() && read[r] == u' '; ++r)
            spaced = true;
        if (r == read.size() || drawn[d] != read[r]) continue;  // dropped
        Box box = line.boxes[d];
        box.top -= alone.top;
        box.bottom -= alone.top;
        if (words.empty() || spaced) words.push_back(Word{"", box, spaced});
        Word& word = words.back();
        word.text += toUtf8(drawn.substr(d, 1));
        word.box.unite(box);
        word.characters.push_back({word.text.size(), box});
        spaced = false;
        ++r;
    }
    Pix* pix = alone.pix.get();
    underscoresByInk(words, pix, alone.band, inkStretches(pix, alone.band));
    return textOf(words);
}

// Serif faces draw the low line well under the baseline, sans faces at it; a monospaced face's
// fills its cell.
const struct Face {
    const char* family;
    double size, scale;
    bool bold, dark;
} kFaces[] = {
    {"DejaVu Serif", 24, 1, false, false},
    {"DejaVu Serif", 15, 2, false, false},
    {"DejaVu Serif", 18, 1, false, true},
    {"DejaVu Sans", 31, 1, false, false},
    {"Inter", 23, 1, true, false},
    {"Inter", 18, 2, true, true},
    {"Noto Sans CJK KR", 20, 2, false, false},
    {"Liberation Mono", 14, 2, false, false},
    {"Liberation Serif", 11, 1, false, false},
    {"Liberation Sans", 36, 2, false, true},
};

TEST(Underscores, AnUnderscoreReadAsASpaceOrAsNothingIsFoundInTheInk) {
    const struct {
        const char16_t* drawn;
        const char16_t* read;
    } lines[] = {
        {u"METHOD_RETURN message", u"METHOD RETURN message"},
        {u"eject_with_operation", u"eject with operation"},
        {u"compile_java_class", u"compile java_class"},
        {u"\uC0AC\uC9C4_2023.zip", u"\uC0AC\uC9C42023.zip"},  // after a syllable, before a digit
        {u"msgid_plural", u"msgidplural"},
    };
    for (const Face& f : kFaces)
        for (const auto& l : lines) {
            const auto line = drawnLine(l.drawn, f.family, f.size, f.scale, f.bold, f.dark);
            EXPECT_EQ(readBack(line, l.drawn, l.read), toUtf8(l.drawn))
                << f.family << " " << f.size << " pt at " << f.scale << (f.dark ? ", dark" : "");
        }
}

TEST(Underscores, MarksThatAreNoUnderscoreStayAsRead) {
    // Each read with the mark dropped, or as drawn: a space with nothing in it, a hyphen or a
    // dash at mid height, a full stop, a comma or a period leader (short), letters whose feet
    // reach under the baseline or along it.
    const struct {
        const char16_t* drawn;
        const char16_t* read;
    } lines[] = {
        {u"a b", u"a b"},
        {u"a - b", u"a b"},
        {u"a\u2014b", u"ab"},
        {u"a \u2013 b", u"a b"},
        {u"x.y", u"xy"},
        {u"x, y", u"x y"},
        {u"wait.....done", u"wait done"},
        {u"CALL me", u"CALL me"},
        {u"go jump", u"go jump"},
        {u"\uB2C8\uB294 \uC57C", u"\uB2C8\uB294 \uC57C"},
        {u"a_b", u"a_b"},
        // A hyphen in a line of Hangul lies in its lower half; after a quote mark, which stands
        // on nothing, it still lies over the letter's foot
        {u"machine-id \uC5C6\uC774", u"machineid \uC5C6\uC774"},
        {u"'-t <\uBB38\uC790>'", u"'t <\uBB38\uC790>'"},
        {u"Master Linux", u"Master Linux"},
        // A bowl's foot between the stems, where the boxes read put a stem in the next letter's
        {u"URI", u"URI"},
        {u"volume", u"volume"},
    };
    for (const Face& f : kFaces)
        for (const auto& l : lines) {
            const auto line = drawnLine(l.drawn, f.family, f.size, f.scale, f.bold, f.dark);
            EXPECT_EQ(readBack(line, l.drawn, l.read), toUtf8(l.read))
                << toUtf8(l.drawn) << " in " << f.family << " " << f.size << " pt at " << f.scale
                << (f.dark ? ", dark" : "");
        }
}

// A link's underline runs on under the letters on both sides of each space.
TEST(Underscores, ALineDrawnUnderWordsIsNoUnderscore) {
    const char16_t* drawn = u"open the \uC0AC\uC9C4 2023 folder";
    for (const Face& f : kFaces) {
        const auto line = drawnLine(drawn, f.family, f.size, f.scale, f.bold, f.dark, false, true);
        EXPECT_EQ(readBack(line, drawn, drawn), toUtf8(drawn))
            << f.family << " " << f.size << " pt at " << f.scale << (f.dark ? ", dark" : "");
    }
}

}  // namespace
}  // namespace lv::sim::recognition
