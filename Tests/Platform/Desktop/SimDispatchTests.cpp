#include <gtest/gtest.h>

#include <vector>

#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

class SimDispatchTest : public SimTest {};

TEST_F(SimDispatchTest, VirtualTimeRunsBlocksOnlyWhenStepped) {
    auto& d = sim().dispatch();
    std::vector<int> order;
    auto q = d.makeSerialQueue("worker", platform::QualityOfService::userInteractive);
    q->async([&] { order.push_back(1); });
    d.mainQueue().asyncAfter(0.5, [&] { order.push_back(3); });
    d.mainQueue().async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    d.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    d.advance(0.49);
    EXPECT_EQ(order.size(), 2u);
    d.advance(0.01);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    EXPECT_DOUBLE_EQ(d.uptime(), 0.5);
}

TEST_F(SimDispatchTest, RepeatingTimerFiresUntilInvalidated) {
    auto& d = sim().dispatch();
    int ticks = 0;
    auto timer = d.scheduledTimer(0.08, true, [&] { ++ticks; });
    d.advance(0.4);
    EXPECT_EQ(ticks, 5);
    timer->invalidate();
    d.advance(1);
    EXPECT_EQ(ticks, 5);
}

}  // namespace
}  // namespace lv::test
