#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Sim/Desktop/SimDispatch.hpp"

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

// Interleaved, a block that spends time pauses there: the main queue, the other queues and the
// one stepping the clock go on meanwhile, in the order of the clock, and what the block posts
// arrives when its own time has come.
TEST(SimDispatchInterleaved, QueuesRunSideBySideOnTheClock) {
    sim::SimDispatch d(sim::SimDispatch::Mode::virtualTime);
    d.interleaveQueues();
    std::vector<std::string> seen;
    auto say = [&](const std::string& what) {
        seen.push_back(what + "@" + std::to_string(int(d.uptime() * 1000 + 0.5)));
    };
    auto worker = d.makeSerialQueue("worker", platform::QualityOfService::userInteractive);
    auto other = d.makeSerialQueue("other", platform::QualityOfService::utility);
    worker->async([&] {
        say("lookup starts");
        for (int call = 0; call < 10; ++call)
            d.sleep(0.001);  // ten round trips of 1 ms
        say("lookup ends");
        d.mainQueue().async([&] { say("result"); });
    });
    other->async([&] {
        d.sleep(0.004);
        say("other");
    });
    d.runUntilIdle();  // both start; neither is done
    EXPECT_EQ(seen, (std::vector<std::string>{"lookup starts@0"}));
    d.advance(0.005);
    d.mainQueue().async([&] { say("release"); });
    d.runUntilIdle();
    d.advance(0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"lookup starts@0", "other@4", "release@5",
                                              "lookup ends@10", "result@10"}));
    EXPECT_DOUBLE_EQ(d.uptime(), 0.105);
}

// The main thread's own time lets the other queues run; a halt stops everything but lets a block
// that has begun end.
TEST(SimDispatchInterleaved, MainTimeLetsOthersRunAndAHaltEndsWhatHasBegun) {
    sim::SimDispatch d(sim::SimDispatch::Mode::virtualTime);
    d.interleaveQueues();
    std::vector<std::string> seen;
    auto worker = d.makeSerialQueue("worker", platform::QualityOfService::userInteractive);
    worker->async([&] {
        d.sleep(0.002);
        seen.push_back("worker");
        d.sleep(0.010);
        seen.push_back("worker again");
    });
    d.runUntilIdle();
    d.mainQueue().async([&] {
        d.sleep(0.005);  // a synchronous call on the main thread
        seen.push_back("main");
    });
    d.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"worker", "main"}));
    d.halt();
    worker->async([&] { seen.push_back("never"); });
    d.advance(1);
    EXPECT_DOUBLE_EQ(d.uptime(), 0.005);
    d.finishBlocksInFlight();
    EXPECT_EQ(seen, (std::vector<std::string>{"worker", "main", "worker again"}));
}

}  // namespace
}  // namespace lv::test
