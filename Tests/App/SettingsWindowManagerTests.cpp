#include <gtest/gtest.h>

#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Support/SimTest.hpp"
#include "UI/Views/SettingsView.hpp"

namespace lv {
namespace {

class SettingsWindowManagerTest : public test::SimTest {
protected:
    SettingsWindowManagerTest() { SettingsWindowManager::resetSharedForTesting(); }
    ~SettingsWindowManagerTest() override { SettingsWindowManager::resetSharedForTesting(); }
    SettingsWindowManager& manager() { return SettingsWindowManager::shared(); }
    sim::SimHosting& host() { return *sim::simHosting(manager().window()->contentView().get()); }
};

TEST_F(SettingsWindowManagerTest, OpensReusesAndCloses) {
    platform::defaults().set(DefaultsKey::showInDock, false);
    sim().activationPolicy = platform::ActivationPolicy::accessory;
    int closes = 0;
    manager().show(SettingsTab::general, [&] { ++closes; });
    auto window = manager().window();
    ASSERT_TRUE(window);
    EXPECT_EQ(sim().activationPolicy, platform::ActivationPolicy::regular);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->title(), "Lumivane Settings");
    EXPECT_EQ(sim().frontmostPid, sim().ownPid);
    // A titled window: its frame holds the title bar above the 700 x 500 content.
    const Rect created = window->frame();
    EXPECT_EQ(created.width(), 700);
    EXPECT_GT(created.height(), 500);
    EXPECT_TRUE(host().frameOfText("Basic Settings"));

    // Reused at another page: the content keeps its 700 x 500, so the frame stays.
    platform::defaults().set(DefaultsKey::appLanguage, "de");
    manager().show(SettingsTab::accessibility, [&] { closes += 100; });
    EXPECT_EQ(manager().window(), window);
    EXPECT_EQ(window->title(), "Lumivane Einstellungen");
    EXPECT_EQ(window->frame(), created);
    EXPECT_TRUE(host().frameOfText("Bedienungshilfen-Berechtigung erteilt."));
    manager().show(SettingsTab::about);
    EXPECT_EQ(window->frame(), created);
    window->close();
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(closes, 1);  // the closure of the call that created the window
    EXPECT_FALSE(manager().window());
    EXPECT_EQ(sim().storedDefault(DefaultsKey::hasSeenWelcome), platform::PropertyValue(true));
    EXPECT_EQ(sim().activationPolicy, platform::ActivationPolicy::accessory);

    // Opened again: a new window.
    manager().show(SettingsTab::general);
    EXPECT_NE(manager().window(), window);
}

// The page sees the whole 700 x 500 after every show: the pane reaches the content's bottom.
// A window whose size changed meanwhile gets its content size back around its centre.
TEST_F(SettingsWindowManagerTest, ReusedWindowShowsTheWholePage) {
    const auto visibleArea = [&] {
        host().update();
        const auto scroll = host().findAll(platform::ui::Node::Kind::scroll).at(0);
        return std::make_pair(host().size(), scroll.frame.maxY());
    };
    manager().show(SettingsTab::general);
    auto window = manager().window();
    const Rect created = window->frame();
    EXPECT_EQ(visibleArea(), std::make_pair(Size{700, 500}, 500.0));
    for (SettingsTab tab : {SettingsTab::shortcuts, SettingsTab::about, SettingsTab::general}) {
        manager().show(tab);
        EXPECT_EQ(window->frame(), created);
        EXPECT_EQ(window->contentView()->bounds().size, (Size{700, 500}));
        EXPECT_EQ(visibleArea(), std::make_pair(Size{700, 500}, 500.0));
    }
    window->setFrame(Rect(created.minX(), created.minY(), 600, 400), false);
    manager().show(SettingsTab::excluded);
    EXPECT_EQ(window->contentView()->bounds().size, (Size{700, 500}));
    EXPECT_EQ(window->frame().size, created.size);
    EXPECT_DOUBLE_EQ(window->frame().midX(), created.minX() + 300);
    EXPECT_DOUBLE_EQ(window->frame().midY(), created.minY() + 200);
    EXPECT_EQ(visibleArea(), std::make_pair(Size{700, 500}, 500.0));
}

// A person's wheel over the window reaches its scroll view through the system's event stream.
TEST_F(SettingsWindowManagerTest, WheelOverTheWindowScrollsThePage) {
    manager().show(SettingsTab::shortcuts);
    const Rect f = screenSpace().flipped(manager().window()->frame());
    platform::Event wheel{platform::EventType::scrollWheel};
    wheel.location = {f.minX() + 460, f.minY() + 28 + 300};
    wheel.fields[platform::EventField::scrollWheelEventDeltaAxis1] = -3;
    wheel.fields[platform::EventField::scrollWheelEventPointDeltaAxis1] = -30;
    platform::events().post(wheel);
    sim().dispatch().runUntilIdle();
    EXPECT_DOUBLE_EQ(host().scrollOffset(), 30);
    // Over the sidebar nothing scrolls; outside the window the wheel goes to what lies there.
    wheel.location = {f.minX() + 100, f.minY() + 28 + 300};
    platform::events().post(wheel);
    wheel.location = {f.maxX() + 50, 450};
    platform::events().post(wheel);
    sim().dispatch().runUntilIdle();
    EXPECT_DOUBLE_EQ(host().scrollOffset(), 30);
}

TEST_F(SettingsWindowManagerTest, ClosingKeepsTheDockIconUnlessTheUserHidIt) {
    manager().show(SettingsTab::about);
    manager().window()->close();
    EXPECT_EQ(sim().activationPolicy, platform::ActivationPolicy::regular);
    EXPECT_EQ(sim().storedDefault(DefaultsKey::hasSeenWelcome), platform::PropertyValue(true));
}

}  // namespace
}  // namespace lv
