#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Sim/TextLayout.hpp"

namespace lv::sim {
namespace {

std::vector<std::u16string> lineTexts(const std::u16string& text, const TextLayout& layout) {
    std::vector<std::u16string> out;
    for (const Range& r : layout.lines())
        out.push_back(text.substr(std::size_t(r.location), std::size_t(r.length)));
    return out;
}

TEST(TextLayoutTest, WrapsAtWordsAndBreaksAtSeparators) {
    struct Case {
        std::u16string text;
        double width;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"aaa bbb ccc", 64, {u"aaa bbb ", u"ccc"}},
        {u"aaa    bbb", 32, {u"aaa    ", u"bbb"}},       // blanks hang at the line's end
        {u"abcdefghij", 32, {u"abcd", u"efgh", u"ij"}},  // a long word breaks at the width
        {u"ab\ncd\r\nef\rgh\u2028ij\u2029kl\u0085mn",
         800,
         {u"ab\n", u"cd\r\n", u"ef\r", u"gh\u2028", u"ij\u2029", u"kl\u0085", u"mn"}},
        {u"ab\n", 800, {u"ab\n", u""}},
        {u"", 800, {u""}},
        {u"🐈🐈🐈🐈🐈", 24, {u"🐈🐈🐈", u"🐈🐈"}},
    };
    for (const auto& c : cases) {
        TextLayout layout(c.text, c.width);
        EXPECT_EQ(lineTexts(c.text, layout), c.lines) << c.width;
    }
}

TEST(TextLayoutTest, BoxesAdvanceByCharacterNotByUnit) {
    const std::u16string text = u"a🐈b";
    TextLayout layout(text, 800);
    EXPECT_EQ(layout.boxOf(0), Rect(0, 0, 8, 20));
    EXPECT_EQ(layout.boxOf(1), Rect(8, 0, 8, 20));
    EXPECT_EQ(layout.boxOf(2), Rect(8, 0, 0, 20));  // second half of the pair: empty
    EXPECT_EQ(layout.boxOf(3), Rect(16, 0, 8, 20));
    EXPECT_EQ(layout.boundsOf(Range{1, 2}), Rect(8, 0, 8, 20));
    EXPECT_EQ(layout.boundsOf(Range{4, 0}), Rect(24, 0, 0, 20));  // the caret at the end
}

// A word carried to the next line keeps each pair's halves together.
TEST(TextLayoutTest, CarriedWordKeepsSurrogatePairsTogether) {
    const std::u16string text = u"ab 🐈🐈🐈";
    TextLayout layout(text, 32);
    ASSERT_EQ(lineTexts(text, layout), (std::vector<std::u16string>{u"ab ", u"🐈🐈🐈"}));
    for (std::int64_t high : {3, 5, 7}) {
        EXPECT_EQ(layout.boxOf(high), Rect(double(high - 3) / 2 * 8, 20, 8, 20)) << high;
        EXPECT_EQ(layout.boxOf(high + 1), Rect(double(high - 3) / 2 * 8, 20, 0, 20)) << high;
    }
    EXPECT_EQ(layout.boundsOf(Range{3, 6}), Rect(0, 20, 24, 20));
}

TEST(TextLayoutTest, LinesAndHitsOfIndicesAndPoints) {
    const std::u16string text = u"aaa bbb ccc";
    TextLayout layout(text, 64);
    EXPECT_EQ(layout.lineForIndex(0), 0);
    EXPECT_EQ(layout.lineForIndex(7), 0);
    EXPECT_EQ(layout.lineForIndex(8), 1);
    EXPECT_EQ(layout.lineForIndex(11), 1);
    EXPECT_EQ(layout.indexAt(Point{1, 1}), 0);
    EXPECT_EQ(layout.indexAt(Point{33, 5}), 4);
    EXPECT_EQ(layout.indexAt(Point{500, 5}), 7);  // past the end: the line's last unit
    EXPECT_EQ(layout.indexAt(Point{-5, 25}), 8);  // before the start: the line's first
    EXPECT_EQ(layout.indexAt(Point{9, 900}), 9);  // below the text: the last line
    EXPECT_EQ(layout.size(), (Size{64, 40}));
}

}  // namespace
}  // namespace lv::sim
