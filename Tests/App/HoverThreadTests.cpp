#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Sim/Desktop/DesktopFile.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv::test {
namespace {

// The hover loop with its worker queue on a real thread: the test's thread is the main thread
// and drains the main queue itself.
class HoverThreadTest : public ::testing::Test {
protected:
    HoverThreadTest() : desktop(options()) {
        page = sim::buildDefaultDesktop(desktop, LV_SOURCE_DIR);
        pid = *desktop.frontmostPid;
        desktop.install();
        PreferencesManager::shared().registerDefaults();
        PreferencesManager::shared().reload();
        FeedbackManager::resetSharedForTesting();
    }
    static sim::SimDesktop::Options options() {
        sim::SimDesktop::Options o;
        o.mode = sim::SimDispatch::Mode::realTime;
        return o;
    }
    bool drainUntil(const std::function<bool()>& done) {
        return desktop.dispatch().runMainQueueUntil(done, 10.0);
    }
    Point at(std::u16string_view text) { return page->centerOfText(text).value_or(Point{}); }
    // Waits, without running the main queue, until another thread makes `done` true; false
    // when it never does.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 10'000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    sim::SimDesktop desktop;
    pid_t pid = 0;
    std::shared_ptr<sim::SimWebArea> page;
};

TEST_F(HoverThreadTest, LookupsOnTheWorkerThreadNeverShowStaleResults) {
    auto delegate = std::make_shared<AppDelegate>();
    const std::vector<std::pair<Point, std::string>> sentences = {
        {at(u"I like dogs"), "I like dogs."},
        {at(u"Cats are cute too"), "Cats are cute too."},
        {at(u"This is the next sentence"), "This is the next sentence."},
    };
    desktop.modifierFlags = platform::EventFlags::command;
    delegate->startActiveTimer();
    for (int i = 0; i < 30; ++i) {
        const Point point = sentences[std::size_t(i) % sentences.size()].first;
        const std::string key =
            std::to_string(pid) + ":" + sentences[std::size_t(i) % sentences.size()].second;
        desktop.mouseLocation = point;
        delegate->tick(point);
        if (i % 4 == 3) delegate->invalidate();  // what is in flight goes stale
        ASSERT_TRUE(drainUntil([&] { return !delegate->busy; }));
        if (i % 4 != 3) {
            ASSERT_TRUE(drainUntil([&] { return delegate->overlay->selectionKey() == key; })) << i;
        }
    }

    // Released while the lookup runs: its result never shows.
    delegate->stopActiveTimer();
    delegate->invalidate();
    delegate->tick(sentences[0].first);
    desktop.modifierFlags = 0;
    ASSERT_TRUE(drainUntil([&] { return !delegate->busy; }));
    EXPECT_TRUE(delegate->overlay->visibleRects().empty());

    delegate.reset();
}

// Nothing on the worker holds the delegate: it goes at once while its lookup is queued behind
// other work, while the lookup runs, and while the answer waits on the main queue.
TEST_F(HoverThreadTest, TheDelegateGoesWhateverStageItsLookupIsAt) {
    enum class Stage { queued, running, answered };
    for (const Stage stage : {Stage::queued, Stage::running, Stage::answered}) {
        SCOPED_TRACE(int(stage));
        auto delegate = std::make_shared<AppDelegate>();
        const auto worker = delegate->worker;
        std::promise<void> gate;
        std::atomic<bool> passed{false};
        if (stage == Stage::queued) worker->async([&gate] { gate.get_future().wait(); });
        desktop.axLatency = stage == Stage::running ? 0.02 : 0;
        desktop.modifierFlags = platform::EventFlags::command;
        const auto callsBefore = desktop.callTotal();
        delegate->tick(at(u"Cats are cute too"));
        if (stage == Stage::running) {
            ASSERT_TRUE(waitFor([&] { return desktop.callTotal() > callsBefore; }));
        } else if (stage == Stage::answered) {
            worker->async([&passed] { passed = true; });
            ASSERT_TRUE(waitFor([&] { return passed.load(); }));  // the answer is queued
        }
        std::weak_ptr<AppDelegate> weak = delegate;
        delegate.reset();
        ASSERT_TRUE(weak.expired());
        if (stage == Stage::queued) gate.set_value();
        // The work in flight finishes on its own, and its answer finds nobody.
        worker->async([&passed] { passed = true; });
        ASSERT_TRUE(waitFor([&] { return passed.load(); }));
        desktop.dispatch().runMainQueueUntil([] { return false; }, 0.05);
        desktop.axLatency = 0;
        passed = false;
    }
}

}  // namespace
}  // namespace lv::test
