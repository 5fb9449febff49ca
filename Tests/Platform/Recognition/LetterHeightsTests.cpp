/*
 * Draws strokes and rings as black rectangles on a white picture and checks the shape measured
 * from their pixels, then checks which letter a reading becomes from measurements written out by
 * hand. The two halves meet only in the types they share: the deciding tests use no picture, so a
 * failure there is not a fault of measuring. Rows count downwards, so a smaller top means a taller
 * letter. An empty optional means either that the ink is no lone upright stroke or that the
 * reading stays as it is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "Platform/Sim/Recognition/LetterHeights.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"

// Upright strokes and rings the English model reads one for another, told by their ink and the
// heights of the line's letters. The strokes are drawn by hand on a grey line, 60 rows high.

namespace lv::sim::recognition {
namespace {

// Rows and columns of ink, each [from, to).
struct Block {
    // Columns come first here, then rows, unlike Box, which goes left, top, right, bottom: {30,
    // 34, 10, 40} is 4 columns wide and 30 rows high.
    int left, right, top, bottom;
};

// Keeps the picture alive beside the bounds of its ink, since the functions tested borrow the raw
// pointer.
struct Drawing {
    PixPtr pix;
    Stretch ink;
};

// The bounds returned span all the blocks, gaps included: an i of rows 10-14 and 18-40 gives rows
// 10-40, so its dot can be found only in the pixels.
Drawing drawn(const std::vector<Block>& blocks) {
    PixPtr pix(pixCreate(80, 60, 8));
    // A new 8-bit picture is all zeros, which is black; without this the strokes would not stand
    // out from the ground.
    pixSetAll(pix.get());
    // Starts inside out, each edge at the far side, so the first block sets all four.
    Stretch ink{80, 0, 60, 0};
    for (const Block& b : blocks) {
        // boxCreate takes a width and a height, hence the subtractions.
        BOX* box = boxCreate(b.left, b.top, b.right - b.left, b.bottom - b.top);
        pixClearInRect(pix.get(), box);
        boxDestroy(&box);
        ink.first = std::min(ink.first, b.left);
        ink.second = std::max(ink.second, b.right);
        ink.top = std::min(ink.top, b.top);
        ink.bottom = std::max(ink.bottom, b.bottom);
    }
    return {std::move(pix), ink};
}

// Every block drawn for the upright strokes lies within these rows.
const Box kBand{0, 4, 80, 56};

// A stem four columns wide from row 10 to the baseline at row 40, and what stands on it.
const Block kStem{30, 34, 10, 40};

// How far a flag reaches is given in stem widths: from column 22 to the stem at 30 is 8 columns
// over a stem of 4, so 2; from 27 it is 3 over 4, so 0.75. Top and bottom are the stem's own,
// without its dot.
TEST(LetterHeights, AnUprightStrokeShowsItsDotItsFlagAndItsFoot) {
    const struct {
        const char* what;
        std::vector<Block> blocks;
        std::optional<UprightInk> ink;  // top, bottom, dot above, dot below, flag, -, foot
    } cases[] = {
        {"a bare bar", {kStem}, UprightInk{10, 40, false, false, false, 0, false}},
        {"an i: a dot apart above a short stem",
         {{30, 34, 10, 14}, {30, 34, 18, 40}},
         UprightInk{18, 40, true, false, false, 0, false}},
        {"a !: a dot apart below",
         {{30, 34, 10, 32}, {30, 34, 36, 40}},
         UprightInk{10, 32, false, true, false, 0, false}},
        {"a sans 1: a flag to the left of its head",
         {kStem, {22, 30, 10, 15}},
         UprightInk{10, 40, false, false, true, 2, false}},
        {"a serif l: a short flag, and a foot",
         {kStem, {27, 30, 10, 12}, {25, 39, 38, 40}},
         UprightInk{10, 40, false, false, true, 0.75f, true}},
        {"a serif I: serifs on both sides",
         {kStem, {26, 38, 10, 12}, {26, 38, 38, 40}},
         UprightInk{10, 40, false, false, false, 0, true}},
        {"a stem as wide as a bowl is another letter's", {{20, 38, 10, 40}}, std::nullopt},
        {"three pieces are no bar",
         {{30, 34, 10, 14}, {30, 34, 18, 24}, {30, 34, 28, 40}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing d = drawn(c.blocks);
        const auto ink = uprightInk(d.pix.get(), kBand, d.ink);
        // Must stop the test on a mismatch, as the lines below read both optionals.
        ASSERT_EQ(ink.has_value(), c.ink.has_value());
        if (!ink) continue;
        EXPECT_EQ(ink->top, c.ink->top);
        EXPECT_EQ(ink->bottom, c.ink->bottom);
        EXPECT_EQ(ink->dotAbove, c.ink->dotAbove);
        EXPECT_EQ(ink->dotBelow, c.ink->dotBelow);
        EXPECT_EQ(ink->flag, c.ink->flag);
        // The reach is compared only where a flag is expected.
        if (c.ink->flag) {
            EXPECT_FLOAT_EQ(ink->flagOut, c.ink->flagOut);
        }
        EXPECT_EQ(ink->foot, c.ink->foot);
    }
}

TEST(LetterHeights, AnUprightStrokeIsTheLetterItsHeightAndShapeSay) {
    // Small letters reach row 20, capitals row 12, ascenders row 9; the baseline is row 40.
    const LetterHeights apart{20, 12, 9, 9, 40};
    // Liberation Sans draws its capitals and ascenders level.
    const LetterHeights level{20, 10, 10, 10, 40};
    // Each top matches one of the heights in apart: ascenders 9, capitals 12, small letters 20. In
    // level, the bar stands one row above the tall letters' 10 and still counts as level with
    // them.
    const UprightInk bar{9, 40}, capital{12, 40}, small{20, 40};
    UprightInk flagged = capital;
    flagged.flag = true;
    flagged.flagOut = 2;
    UprightInk sansOne = bar;  // level with everything tall
    sansOne.flag = true;
    sansOne.flagOut = 2;
    // Differs from sansOne by its foot alone, which is enough to turn the answer from a 1 to none.
    UprightInk serifL = sansOne;
    serifL.foot = true;
    UprightInk dotted = small;
    dotted.dotAbove = true;
    UprightInk below = bar;
    // Six rows under the baseline at 40.
    below.bottom = 46;
    const struct {
        const char* what;
        char read;
        UprightInk ink;
        LetterHeights heights;
        std::optional<char> told;
    } cases[] = {
        {"a 1 as high as the ascenders is an l", '1', bar, apart, 'l'},
        {"an I as high as the ascenders is an l", 'I', bar, apart, 'l'},
        {"an l as high as the capitals is an I", 'l', capital, apart, 'I'},
        {"... or a 1 where its head has a flag", 'l', flagged, apart, '1'},
        {"an i with no dot, as high as the capitals, flagged, is a 1", 'i', flagged, apart, '1'},
        {"an l with a dot apart above is an i", 'l', dotted, apart, 'i'},
        {"a ! with a dot above is an i", '!', dotted, apart, 'i'},
        {"a stroke as high as the small letters stays", 'l', small, apart, std::nullopt},
        {"what is read as the ink says stays", 'l', bar, apart, std::nullopt},
        {"a bar reaching below the baseline stays", '|', below, apart, std::nullopt},
        {"where the tall letters stand level, l and I cannot be told", 'I', bar, level,
         std::nullopt},
        {"... but a sans 1's flag can", 'l', sansOne, level, '1'},
        {"... and a flag on a foot is a serif l's", 'l', serifL, level, std::nullopt},
        {"no heights measured, nothing told", 'I', bar, LetterHeights{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uprightByHeight(c.read, c.ink, c.heights, {}), c.told) << c.what;
}

// At capital height a ring is 28 rows high: 18 columns are about 0.64 of that, a zero, and 27
// about 0.96, an O. At small height the width does not matter. The degree sign's top is at the
// capitals' row, but its bottom, 22, is far above the baseline.
TEST(LetterHeights, ARingIsTheLetterItsHeightAndWidthSay) {
    const LetterHeights heights{20, 12, 9, 9, 40};
    const struct {
        const char* what;
        char read;
        Stretch ink;
        std::optional<char> told;
    } cases[] = {
        {"an o as high as the capitals and narrow is a zero", 'o', {0, 18, 12, 40}, '0'},
        {"... and as wide as it is high an O", 'o', {0, 27, 12, 40}, 'O'},
        {"an O as high as the small letters is an o", 'O', {0, 22, 20, 40}, 'o'},
        {"so is a 0", '0', {0, 18, 20, 40}, 'o'},
        {"an o as high as the small letters stays", 'o', {0, 22, 20, 40}, std::nullopt},
        {"an O as high as the capitals stays: its width is the merge's to weigh",
         'O',
         {0, 18, 12, 40},
         std::nullopt},
        {"a ring off the baseline (a degree sign) stays", 'o', {0, 10, 12, 22}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundByHeight(c.read, c.ink, heights, {}), c.told) << c.what;
}

TEST(LetterHeights, ARingHasInkAtItsTopAndItsFootAndGroundBetween) {
    // An O; an h, whose middle holds its arch but not its top; a bar.
    const Drawing ring =
        drawn({{20, 24, 10, 40}, {36, 40, 10, 40}, {20, 40, 10, 13}, {20, 40, 37, 40}});
    // Between its two stems the only ink is the arch in rows 18-21, 14 rows below the top, and
    // there is none at the foot.
    const Drawing h = drawn({{20, 24, 4, 40}, {36, 40, 18, 40}, {20, 40, 18, 21}});
    // Has ink at its top and foot too, but no ground between them.
    const Drawing bar = drawn({kStem});
    EXPECT_TRUE(isRing(ring.pix.get(), ring.ink));
    EXPECT_FALSE(isRing(h.pix.get(), h.ink));
    EXPECT_FALSE(isRing(bar.pix.get(), bar.ink));
}

}  // namespace
}  // namespace lv::sim::recognition
