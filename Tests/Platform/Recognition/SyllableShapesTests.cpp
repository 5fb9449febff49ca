/*
 * Checks how Korean syllables read by a model are held against the stretches of ink in their line.
 * Most tests run a table of hand-made cases, with readings built from characters and box edges and
 * ink given as plain rectangles, so no image is drawn and no model runs. Wide syllables are first
 * looked for and given a cut, the readings of the two sides then decide whether that cut stands,
 * and a separate step moves box edges inside the reading itself. The tests share no state, and
 * each case's label is printed when it fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/SyllableShapes.hpp"
#include "Support/MadeUpReadings.hpp"

// Syllables held against their ink: the ones confused with each other, and a syllable read over
// the ink of two.

namespace lv::sim::recognition {
namespace {

// The expected list starts with the syllable as read, followed by its look-alikes, and the
// comparison is exact in order as well as content. Input that is not a single Hangul syllable,
// such as a Latin letter or two syllables, comes back alone.
TEST(SyllableShapes, ASyllableIsConfusedWithOnesWhoseConsonantsDifferByAStroke) {
    const struct {
        const char* read;
        std::vector<std::string> candidates;
    } cases[] = {
        {"종", {"종", "총"}}, {"외", {"외", "뫼", "회"}},
        {"삿", {"삿", "샀"}}, {"앗", {"앗", "맛", "핫", "았"}},
        {"가", {"가"}},       {"A", {"A"}},
        {"가나", {"가나"}},  // two syllables: not one to confuse
    };
    for (const auto& c : cases)
        EXPECT_EQ(confusableSyllables(c.read), c.candidates) << c.read;
}

TEST(SyllableShapes, ASyllableReadOverTheInkOfTwoIsCutBetweenThem) {
    // Ink 30 pixels high: a word of syllables is about 30 pixels a syllable.
    const auto ink = [](std::vector<std::pair<int, int>> columns) {
        // Each pair is a stretch's left and right edge, and its rows are fixed at 5 to 35. Cases
        // that need other heights write their stretches out in full.
        Stretches s;
        for (const auto& [first, second] : columns)
            s.push_back({first, second, 5, 35});
        return s;
    };
    // An expected entry holds the glyph's index, the left edge, the cut and the right edge; an
    // empty list means the syllable must stay whole. In the 바꿨 case the ink runs from 0 to 70 with
    // gaps at 18–22 and 32–38. Their midpoints are 20 and 35, and 35 is the one nearest the
    // middle, so the cut falls there.
    const struct {
        const char* what;
        std::vector<C> korean;
        Stretches stretches;
        std::vector<WideSyllable> wide;
    } cases[] = {
        {"샀어요 read 어요: 어 over the ink of 샀 and 어",
         {{"어", 0, 66, 0}, {"요", 66, 100}},
         ink({{0, 30}, {34, 64}, {68, 98}}),
         {{0, 0, 32, 64}}},
        {"바꿨 read 바, the cut nearest its middle",
         {{"바", 0, 72}, {"습", 72, 104}},
         ink({{0, 18}, {22, 32}, {38, 70}, {74, 104}}),
         {{0, 0, 35, 70}}},
        {"boxes that lag behind their syllables: as many syllables as the ink is wide",
         {{"서", 0, 30}, {"울", 40, 80}, {"에", 84, 110}, {"서", 110, 125}},
         ink({{0, 28}, {34, 62}, {66, 92}, {96, 124}}),
         {}},
        {"a word the Korean model read in Latin too",
         {{"2", 0, 20, 80}, {"어", 20, 80, 0}, {"요", 80, 110}},
         ink({{0, 18}, {22, 48}, {52, 78}, {82, 110}}),
         {}},
        {"another syllable stands in the ink",
         {{"어", 0, 66, 0}, {"요", 20, 30}, {"요", 66, 100}},
         ink({{0, 30}, {34, 64}, {68, 98}}),
         {}},
        {"the next syllable read with an empty box at the word's end",
         {{"았", 0, 64}, {"어", 64, 64}},
         ink({{0, 30}, {34, 64}}),
         {}},
        {"no gap leaves a syllable's width on each side",
         {{"어", 0, 66, 0}, {"요", 66, 100}},
         ink({{0, 8}, {12, 64}, {68, 98}}),
         {}},
        {"바꿨 read 바, its ㅂ shorter than the syllable and as far from ㅏ as a third of its own "
         "height",
         {{"바", 0, 64}, {"습", 64, 100}},
         {{0, 22, 15, 35}, {29, 34, 5, 35}, {38, 64, 5, 35}, {68, 98, 5, 35}},
         {{0, 0, 36, 64}}},
        {"샀어요 read 어요 after a word of Latin and Hangul a narrow space before (a quarter of "
         "the syllable's height: 9 pixels of 30)",
         {{"1", 0, 20, 90}, {"가", 24, 54}, {"어", 63, 129, 0, true}, {"요", 129, 159}},
         ink({{0, 20}, {24, 54}, {63, 93}, {97, 127}, {131, 159}}),
         {{2, 63, 95, 127}}},
        {"바꿨 read 바 after a Latin word whose descender makes a space look narrow",
         {{"g", 0, 20, 80}, {"바", 33, 99}, {"습", 99, 131}},
         {{0, 20, 5, 45}, {33, 63, 5, 35}, {67, 97, 5, 35}, {101, 131, 5, 35}},
         {{1, 33, 65, 97}}},
        {"출고가 read with 고's box over 가's ㄱ and 가's over its ㅏ alone: 고 is flat (24 rows "
         "of "
         "the line's 32), and the gap before the ㅏ is no space",
         {{"출", 0, 29}, {"고", 47, 82}, {"가", 88, 96}},
         {{0, 29, 0, 32}, {33, 62, 4, 28}, {66, 82, 4, 26}, {88, 96, 0, 33}},
         {}},
        {"뭐예요? with 뭐 wide over its compound vowel: the question mark's ink is no syllable's",
         {{"뭐", 0, 66}, {"예", 70, 100}, {"요", 100, 121}, {"?", 121, 142}},
         {{0, 33, 0, 39}, {41, 66, 0, 37}, {71, 74, 0, 39}, {81, 117, 2, 34}, {121, 142, 7, 36}},
         {}},
        {"배터리 in Liberation Mono's cells, each box lagging behind its syllable: a quarter of "
         "the syllables' height between them is no space",
         {{"배", 0, 95}, {"터", 95, 167}, {"리", 173, 178}},
         {{0, 24, 20, 62},
          {32, 51, 14, 77},
          {64, 114, 14, 78},
          {130, 167, 20, 62},
          {173, 178, 14, 78}},
         {}},
    };
    for (const auto& c : cases) {
        const auto wide = wideSyllables(reading(c.korean), c.stretches);
        // Stops the test on a wrong count, since the loop below indexes the expected list by the
        // result's size.
        ASSERT_EQ(wide.size(), c.wide.size()) << c.what;
        for (std::size_t k = 0; k < wide.size(); ++k) {
            EXPECT_EQ(wide[k].glyph, c.wide[k].glyph) << c.what;
            EXPECT_EQ(wide[k].left, c.wide[k].left) << c.what;
            EXPECT_EQ(wide[k].cut, c.wide[k].cut) << c.what;
            // The right edge follows the ink, not the box: in the first case the box ends at 66
            // but the last stretch under it ends at 64.
            EXPECT_EQ(wide[k].right, c.wide[k].right) << c.what;
        }
    }
}

// The text decides here, not the number beside it: a lone syllable at 34 with nothing on the other
// side passes, while two symbols at 80 and 74 fail. An empty side counts as a syllable the model
// could not write, but only if the other side is exactly one syllable, which "4에" is not.
TEST(SyllableShapes, AWideSyllablesCutHoldsTwoSyllablesWhereOneSideReadsAsOne) {
    const struct {
        AloneReading left, right;
        bool two;
    } cases[] = {
        {{"삿", 0}, {"어", 92}, true},   // 샀 read as the nearest syllable the model has
        {{"바", 93}, {"", 0}, true},     // 꿨, which the model cannot write, read as nothing
        {{"", 0}, {"어", 34}, true},     // 샀 read as nothing, 어 read unsurely
        {{"", 0}, {"4에", 66}, false},   // "CPU에": scraps on both sides
        {{"@", 80}, {"『", 74}, false},  // symbols
        {{"ㅅㄴ", 68}, {"ㄱ", 74}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutReadsAsSyllables(c.left, c.right), c.two)
            << c.left.text << " | " << c.right.text;
}

// The wide syllable and its empty neighbour split the ink at the gap's midpoint. With gap 30–34
// the cut is 32, so 삿 shrinks from 0–66 to 0–32 and 어 moves from 70–70 to 32–64, ending where the
// ink ends. When the empty box comes first, it takes 0–32 and the wide syllable keeps its own
// right edge, 66.
TEST(SyllableShapes, ASyllableOverTheInkOfTwoSharesItWithANeighbourWhoseBoxHoldsNone) {
    const auto ink = [](std::vector<std::pair<int, int>> columns) {
        Stretches s;
        for (const auto& [first, second] : columns)
            s.push_back({first, second, 5, 35});
        return s;
    };
    const Stretches three = ink({{0, 30}, {34, 64}, {68, 98}});
    // The expected pairs are left and right edges after the call; cases where nothing may be
    // shared repeat the edges they started with.
    const struct {
        const char* what;
        std::vector<C> korean;
        Stretches stretches;
        std::vector<std::pair<int, int>> boxes;
    } cases[] = {
        {"샀어요 read 삿어요, 어's box pushed past 삿's",
         {{"삿", 0, 66, 3}, {"어", 70, 70}, {"요", 70, 100}},
         three,
         {{0, 32}, {32, 64}, {70, 100}}},
        {"the empty box before",
         {{"샀", 0, 0}, {"어", 0, 66, 3}, {"요", 66, 100}},
         three,
         {{0, 32}, {32, 66}, {66, 100}}},
        {"a syllable's width of ink: nothing to share",
         {{"삿", 0, 32}, {"어", 70, 70}, {"요", 70, 100}},
         three,
         {{0, 32}, {70, 70}, {70, 100}}},
        {"empty boxes on both sides: which one was pushed is not known",
         {{"샀", 0, 0}, {"어", 0, 66, 3}, {"요", 66, 66}},
         ink({{0, 30}, {34, 64}}),
         {{0, 0}, {0, 66}, {66, 66}}},
        {"no gap leaves a syllable's width on each side",
         {{"삿", 0, 66, 3}, {"어", 70, 70}, {"요", 70, 100}},
         ink({{0, 8}, {12, 64}, {68, 98}}),
         {{0, 66}, {70, 70}, {70, 100}}},
    };
    for (const auto& c : cases) {
        // Built anew for each case and not const, because the call below changes the boxes in
        // place.
        Reading r = reading(c.korean);
        reboxPushedSyllables(r, c.stretches);
        ASSERT_EQ(r.glyphs.size(), c.boxes.size()) << c.what;
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            EXPECT_EQ(r.glyphs[k].box.left, c.boxes[k].first) << c.what << " #" << k;
            EXPECT_EQ(r.glyphs[k].box.right, c.boxes[k].second) << c.what << " #" << k;
        }
    }
}

TEST(SyllableShapes, TheCommonSyllablesAreTheNationalSetsInTheOrderOfTheirSounds) {
    const auto common = commonSyllables();
    // 2350 is the number of Hangul syllables in KS X 1001, far fewer than the 11,172 in Unicode's
    // block. The check also keeps front() and back() from running on an empty list.
    ASSERT_EQ(common.size(), 2350u);
    EXPECT_EQ(common.front(), "가");
    // Unicode's block ends at 힣, so ending at 힝 tells the national set from the full one.
    EXPECT_EQ(common.back(), "힝");
    for (const char* s : {"샀", "꿨", "덥", "춥"})
        EXPECT_NE(std::find(common.begin(), common.end(), s), common.end()) << s;
    // 똠 is a valid syllable outside the set, so a list padded with other syllables to the right
    // length could still be caught here.
    EXPECT_EQ(std::find(common.begin(), common.end(), "똠"), common.end());
}

}  // namespace
}  // namespace lv::sim::recognition
