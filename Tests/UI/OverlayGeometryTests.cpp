/*
 * Checks two steps that prepare overlay rectangles. Cleaning drops slivers and unions rectangles
 * that lie on one line or largely overlap; stabilising compares the new list with the one already
 * shown and returns one of them whole. Each step has a case struct, a parameterised fixture and a
 * table of cases, and one test body runs once per table row. Most rows sit close to either side of
 * a threshold, so a changed limit or a strict comparison turned inclusive fails a row by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Support/SimTest.hpp"
#include "UI/Overlay/OverlayGeometry.hpp"

namespace lv::test {
namespace {

// Any ordered comparison with this value is false and it is unequal even to itself, so the outcome
// for such input depends on which way round a limit is tested.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Seventeen significant digits are enough to tell any two different doubles apart, so equal text
// means equal coordinates, not merely coordinates that round alike.
std::string listed(const std::vector<Rect>& rects) {
    std::ostringstream out;
    out << std::setprecision(17);
    for (const Rect& r : rects)
        out << "{" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
            << r.size.height << "} ";
    return out.str();
}

// The name becomes the suffix of the generated test's name, so it has to be unique within the
// table and made of letters, digits or underscores. The order of the expected rectangles counts,
// since the lists are compared element by element.
struct CleanCase {
    std::string name;
    std::vector<Rect> input;
    std::vector<Rect> expected;
};

// SimTest already derives from the gtest base class, so only the parameter interface is added;
// each row runs in a new fixture with its own session.
class OverlayGeometryCleaned : public SimTest, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(OverlayGeometryCleaned, MergesAndDropsAsExpected) {
    const auto& c = GetParam();
    const auto result = OverlayGeometry::cleaned(c.input);
    EXPECT_EQ(result, c.expected) << "got " << listed(result);
    // Cleaning may drop or join rectangles but must not split one.
    EXPECT_LE(result.size(), c.input.size());
}

// Covers x 10 to 60 and y 100 to 116. With kWordB, at x 60 to 100 and y 101 to 118, the union is
// {10, 100, 90, 18}.
const Rect kWordA{10, 100, 50, 16};
const Rect kWordB{60, 101, 40, 17};  // shares the edge x = 60 with kWordA

// Overlap is measured against the smaller rectangle: the 20 by 10 box is wholly inside the 200 by
// 40 one and merges, though it fills only 2.5 % of it. Two rectangles on one line need tops and
// heights at most 6 apart and must at least touch across; a gap of 1 keeps them separate.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayGeometryCleaned,
    ::testing::Values(
        CleanCase{"Empty", {}, {}},
        CleanCase{
            "CaretSliversAllDropped", {{10, 10, 1, 20}, {50, 10, 40, 2}, {90, 10, 40, 1.5}}, {}},
        CleanCase{"TwoPointSideIsDroppedJustAboveSurvives",
                  {{0, 0, 2.0, 10}, {100, 0, 2.01, 10}},
                  {{100, 0, 2.01, 10}}},
        CleanCase{"NotANumberSideIsDropped",
                  {{0, 0, kNaN, 10}, {0, 40, 10, kNaN}, {0, 80, 10, 10}},
                  {{0, 80, 10, 10}}},
        CleanCase{"WordsSharingAnEdgeMergeAsOneLine", {kWordA, kWordB}, {{10, 100, 90, 18}}},
        CleanCase{"WordsOnePointApartStaySeparate",
                  {kWordA, {61, 101, 40, 17}},
                  {kWordA, {61, 101, 40, 17}}},
        CleanCase{"ConsecutiveLinesTouchingStaySeparate",
                  {{10, 100, 200, 16}, {10, 116, 200, 16}},
                  {{10, 100, 200, 16}, {10, 116, 200, 16}}},
        CleanCase{"SmallOverlapWithDifferentHeightsStays",
                  {{0, 100, 100, 16}, {50, 104, 100, 30}},
                  {{0, 100, 100, 16}, {50, 104, 100, 30}}},
        // Overlap share is strict above 70 %, whatever the lines (tops here differ by ~30).
        CleanCase{
            "OverlapOf71PercentMerges", {{0, 0, 100, 100}, {0, 29, 100, 100}}, {{0, 0, 100, 129}}},
        CleanCase{"OverlapOf69PercentStays",
                  {{0, 0, 100, 100}, {0, 31, 100, 100}},
                  {{0, 0, 100, 100}, {0, 31, 100, 100}}},
        CleanCase{"TopsAndHeightsSixApartStillOneLine",
                  {{0, 100, 50, 16}, {50, 106, 40, 22}},
                  {{0, 100, 90, 28}}},
        CleanCase{"TopsMoreThanSixApartAreTwoLines",
                  {{0, 100, 50, 16}, {50, 106.5, 40, 16}},
                  {{0, 100, 50, 16}, {50, 106.5, 40, 16}}},
        CleanCase{"HeightsMoreThanSixApartAreTwoLines",
                  {{0, 100, 50, 16}, {50, 100, 40, 22.5}},
                  {{0, 100, 50, 16}, {50, 100, 40, 22.5}}},
        CleanCase{"BoxMostlyInsideLargerOneMerges",
                  {{100, 100, 200, 40}, {150, 110, 20, 10}},
                  {{100, 100, 200, 40}}},
        CleanCase{"SmallerFirstGrowsToTheLargerOne",
                  {{150, 110, 20, 10}, {100, 100, 200, 40}},
                  {{100, 100, 200, 40}}},
        // C meets only the union of A and B, so it merges only because A has grown.
        CleanCase{"ChainMergesThroughTheGrownRectangle",
                  {{0, 0, 50, 20}, {50, 0, 50, 20}, {100, 2, 30, 20}},
                  {{0, 0, 130, 22}}},
        // C merges into the earlier A; B is never compared again although grown A covers it.
        CleanCase{"EarliestKeptRectangleWinsAndKeptOnesAreNotRecompared",
                  {{0, 0, 50, 20}, {60, 0, 50, 20}, {40, 0, 30, 20}},
                  {{0, 0, 70, 20}, {60, 0, 50, 20}}},
        CleanCase{"OrderFollowsFirstAppearance",
                  {{0, 40, 100, 20}, {0, 0, 100, 20}, {90, 40, 50, 20}, {0, 80, 60, 20}},
                  {{0, 40, 140, 20}, {0, 0, 100, 20}, {0, 80, 60, 20}}},
        // Negative sizes are measured by their real extent; a kept rectangle keeps its values.
        CleanCase{"NegativeSizeKeptAsGiven", {{110, 116, -100, -16}}, {{110, 116, -100, -16}}},
        CleanCase{
            "NegativeSizeMergesByItsExtent", {{60, 116, -50, -16}, kWordB}, {{10, 100, 90, 18}}}),
    [](const auto& info) { return info.param.name; });

// The last flag picks which of the two lists must come back unchanged; a mixture of both is not
// accepted.
struct StableCase {
    std::string name;
    std::vector<Rect> rects;
    std::vector<Rect> previous;
    bool sameSelection;
    bool keepsPrevious;
};

class OverlayGeometryStabilized : public SimTest,
                                  public ::testing::WithParamInterface<StableCase> {};

TEST_P(OverlayGeometryStabilized, KeepsPreviousOnlyWithinTolerance) {
    const auto& c = GetParam();
    const auto result = OverlayGeometry::stabilized(c.rects, c.previous, c.sameSelection);
    // Compared as text so that a list holding NaN still equals itself.
    EXPECT_EQ(listed(result), listed(c.keepsPrevious ? c.previous : c.rects));
}

// Base list for the table below; its helper changes one rectangle at a time, so the other pair
// matches exactly.
const std::vector<Rect> kShown{{10, 100, 200, 20}, {10, 120, 80, 20}};

// Works on a copy and does not check the index, which must be 0 or 1. For example, shifted(1, 0,
// -0.76, 0, 0) turns the second rectangle into {10, 119.24, 80, 20}.
std::vector<Rect> shifted(std::size_t index, double dx, double dy, double dw, double dh) {
    auto rects = kShown;
    rects[index] = Rect(rects[index].origin.x + dx, rects[index].origin.y + dy,
                        rects[index].size.width + dw, rects[index].size.height + dh);
    return rects;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayGeometryStabilized,
    ::testing::Values(
        StableCase{"OtherSelectionTakesNew", shifted(0, 0.5, 0, 0, 0), kShown, false, false},
        StableCase{"NothingShownTakesNew", kShown, {}, true, false},
        StableCase{"DifferentCountTakesNew", {kShown[0]}, kShown, true, false},
        StableCase{"EveryValueOffByExactlyTheToleranceKeepsPrevious",
                   {{10.75, 99.25, 200.75, 19.25}, {9.25, 120.75, 79.25, 20.75}},
                   kShown,
                   true,
                   true},
        StableCase{"SlightlyMovedKeepsPrevious", shifted(1, 0.25, -0.5, 0.5, 0), kShown, true,
                   true},
        StableCase{"FirstPairMinXBeyondTolerance", shifted(0, 0.76, 0, 0, 0), kShown, true, false},
        StableCase{"SecondPairMinYBeyondTolerance", shifted(1, 0, -0.76, 0, 0), kShown, true,
                   false},
        StableCase{"SecondPairWidthBeyondTolerance", shifted(1, 0, 0, 0.76, 0), kShown, true,
                   false},
        StableCase{"SecondPairHeightBeyondTolerance", shifted(1, 0, 0, 0, -0.76), kShown, true,
                   false},
        StableCase{"NotANumberTakesNew", shifted(1, kNaN, 0, 0, 0), kShown, true, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lv::test
