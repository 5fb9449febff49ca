#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Core/Utf16.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"

namespace lv::sim {
namespace {

std::vector<std::u16string> lineTexts(const std::u16string& text, const TextLayout& layout) {
    std::vector<std::u16string> out;
    for (const Range& r : layout.lines())
        out.push_back(text.substr(std::size_t(r.location), std::size_t(r.length)));
    return out;
}

// The width of a text on one line, in the default native font.
double widthOf(const std::u16string& text) {
    return TextLayout(text, std::numeric_limits<double>::infinity()).size().width;
}

TEST(TextLayoutTest, WrapsAtWordsAndBreaksAtSeparators) {
    struct Case {
        std::u16string text;
        double width;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"aaa bbb ccc", widthOf(u"aaa bbb") + 1, {u"aaa bbb ", u"ccc"}},
        {u"aaa    bbb", widthOf(u"aaa") + 1, {u"aaa    ", u"bbb"}},  // blanks hang at the end
        {u"ab\ncd\r\nef\rgh\u2028ij\u2029kl\u0085mn",
         800,
         {u"ab\n", u"cd\r\n", u"ef\r", u"gh\u2028", u"ij\u2029", u"kl\u0085", u"mn"}},
        {u"ab\n", 800, {u"ab\n", u""}},
        {u"", 800, {u""}},
        {u"🐈🐈🐈🐈🐈", widthOf(u"🐈🐈🐈") + 1, {u"🐈🐈🐈", u"🐈🐈"}},
        {u"日本語の文", widthOf(u"日本語") + 1, {u"日本語", u"の文"}},  // CJK breaks anywhere
    };
    for (const auto& c : cases) {
        TextLayout layout(c.text, c.width);
        EXPECT_EQ(lineTexts(c.text, layout), c.lines) << c.width;
    }
}

// A word longer than the line breaks where the next character would not fit in a native view,
// and overflows in a page.
TEST(TextLayoutTest, LongWordBreaksAtTheWidthOrOverflows) {
    const std::u16string word = u"abcdefghijklmnopqrstuvwxyz";
    const double width = widthOf(u"abcdefg") + 0.5;
    TextLayout native(word, width);
    const auto lines = lineTexts(word, native);
    ASSERT_GT(lines.size(), 2u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(widthOf(lines[i]), width) << i;
        EXPECT_GT(widthOf(lines[i] + lines[i + 1].substr(0, 1)), width) << i;
    }
    LayoutOptions page;
    page.breakLongWords = false;
    TextLayout overflowing(word + u" end", width, page);
    EXPECT_EQ(lineTexts(word + u" end", overflowing),
              (std::vector<std::u16string>{word + u" ", u"end"}));
    EXPECT_GT(overflowing.size().width, width);
}

TEST(TextLayoutTest, BoxesAdvanceByCharacterNotByUnit) {
    const std::u16string text = u"a🐈b";
    TextLayout layout(text, 800);
    const double h = TextLayout::lineHeightOf(TextStyle{});
    ASSERT_GT(h, 0);
    EXPECT_EQ(layout.boxOf(0), Rect(0, 0, layout.boxOf(0).width(), h));
    EXPECT_NEAR(layout.boxOf(0).width(), widthOf(u"a"), 1e-6);
    EXPECT_EQ(layout.boxOf(1).minX(), layout.boxOf(0).maxX());
    EXPECT_NEAR(layout.boxOf(1).width(), widthOf(u"🐈"), 1e-6);
    EXPECT_EQ(layout.boxOf(2), Rect(layout.boxOf(1).minX(), 0, 0, h));  // second half: empty
    EXPECT_EQ(layout.boxOf(3).minX(), layout.boxOf(1).maxX());
    EXPECT_EQ(layout.boundsOf(Range{1, 2}), layout.boxOf(1));
    EXPECT_EQ(layout.boundsOf(Range{4, 0}), Rect(layout.boxOf(3).maxX(), 0, 0, h));  // the caret
}

// Lines break between grapheme clusters only, and a cluster's box belongs to its first unit.
TEST(TextLayoutTest, ClustersStayWholeAndBoxedOnTheirFirstUnit) {
    const std::u16string clusters[] = {u"🐈", u"👍🏽", u"👨‍👩‍👧", u"🇫🇷", u"e\u0301"};
    std::u16string text;
    std::vector<std::size_t> starts;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const auto& c : clusters) {
            starts.push_back(text.size());
            text += c;
        }
    TextLayout layout(text, widthOf(clusters[0]) * 2.5);
    ASSERT_GT(layout.lines().size(), 2u);
    for (const Range& line : layout.lines())
        EXPECT_NE(std::find(starts.begin(), starts.end(), std::size_t(line.location)), starts.end())
            << line.location;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        const Rect head = layout.boxOf(std::int64_t(starts[k]));
        EXPECT_GT(head.width(), 0) << k;
        for (std::size_t u = starts[k] + 1; u < end; ++u)
            EXPECT_EQ(layout.boxOf(std::int64_t(u)),
                      Rect(head.minX(), head.minY(), 0, head.height()))
                << k << " " << u;
        EXPECT_EQ(layout.indexAt(Point{head.midX(), head.midY()}), std::int64_t(starts[k])) << k;
    }
}

