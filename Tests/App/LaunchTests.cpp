/*
 * Launches the application delegate on a simulated desktop and checks what the launch leaves
 * behind: the menus, the enabled state, the event tap and the settings window. Both fixtures
 * install the delegate, call applicationDidFinishLaunching() and then run the simulated dispatch
 * queue, because the effects are read only after queued work has run. One fixture launches a
 * returning user in its constructor; the other leaves the launch to the test, so that arguments,
 * permission and the first-run flag can be set beforehand. Preferences and the settings window are
 * shared singletons that outlive a delegate, so teardown and the table test put them back
 * explicitly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/AppDelegate.hpp"
#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Support/SimTest.hpp"
#include "UI/Views/SettingsView.hpp"

namespace lv::test {
namespace {

using platform::EventFlags::alternate;
using platform::EventFlags::command;

// The page of the open settings window; none while it is closed.
std::optional<SettingsTab> settingsPage() {
    auto& manager = SettingsWindowManager::shared();
    // A window object may exist while hidden, so visibility counts too. The root view is tested
    // last because the return below dereferences it.
    if (!manager.window() || !manager.window()->isVisible() || !manager.rootView())
        return std::nullopt;
    return manager.rootView()->selectedTab;
}

// The delegate goes before the session, with the preferences it changed.
void tearDownDelegate(std::shared_ptr<AppDelegate>& delegate, sim::SimDesktop& desktop) {
    // The application was given a raw pointer, so it must let go of it before the last owner is
    // reset.
    platform::application().setDelegate(nullptr);
    delegate.reset();
    // Work the delegate left on the queue runs now, while the desktop still exists.
    desktop.dispatch().runUntilIdle();
    // Cleared before the reload, so that reloading cannot call back into a delegate that is gone.
    PreferencesManager::shared().onPreferencesChanged = nullptr;
    PreferencesManager::shared().reload();
}

class LaunchTest : public SimTest {
protected:
    LaunchTest() {
        // Must precede launch(): with the flag false, the launch would count as a first run and
        // open the settings window.
        platform::defaults().set("hasSeenWelcome", platform::PropertyValue(true));
        launch();
    }
    void launch() {
        delegate = std::make_shared<AppDelegate>();
        platform::application().setDelegate(delegate.get());
        delegate->applicationDidFinishLaunching();
        sim().dispatch().runUntilIdle();
    }
    // A derived destructor runs before the base's, so sim() is still usable here.
    ~LaunchTest() override { tearDownDelegate(delegate, sim()); }
    // Finds the item by its English title, so it answers "missing" once the menu is in another
    // language. Returning text rather than a bool keeps an absent item distinct from one that is
    // off.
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
    // The rows of one menu must stand in the order they appear on screen. Redo has a capital "Z"
    // with command alone: in AppKit an uppercase key equivalent already implies Shift.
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
    // One cursor per top-level menu. "Undo" is the first row of menu 1, so it reads items[0] and
    // moves next[1] to 1, whatever rows of menu 0 came before.
    std::size_t next[3] = {0, 0, 0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        ASSERT_TRUE(bar[row.menu].submenu);
        EXPECT_TRUE(bar[row.menu].title.empty());
        const auto& items = bar[row.menu].submenu->items;
        // Stops the test before a menu that is too short is indexed past its end.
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
        // Without a key the mask has no effect, so the modifiers given for rows such as "Show All"
        // are not compared.
        if (*row.key) {
            EXPECT_EQ(item.keyEquivalentModifierMask, row.modifiers);
        }
    }
    // Each cursor now equals the number of rows for its menu (7, 7 and 1), so an extra item at the
    // end fails here, which the loop above would not notice.
    for (std::size_t m = 0; m < 3; ++m)
        EXPECT_EQ(bar[m].submenu->items.size(), next[m]) << m;
    EXPECT_EQ(bar[1].submenu->title, "Edit");
    EXPECT_EQ(bar[2].submenu->title, "Window");
    // macOS may quit an idle app without open windows unless it gives a reason not to. The whole
    // list is compared, so a second registration fails as well.
    EXPECT_EQ(sim().automaticTerminationDisabledReasons,
              std::vector<std::string>{"Lumivane Daemon"});
}

TEST_F(LaunchTest, TheDockMenuTogglesTheProgramInTheCurrentLanguage) {
    // The Dock menu exists only under the regular policy, as the end of this test shows.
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
    // Opened afresh, since `menu` was fetched before the switch.
    EXPECT_EQ(sim().openDockMenu()->items[0].state, platform::MenuItemState::off);
    EXPECT_EQ(statusToggleState(), "off");

    // Written straight to the defaults while the program runs: the next menu must be translated
    // without a relaunch, and its item is then chosen by the German title.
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

TEST_F(LaunchTest, TheStatusMenusSwitchTurnsTheProgramOffAndOnAgain) {
    ASSERT_TRUE(delegate->tap);
    EXPECT_EQ(statusToggleState(), "on");
    ASSERT_TRUE(sim().statusItems().front()->click("Enable Lumivane"));
    sim().dispatch().runUntilIdle();
    EXPECT_FALSE(PreferencesManager::shared().cachedEnabled.load());
    EXPECT_EQ(sim().storedDefault("enabled"), platform::PropertyValue(false));
    EXPECT_EQ(statusToggleState(), "off");
    // The icon follows the switch too, not only the check mark.
    EXPECT_EQ(sim().statusItems().front()->image, MenuBarController::iconImage(false));
    sim().activationPolicy = platform::ActivationPolicy::regular;
    EXPECT_EQ(sim().openDockMenu()->items[0].state, platform::MenuItemState::off);

    ASSERT_TRUE(sim().statusItems().front()->click("Enable Lumivane"));
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(PreferencesManager::shared().cachedEnabled.load());
    EXPECT_EQ(statusToggleState(), "on");
    EXPECT_EQ(sim().statusItems().front()->image, MenuBarController::iconImage(true));
}

TEST(RequestedSettingsTab, TheNameAfterTabInAnyCaseElseGeneral) {
    using V = std::vector<std::string>;
    // Only the page name ignores case; the flag does not, so "--Tab" gives the general page. The
    // first "--tab" wins over a later one, and a missing or unknown name falls back to general.
    const struct {
        V args;
        SettingsTab tab;
    } cases[] = {
        {{"lumivane", "--settings", "--tab", "aBoUt"}, SettingsTab::about},
        {{"lumivane", "--tab", "EXCLUDED", "--settings"}, SettingsTab::excluded},
        {{"lumivane", "--settings", "--tab", "Accessibility", "--tab", "about"},
         SettingsTab::accessibility},
        {{"lumivane", "--settings", "--tab"}, SettingsTab::general},
        {{"lumivane", "--settings", "--tab", "Appearances"}, SettingsTab::general},
        {{"lumivane", "--settings"}, SettingsTab::general},
        {{"lumivane", "--settings", "--Tab", "about"}, SettingsTab::general},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::requestedSettingsTab(c.args), c.tab) << c.args.back();
}

class FirstLaunchTest : public SimTest {
protected:
    ~FirstLaunchTest() override { tearDownDelegate(delegate, sim()); }
    struct Watched {
        std::optional<SettingsTab> before, after, later;
    };
    // Launches and answers the page shown just before and just after `delay`, and at 0.25 s,
    // when every delayed opening has happened.
    Watched launchAndWatch(double delay) {
        delegate = std::make_shared<AppDelegate>();
        platform::application().setDelegate(delegate.get());
        delegate->applicationDidFinishLaunching();
        Watched w;
        // For a delay of 0.1 the clock stops at 0.09, 0.11 and 0.25 s; for 0.2 at 0.19, 0.21 and
        // 0.25 s.
        sim().dispatch().advance(delay - 0.01);
        w.before = settingsPage();
        sim().dispatch().advance(0.02);
        w.after = settingsPage();
        sim().dispatch().advance(0.25 - (delay + 0.01));
        w.later = settingsPage();
        return w;
    }
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(FirstLaunchTest, TheSettingsWindowOpensWhenAskedForOrNeeded) {
    // `delay` is when the page is due. Rows that expect no page use 0.2, the time at which a first
    // run or a missing permission would open one. In the second row both openings have a cause, so
    // its check at 0.25 s proves that the later one does not replace the general page.
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool seen;
        bool trusted;
        double delay;
        std::optional<SettingsTab> page;
    } cases[] = {
        {"--settings --tab About",
         {"l", "--settings", "--tab", "About"},
         true,
         true,
         0.1,
         SettingsTab::about},
        {"--settings wins over the first run",
         {"l", "--settings"},
         false,
         false,
         0.1,
         SettingsTab::general},
        {"first run, permission granted", {"l"}, false, true, 0.2, SettingsTab::accessibility},
        {"permission missing", {"l"}, true, false, 0.2, SettingsTab::accessibility},
        {"--tab alone, first run",
         {"l", "--tab", "About"},
         false,
         true,
         0.2,
         SettingsTab::accessibility},
        {"--tab alone, returning user", {"l", "--tab", "About"}, true, true, 0.2, std::nullopt},
        {"returning user", {"l"}, true, true, 0.2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own desktop, and the window manager is reset, or a window left open
        // by the previous case would be reported as already shown before the delay.
        desktop = std::make_unique<sim::SimDesktop>();
        desktop->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop->install();
        SettingsWindowManager::resetSharedForTesting();
        sim().arguments = c.args;
        sim().trusted = c.trusted;
        platform::defaults().set("hasSeenWelcome", platform::PropertyValue(c.seen));
        const auto watched = launchAndWatch(c.delay);
        EXPECT_EQ(watched.before, std::nullopt);
        EXPECT_EQ(watched.after, c.page);
        EXPECT_EQ(watched.later, c.page);
        // The delegate goes before the next pass replaces the desktop it was launched on.
        platform::application().setDelegate(nullptr);
        delegate.reset();
    }
}

TEST_F(FirstLaunchTest, ClosingTheWindowAfterGrantingThePermissionStartsTheTap) {
    sim().trusted = false;
    ASSERT_EQ(launchAndWatch(0.2).after, SettingsTab::accessibility);
    EXPECT_FALSE(delegate->tap);
    EXPECT_EQ(sim().statusItems().front()->image, MenuBarController::iconImage(false));
    // Granted while the window is still open, so that closing it finds the permission in place.
    sim().trusted = true;
    SettingsWindowManager::shared().window()->close();
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(delegate->tap);
    EXPECT_TRUE(platform::defaults().boolForKey("hasSeenWelcome"));
    EXPECT_EQ(sim().statusItems().front()->image, MenuBarController::iconImage(true));
}

TEST_F(LaunchTest, TheDockIconAndTheStatusMenuOpenTheGeneralPage) {
    sim().activationPolicy = platform::ActivationPolicy::regular;
    EXPECT_EQ(sim().clickDockIcon(), true);
    EXPECT_EQ(settingsPage(), SettingsTab::general);
    // Moves off the general page first; otherwise the last check would pass even if the menu click
    // changed nothing.
    SettingsWindowManager::shared().rootView()->select(SettingsTab::about);
    ASSERT_TRUE(sim().statusItems().front()->click("Settings…"));
    EXPECT_EQ(settingsPage(), SettingsTab::general);
}

}  // namespace
}  // namespace lv::test
