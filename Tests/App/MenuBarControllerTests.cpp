/*
 * Drives a menu bar controller against the simulated desktop and checks the status item it owns.
 * setup() puts an empty item in the bar, and rebuildMenu() then gives that item a menu and an
 * icon, worked out from its two flags and the language stored in the defaults. The tests look the
 * item up in the simulator through item() rather than through the controller, and press its
 * entries by title with click().
 */
#include "App/MenuBarController.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Support/Pictures.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::ImageShape;
using platform::MenuItemState;
using platform::EventFlags::command;

class MenuBarControllerTest : public SimTest {
protected:
    // The one item in the status bar.
    sim::SimStatusItem& item() {
        auto items = sim().statusItems();
        EXPECT_EQ(items.size(), 1u);
        // EXPECT_EQ only records a failure and carries on, so this throw is what keeps front()
        // from being called on an empty list.
        if (items.empty()) throw std::runtime_error("no status item");
        return *items.front();
    }

    // Reads the menu as a list of texts, with --- for a separator, so one comparison covers
    // wording, order and grouping. value() throws while no menu is set, so rebuildMenu() has to
    // come first.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const auto& i : item().menu.value().items)
            out.push_back(i.isSeparator ? "---" : i.title);
        return out;
    }

    MenuBarController controller;
};

TEST_F(MenuBarControllerTest, SetupPutsOneEmptyImageOnlyItemInTheBarAndRebuildsReuseIt) {
    controller.setup();
    auto& it = item();
    EXPECT_EQ(it.length, platform::variableStatusItemLength);
    EXPECT_EQ(it.title, "");
    EXPECT_EQ(it.attributedTitle, "");
    EXPECT_EQ(it.imagePosition, platform::ImagePosition::imageOnly);
    // Image and menu wait for the first rebuild.
    EXPECT_FALSE(it.image);
    EXPECT_FALSE(it.menu);

    // The passes give enabled as true, false, true. Three menu changes on a single item show that
    // a rebuild replaces the menu in place and adds no second item.
    for (int i = 0; i < 3; ++i)
        controller.rebuildMenu(i % 2 == 0, true);
    EXPECT_EQ(sim().statusItems().size(), 1u);
    EXPECT_EQ(item().menuChanges, 3);
    EXPECT_TRUE(item().image);
}

TEST_F(MenuBarControllerTest, MenuReadsInTheStoredLanguageWithItsKeysAndSeparators) {
    struct Case {
        const char* language;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases{
        {"ko", {"Lumivane 활성화", "---", "설정…", "---", "Lumivane 종료"}},
        {"en", {"Enable Lumivane", "---", "Settings…", "---", "Quit Lumivane"}},
        {"ja", {"Lumivane 機能を有効化", "---", "設定…", "---", "Lumivane を終了"}},
        {"zh-Hans", {"启用 Lumivane 功能", "---", "设置…", "---", "退出 Lumivane"}},
        {"de", {"Lumivane aktivieren", "---", "Einstellungen…", "---", "Lumivane beenden"}},
    };
    controller.setup();
    // One controller throughout: every rebuild takes up the language stored since the last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        platform::defaults().set(DefaultsKey::appLanguage, c.language);
        controller.rebuildMenu(true, true);
        EXPECT_EQ(titles(), c.titles);

        const auto& items = item().menu->items;
        // Stops the test on a wrong count, since the fixed indexes below reach up to 4; 1 and 3
        // are the separators.
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].keyEquivalent, "");
        EXPECT_EQ(items[2].keyEquivalent, ",");
        EXPECT_EQ(items[2].keyEquivalentModifierMask, command);
        EXPECT_EQ(items[4].keyEquivalent, "q");
        EXPECT_EQ(items[4].keyEquivalentModifierMask, command);
        for (std::size_t i : {0u, 2u, 4u}) {
            EXPECT_TRUE(items[i].enabled);
            EXPECT_TRUE(items[i].action);
        }
        EXPECT_EQ(items[2].state, MenuItemState::off);
        EXPECT_EQ(items[4].state, MenuItemState::off);
    }
}

TEST_F(MenuBarControllerTest, CheckmarkFollowsTheSettingAndTheIconNeedsTheTapToo) {
    struct Case {
        bool enabled;
        bool tapActive;
        MenuItemState checkmark;
        double middleBarAlpha;
        bool appearsDisabled;
    };
    // The checkmark depends on enabled alone, the icon on both flags. With enabled true and
    // tapActive false the entry stays ticked while the middle bar drops from 1.0 to 0.35 and the
    // button looks disabled.
    const Case cases[] = {
        {true, true, MenuItemState::on, 1.0, false},
        {true, false, MenuItemState::on, 0.35, true},  // no permission yet
        {false, true, MenuItemState::off, 0.35, true},
        {false, false, MenuItemState::off, 0.35, true},
    };
    controller.setup();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled=" << c.enabled << " tap=" << c.tapActive);
        controller.rebuildMenu(c.enabled, c.tapActive);
        auto& it = item();
        EXPECT_EQ(it.menu->items.at(0).state, c.checkmark);
        EXPECT_EQ(it.appearsDisabled, c.appearsDisabled);

        // Three bars in black, top to bottom; only the middle one ever turns solid.
        ASSERT_TRUE(it.image);
        const platform::Image& image = *it.image;
        EXPECT_EQ(image.size, (Size{18, 14}));
        // The system draws a template image from its alpha alone and picks the colour itself, so
        // the bars can differ in opacity but not in colour.
        EXPECT_TRUE(image.isTemplate);
        ASSERT_EQ(image.shapes.size(), 3u);
        // Here y grows upwards: the top bar spans 11.5 to 13.7 of the 14 high image. Both gaps are
        // 3.3 (11.5 - 8.2 and 6 - 2.7), and the corner radius of 1.1 is half of 2.2, which rounds
        // the ends fully.
        const Rect rects[] = {Rect(1, 11.5, 16, 2.2), Rect(1, 6, 16, 2.2), Rect(1, 0.5, 10, 2.2)};
        const double alphas[] = {0.35, c.middleBarAlpha, 0.35};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const ImageShape& bar = image.shapes[i];
            EXPECT_EQ(bar.kind, ImageShape::Kind::roundedRect);
            EXPECT_EQ(bar.rect, rects[i]);
            EXPECT_DOUBLE_EQ(bar.cornerRadius, 1.1);
            EXPECT_EQ(bar.red, 0);
            EXPECT_EQ(bar.green, 0);
            EXPECT_EQ(bar.blue, 0);
            EXPECT_DOUBLE_EQ(bar.alpha, alphas[i]);
        }
    }
}