// A point over any character hits that character, whichever way its run goes: right-to-left
// paragraphs (laid out from the right, as their first strong character says, or as a page's
// direction says), and left-to-right lines with some Hebrew or Arabic inside. Past either end
// of a line the nearest character as drawn is hit.
TEST(TextLayoutTest, PointsHitTheCharacterDrawnThereInEitherDirection) {
    TextStyle rtl;
    rtl.rightToLeft = true;
    TextStyle ltr;
    ltr.rightToLeft = false;
    const struct {
        std::u16string text;
        TextStyle style;
        bool startsAtRight;
    } rows[] = {
        {u"זה המשפט הראשון. זה המשפט השני.", TextStyle{}, true},
        {u"هذه هي الجملة الأولى. هذه هي الجملة الثانية.", TextStyle{}, true},
        {u"A line with שלום inside it.", TextStyle{}, false},
        {u"The word مرحبا stays in place.", TextStyle{}, false},
        {u"A page said right to left.", rtl, true},
        {u"שלום עולם בדף משמאל לימין.", ltr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(toUtf8(row.text));
        TextLayout layout(row.text, 600, LayoutOptions{row.style});
        ASSERT_EQ(layout.lines().size(), 1u);
        const Rect line = layout.lineRect(0);
        EXPECT_EQ(line.maxX() > 590, row.startsAtRight);
        int heads = 0;
        for (std::int64_t i = 0; i < std::int64_t(row.text.size()); ++i) {
            const Rect box = layout.boxOf(i);
            if (box.width() <= 0) continue;
            ++heads;
            EXPECT_EQ(layout.indexAt(Point{box.midX(), box.midY()}), i) << i;
        }
        EXPECT_GT(heads, 20);
        // Beyond the left and right ends: the character drawn at that end.
        auto drawnAt = [&](double x) {
            for (std::int64_t i = 0; i < std::int64_t(row.text.size()); ++i)
                if (const Rect b = layout.boxOf(i); b.width() > 0 && b.minX() <= x && x < b.maxX())
                    return i;
            return std::int64_t(-1);
        };
        EXPECT_EQ(layout.indexAt(Point{line.minX() - 20, 5}), drawnAt(line.minX() + 0.1));
        EXPECT_EQ(layout.indexAt(Point{line.maxX() + 20, 5}), drawnAt(line.maxX() - 0.1));
    }
}

TEST(TextLayoutTest, LinesAndHitsOfIndicesAndPoints) {
    const std::u16string text = u"aaa bbb ccc";
    TextLayout layout(text, widthOf(u"aaa bbb") + 1);
    const double h = TextLayout::lineHeightOf(TextStyle{});
    EXPECT_EQ(layout.lineForIndex(0), 0);
    EXPECT_EQ(layout.lineForIndex(7), 0);
    EXPECT_EQ(layout.lineForIndex(8), 1);
    EXPECT_EQ(layout.lineForIndex(11), 1);
    EXPECT_EQ(layout.boxOf(8), Rect(0, h, layout.boxOf(8).width(), h));
    EXPECT_EQ(layout.indexAt(Point{1, 1}), 0);
    EXPECT_EQ(layout.indexAt(Point{layout.boxOf(4).minX() + 0.1, 5}), 4);
    EXPECT_EQ(layout.indexAt(Point{layout.boxOf(4).minX() - 0.1, 5}), 3);
    EXPECT_EQ(layout.indexAt(Point{500, 5}), 7);     // past the end: the line's last unit
    EXPECT_EQ(layout.indexAt(Point{-5, h + 5}), 8);  // before the start: the line's first
    EXPECT_EQ(layout.indexAt(Point{layout.boxOf(9).minX() + 0.1, 900}), 9);  // below: last line
    EXPECT_EQ(layout.size(), (Size{layout.boxOf(7).maxX(), 2 * h}));
    EXPECT_EQ(layout.lineRect(1), Rect(0, h, layout.boxOf(10).maxX(), h));
}

// Line heights are the fonts' own: a bigger font is taller and wider, a line holding a CJK or
// emoji fallback font is at least as tall as one without, bold text is wider.
TEST(TextLayoutTest, FontsSetAdvancesAndLineHeights) {
    const TextStyle body{"Liberation Serif", 16};
    TextStyle heading = body;
    heading.size = 32;
    heading.bold = true;
    TextStyle bold = body;
    bold.bold = true;
    const double inf = std::numeric_limits<double>::infinity();
    const TextLayout plain(u"Heading", inf, LayoutOptions{body});
    const TextLayout big(u"Heading", inf, LayoutOptions{heading});
    const TextLayout thick(u"Heading", inf, LayoutOptions{bold});
    EXPECT_GT(big.size().height, 1.8 * plain.size().height);
    EXPECT_GT(big.size().width, 2 * plain.size().width);
    EXPECT_GT(thick.size().width, plain.size().width);
    // A browser's normal line height for its default font: 18 units at 16.
    EXPECT_EQ(plain.size().height, 18);
    EXPECT_EQ(TextLayout::lineHeightOf(body), 18);

    // Lines holding Hangul or an emoji take their fallback font's height: 24 and 19 units, as a
    // browser measures them with the same fonts.
    EXPECT_EQ(TextLayout(u"고양이", inf, LayoutOptions{body}).size().height, 24);
    EXPECT_EQ(TextLayout(u"🐈", inf, LayoutOptions{body}).size().height, 19);
    const TextLayout mixed(u"abc\n고양이\n🐈", inf, LayoutOptions{body});
    ASSERT_EQ(mixed.lines().size(), 3u);
    EXPECT_GT(mixed.lineRect(1).height(), mixed.lineRect(0).height());
    EXPECT_GE(mixed.lineRect(2).height(), mixed.lineRect(0).height());
    EXPECT_EQ(mixed.lineRect(1).minY(), mixed.lineRect(0).maxY());
    for (std::int64_t l = 0; l < 3; ++l)
        EXPECT_GT(mixed.baseline(l), mixed.lineRect(l).minY());

    // A span in another style changes only its own characters.
    LayoutOptions spans{body};
    spans.spans.push_back(StyleSpan{Range{4, 3}, bold});
    const TextLayout styled(u"one two three", inf, spans);
    const TextLayout unstyled(u"one two three", inf, LayoutOptions{body});
    EXPECT_EQ(styled.boxOf(2), unstyled.boxOf(2));
    EXPECT_GT(styled.boxOf(4).width(), unstyled.boxOf(4).width());  // a bold "t" is wider
}

// Absurd widths, sizes and points give a layout and answers, never an undefined conversion.
TEST(TextLayoutTest, AbsurdNumbersAreContained) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::u16string text = u"aaa bbb ccc";
    for (double width : {nan, inf, -inf, 7e19, -5.0, 0.0, 1e-300}) {
        TextLayout layout(text, width);
        ASSERT_FALSE(layout.lines().empty()) << width;
        EXPECT_EQ(layout.lines().back().end(), 11) << width;
        for (Point p : {Point{nan, nan}, Point{1e30, -1e30}, Point{-inf, inf}, Point{7e19, 7e19}}) {
            const std::int64_t i = layout.indexAt(p);
            EXPECT_GE(i, 0);
            EXPECT_LT(i, 11);
        }
        EXPECT_EQ(layout.lineForIndex(std::numeric_limits<std::int64_t>::max()),
                  std::int64_t(layout.lines().size()) - 1);
        EXPECT_EQ(layout.boxOf(-1).width(), 0);
    }
    for (double size : {nan, inf, -3.0, 0.0, 1e30}) {
        TextStyle style;
        style.size = size;
        TextLayout layout(text, 100, LayoutOptions{style});
        EXPECT_TRUE(std::isfinite(layout.size().width)) << size;
        EXPECT_TRUE(std::isfinite(layout.size().height)) << size;
        EXPECT_TRUE(std::isfinite(TextLayout::lineHeightOf(style))) << size;
    }
}

