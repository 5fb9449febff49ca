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

    // Reused at another page; the first reuse sets the frame to 700 x 500 around its centre.
    platform::defaults().set(DefaultsKey::appLanguage, "de");
    manager().show(SettingsTab::accessibility, [&] { closes += 100; });
    EXPECT_EQ(manager().window(), window);
    EXPECT_EQ(window->title(), "Lumivane Einstellungen");
    EXPECT_EQ(window->frame().size, (Size{700, 500}));
    EXPECT_DOUBLE_EQ(window->frame().midY(), created.midY());
    EXPECT_TRUE(host().frameOfText("Bedienungshilfen-Berechtigung erteilt."));
    const Rect reused = window->frame();
    manager().show(SettingsTab::about);
    EXPECT_EQ(window->frame(), reused);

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

TEST_F(SettingsWindowManagerTest, ClosingKeepsTheDockIconUnlessTheUserHidIt) {
    manager().show(SettingsTab::about);
    manager().window()->close();
    EXPECT_EQ(sim().activationPolicy, platform::ActivationPolicy::regular);
    EXPECT_EQ(sim().storedDefault(DefaultsKey::hasSeenWelcome), platform::PropertyValue(true));
}

}  // namespace
}  // namespace lv