// What a person sees at the right end of the menu bar, compared with reviewed pictures: the
// three bars the right way up (the wide ones above, the short one below), the middle one solid
// while the program works, and the whole icon dimmed while it is off.
TEST_F(MenuBarControllerTest, IconMatchesItsReviewedPictures) {
    controller.setup();
    const Rect end(1440 - 12 - 30, 0, 30, 25);  // the item's slot, the bar's full height
    for (const bool enabled : {true, false}) {
        controller.rebuildMenu(enabled, true);
        EXPECT_TRUE(matchesReviewedPicture(sim::Compositor(sim()).drawArea(end, 2),
                                           enabled ? "status-item-on" : "status-item-off"));
    }
}

TEST_F(MenuBarControllerTest, ItemsCallTheirCallbacksAndDoNothingWithoutOne) {
    // click() finds an entry by its title, so the language is fixed to match the English texts
    // below.
    platform::defaults().set(DefaultsKey::appLanguage, "en");
    controller.setup();
    controller.rebuildMenu(true, true);

    // Without callbacks the toggle and settings items are inert.
    EXPECT_TRUE(item().click("Enable Lumivane"));
    EXPECT_TRUE(item().click("Settings…"));
    EXPECT_EQ(sim().terminateCount, 0);

    // The toggle's callback rebuilds the menu from inside the item's own action, as the
    // application does.
    bool enabled = true;
    int toggles = 0, settings = 0;
    // Replaces the menu while one of its own actions is still running, so the action may not rely
    // on the old menu after the callback returns. The closures hold locals by reference and the
    // controller outlives them, so nothing may click once the test body has ended.
    controller.onToggleEnabled = [&] {
        ++toggles;
        enabled = !enabled;
        controller.rebuildMenu(enabled, true);
    };
    controller.onOpenSettings = [&] { ++settings; };
    controller.rebuildMenu(enabled, true);

    EXPECT_TRUE(item().click("Enable Lumivane"));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(item().menu->items[0].state, MenuItemState::off);
    EXPECT_TRUE(item().appearsDisabled);
    EXPECT_TRUE(item().click("Enable Lumivane"));
    EXPECT_EQ(item().menu->items[0].state, MenuItemState::on);
    EXPECT_FALSE(item().appearsDisabled);

    EXPECT_TRUE(item().click("Settings…"));
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(sim().terminateCount, 0);
}

TEST_F(MenuBarControllerTest, QuitCallsItsCallbackWhenSetAndOtherwiseTerminates) {
    platform::defaults().set(DefaultsKey::appLanguage, "en");
    controller.setup();
    int quits = 0;
    controller.onQuit = [&] { ++quits; };
    controller.rebuildMenu(true, true);
    EXPECT_TRUE(item().click("Quit Lumivane"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(sim().terminateCount, 0);

    // Without one, Quit ends the running application at once.
    controller.onQuit = nullptr;
    // The menu is not rebuilt after onQuit is cleared, so the Quit action has to look the callback
    // up when it is clicked. The click is queued so that it happens inside run(), which returns 0
    // after the termination.
    platform::dispatch().mainQueue().async([this] { item().click("Quit Lumivane"); });
    const double start = platform::dispatch().uptime();
    EXPECT_EQ(platform::application().run(), 0);
    EXPECT_EQ(sim().terminateCount, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_LT(platform::dispatch().uptime() - start, 1.0);  // virtual time
}

TEST_F(MenuBarControllerTest, RebuildWithoutItemOrButtonStillBuildsAndLeavesTheBarAlone) {
    // Before setup there is nothing to show the menu or the icon in.
    controller.rebuildMenu(true, true);
    EXPECT_TRUE(sim().statusItems().empty());

    controller.setup();
    // Without a button the icon has nowhere to go, but the menu is set on the item itself and
    // still arrives.
    item().hasButton = false;
    controller.rebuildMenu(true, true);
    EXPECT_FALSE(item().image);
    EXPECT_TRUE(item().menu);
}

TEST_F(MenuBarControllerTest, ARefusedItemLeavesTheControllerUsable) {
    sim().refusesStatusItems = true;
    controller.setup();
    EXPECT_FALSE(controller.statusItem);
    controller.rebuildMenu(true, true);
    EXPECT_TRUE(sim().statusItems().empty());
}

TEST_F(MenuBarControllerTest, TheItemLeavesTheBarWithItsController) {
    // Held by pointer so that it can be destroyed in the middle of the test. The fixture's own
    // controller is never set up here and so adds no item to the count.
    auto other = std::make_unique<MenuBarController>();
    other->setup();
    other->rebuildMenu(true, true);
    ASSERT_EQ(sim().statusItems().size(), 1u);
    other.reset();
    EXPECT_TRUE(sim().statusItems().empty());
}

}  // namespace
}  // namespace lv::test
