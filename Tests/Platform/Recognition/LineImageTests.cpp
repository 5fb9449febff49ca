#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Support/MadeUpReadings.hpp"

// A line band grown to its ink.

namespace lv::sim::recognition {
namespace {

TEST(LineImage, ABandBoxedAroundPartOfALineGrowsToTheRowsOfItsInk) {
    // A line's strokes in rows 10 to 30, every fifth column, and another line's from row 32.
    PixPtr page(pixCreate(30, 60, 8));
    pixSetAll(page.get());
    for (int y = 0; y < 60; ++y)
        for (int x = 5; x < 25; x += 5)
            if ((y >= 10 && y < 30) || y >= 32) pixSetPixel(page.get(), x, y, 0);
    const struct {
        Box row, grown;
    } cases[] = {
        {{0, 10, 30, 20}, {0, 10, 30, 30}},  // its top half: the rest of its strokes joined
        {{0, 20, 30, 30}, {0, 10, 30, 30}},  // its bottom half
        {{0, 11, 30, 29}, {0, 11, 30, 29}},  // the whole line, strokes reaching a row out
        {{0, 4, 30, 24}, {0, 4, 30, 30}},    // not past the ground between two lines
    };
    // The same on a dark ground, light strokes.
    PixPtr dark(pixInvert(nullptr, page.get()));
    for (Pix* pix : {page.get(), dark.get()})
        for (const auto& c : cases) {
            const Box grown = grownToItsInk(pix, c.row);
            EXPECT_EQ(grown.top, c.grown.top) << c.row.top << "-" << c.row.bottom;
            EXPECT_EQ(grown.bottom, c.grown.bottom) << c.row.top << "-" << c.row.bottom;
        }
}

}  // namespace
}  // namespace lv::sim::recognition
