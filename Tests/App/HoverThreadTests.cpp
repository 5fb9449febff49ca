#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

    // The delegate goes while a lookup runs: the job finishes on its own and nothing is left.
    desktop.modifierFlags = platform::EventFlags::command;
    delegate->tick(sentences[1].first);
    std::weak_ptr<AppDelegate> weak = delegate;
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    desktop.dispatch().runMainQueueUntil([] { return false; }, 0.3);  // what comes back
}

}  // namespace
}  // namespace lv::test
