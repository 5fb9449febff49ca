#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/AppDelegate.hpp"
#include "Core/PreferencesManager.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::EventFlags::alternate;
using platform::EventFlags::command;

class LaunchTest : public SimTest {
protected:
    LaunchTest() {
        delegate = std::make_shared<AppDelegate>();
        platform::application().setDelegate(delegate.get());
        delegate->applicationDidFinishLaunching();
        sim().dispatch().runUntilIdle();
    }
    ~LaunchTest() override {
        platform::application().setDelegate(nullptr);
        delegate.reset();
        sim().dispatch().runUntilIdle();
        PreferencesManager::shared().onPreferencesChanged = nullptr;
        PreferencesManager::shared().reload();
    }
    std::string statusToggleState() {
        for (const auto& item : sim().statusItems().front()->menu->items)
            if (item.title == "Enable Lumivane")
                return item.state == platform::MenuItemState::on ? "on" : "off";
        return "missing";
    }

    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(LaunchTest, TheMainMenuHasTheStandardItemsForTheFirstResponder) {
    ASSERT_TRUE(sim().mainMenu);
    const auto& bar = sim().mainMenu->items;
    ASSERT_EQ(bar.size(), 3u);
    struct Row {
        std::size_t menu;
        const char* title;  // "" for a separator
        const char* selector;
        const char* key;
        std::uint64_t modifiers;
    };
    const Row rows[] = {
        {0, "About Lumivane", "orderFrontStandardAboutPanel:", "", command},
        {0, "", "", "", 0},
        {0, "Hide Lumivane", "hide:", "h", command},
        {0, "Hide Others", "hideOtherApplications:", "h", alternate | command},
        {0, "Show All", "unhideAllApplications:", "", command},
        {0, "", "", "", 0},
        {0, "Quit Lumivane", "terminate:", "q", command},
        {1, "Undo", "undo:", "z", command},
        {1, "Redo", "redo:", "Z", command},
        {1, "", "", "", 0},
        {1, "Cut", "cut:", "x", command},
        {1, "Copy", "copy:", "c", command},
        {1, "Paste", "paste:", "v", command},
        {1, "Select All", "selectAll:", "a", command},
        {2, "Close", "performClose:", "w", command},
    };
    std::size_t next[3] = {0, 0, 0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        ASSERT_TRUE(bar[row.menu].submenu);
        EXPECT_TRUE(bar[row.menu].title.empty());
        const auto& items = bar[row.menu].submenu->items;
        ASSERT_LT(next[row.menu], items.size());
        const auto& item = items[next[row.menu]++];
        if (*row.title == 0) {
            EXPECT_TRUE(item.isSeparator);
            continue;
        }
        EXPECT_EQ(item.title, row.title);
        EXPECT_EQ(item.selector, row.selector);
        EXPECT_FALSE(item.action);  // the first responder handles it
        EXPECT_EQ(item.keyEquivalent, row.key);
        if (*row.key) {
            EXPECT_EQ(item.keyEquivalentModifierMask, row.modifiers);
        }
    }
    for (std::size_t m = 0; m < 3; ++m)
        EXPECT_EQ(bar[m].submenu->items.size(), next[m]) << m;
    EXPECT_EQ(bar[1].submenu->title, "Edit");
    EXPECT_EQ(bar[2].submenu->title, "Window");
    EXPECT_EQ(sim().automaticTerminationDisabledReasons,
              std::vector<std::string>{"Lumivane Daemon"});
}

TEST_F(LaunchTest, TheDockMenuTogglesTheProgramInTheCurrentLanguage) {
    sim().activationPolicy = platform::ActivationPolicy::regular;
    auto menu = sim().openDockMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].title, "Enable Lumivane");
    EXPECT_TRUE(menu->items[0].keyEquivalent.empty());
    EXPECT_EQ(menu->items[0].state, platform::MenuItemState::on);
    EXPECT_EQ(statusToggleState(), "on");

    ASSERT_TRUE(sim().chooseDockMenuItem("Enable Lumivane"));
    sim().dispatch().runUntilIdle();
    EXPECT_FALSE(PreferencesManager::shared().cachedEnabled.load());
    EXPECT_EQ(sim().storedDefault("enabled"), platform::PropertyValue(false));
    EXPECT_EQ(sim().openDockMenu()->items[0].state, platform::MenuItemState::off);
    EXPECT_EQ(statusToggleState(), "off");

    platform::defaults().set("appLanguage", platform::PropertyValue(std::string("de")));
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(sim().openDockMenu()->items[0].title, "Lumivane aktivieren");
    ASSERT_TRUE(sim().chooseDockMenuItem("Lumivane aktivieren"));
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(PreferencesManager::shared().cachedEnabled.load());

    // Without a Dock icon there is no Dock menu to open.
    sim().activationPolicy = platform::ActivationPolicy::accessory;
    EXPECT_FALSE(sim().openDockMenu());
}

}  // namespace
}  // namespace lv::test