// Layouts built on several threads at once equal the ones built alone.
TEST(TextLayoutTest, ConcurrentLayoutsAgreeWithSerialOnes) {
    const std::u16string texts[] = {u"I like dogs. Cats are cute too.", u"고양이가 귀엽습니다. 🐈",
                                    u"This longer sentence wraps across several lines."};
    std::vector<Rect> expected;
    for (const auto& t : texts)
        expected.push_back(TextLayout(t, 120).boundsOf(Range{0, std::int64_t(t.size())}));
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < std::size(texts); ++i) {
                    TextLayout layout(texts[i], 120);
                    if (layout.boundsOf(Range{0, std::int64_t(texts[i].size())}) != expected[i])
                        ++mismatches[std::size_t(k)];
                }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// What is drawn lies inside the boxes the layout reports.
TEST(TextLayoutTest, DrawnInkLiesInsideTheBoxes) {
    const std::u16string text = u"Inked words wrap here";
    TextLayout layout(text, widthOf(u"Inked words") + 1);
    ASSERT_EQ(layout.lines().size(), 2u);
    const Point origin{10, 20};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 80);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    layout.draw(cr, origin);
    cairo_surface_flush(surface);
    Rect ink = Rect::null();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (data[y * stride + x * 4 + 3] > 0) ink = ink.unionWith(Rect(x, y, 1, 1));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    ASSERT_FALSE(ink.isNull());
    Rect boxes = layout.boundsOf(Range{0, std::int64_t(text.size())});
    boxes.origin.x += origin.x;
    boxes.origin.y += origin.y;
    // A pixel of antialiasing either side.
    EXPECT_GE(ink.minX(), boxes.minX() - 1);
    EXPECT_LE(ink.maxX(), boxes.maxX() + 1);
    EXPECT_GE(ink.minY(), boxes.minY() - 1);
    EXPECT_LE(ink.maxY(), boxes.maxY() + 1);
    EXPECT_GT(ink.maxY(), origin.y + layout.lineRect(1).minY());  // the second line is drawn
}

}  // namespace
}  // namespace lv::sim
