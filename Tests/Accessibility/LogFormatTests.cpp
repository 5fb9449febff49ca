#include "Accessibility/LogFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lv::test {
namespace {

// A pointer position is whatever the event said: far beyond the integers it still prints.
TEST(LogFormat, TruncatedPrintsAnyDoubleWithoutAnUndefinedConversion) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.9, "12"},    {-12.9, "-12"},    {-0.5, "0"},       {9e18, "9000000000000000000"},
        {1e19, "1e+19"}, {-1e19, "-1e+19"}, {1e300, "1e+300"}, {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logfmt::truncated(c.value), c.text) << c.value;
    EXPECT_EQ(logfmt::point({1e19, -3.7}), "(1e+19, -3)");
    EXPECT_EQ(logfmt::truncated(std::nan("")), logfmt::number(std::nan("")));
}

}  // namespace
}  // namespace lv::test
