#include <gtest/gtest.h>

#include "App/MenuBarController.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Support/SimTest.hpp"

namespace lv::sim {
namespace {

class CompositorChromeTest : public test::SimTest {
protected:
    ScreenImage screen() { return Compositor(sim()).drawScreen(0, 1); }
    // Pixels in a rectangle darker than a light grey: where something is drawn in ink.
    static int inked(const ScreenImage& image, Rect r) {
        int n = 0;
        for (double y = r.minY(); y < r.maxY(); y += 1)
            for (double x = r.minX(); x < r.maxX(); x += 1)
                if (image.at({x, y}).red < 120) ++n;
        return n;
    }
};

// A titled window shows its title bar: the three buttons at the left (close and minimise in
// colour while the window is key, zoom grey: it does not resize) and the title in the middle.
TEST_F(CompositorChromeTest, TitledWindowDrawsItsTitleBar) {
    auto window = platform::windows().makeWindow(
        Rect(300, 200, 400, 200), platform::WindowStyle::titled | platform::WindowStyle::closable |
                                      platform::WindowStyle::miniaturizable);
    window->setTitle("Lumivane Settings");
    window->setBackgroundColor(platform::Color::white());
    window->orderFrontRegardless();
    window->makeKeyWindow();
    const Rect f = window->frame();
    const double top = screenSpace().flipped(f).minY();
    const auto image = screen();
    const auto close = image.at({f.minX() + 13, top + 14});
    const auto zoom = image.at({f.minX() + 53, top + 14});
    EXPECT_GT(close.red, 200);
    EXPECT_LT(close.green, 140);
    EXPECT_EQ(zoom.red, zoom.green);                                      // grey
    EXPECT_GT(inked(image, Rect(f.minX() + 120, top + 4, 160, 20)), 40);  // the title
    EXPECT_EQ(inked(image, Rect(f.minX() + 120, top + 40, 160, 20)), 0);  // the content below
}

// The menu bar across the top of the screen: the status item's icon at its right end (dimmed
// while the program is off), and its menu under it while open.
TEST_F(CompositorChromeTest, MenuBarShowsTheStatusItemAndItsOpenMenu) {
    auto item = platform::application().statusItem(platform::variableStatusItemLength);
    item->button()->setImage(MenuBarController::iconImage(true));
    platform::Menu menu;
    menu.items.push_back({.title = "Enable Lumivane", .state = platform::MenuItemState::on});
    menu.items.push_back({.isSeparator = true});
    menu.items.push_back({.title = "Quit Lumivane", .keyEquivalent = "q"});
    item->setMenu(menu);
    const Rect icon(1440 - 12 - 30, 0, 30, 25);
    const int on = inked(screen(), icon);
    EXPECT_GT(on, 10);
    item->button()->setImage(MenuBarController::iconImage(false));
    item->button()->setAppearsDisabled(true);
    EXPECT_LT(inked(screen(), icon), on);  // dimmed
    // Under the bar, the open menu's panel and the items' texts replace the desktop.
    const Rect under(1440 - 200, 26, 200, 80);
    const auto closed = screen();
    sim().statusItems().at(0)->menuOpen = true;
    const auto open = screen();
    int changed = 0;
    for (double y = under.minY(); y < under.maxY(); y += 1)
        for (double x = under.minX(); x < under.maxX(); x += 1)
            if (!(open.at({x, y}) == closed.at({x, y}))) ++changed;
    EXPECT_GT(changed, 4000);
    EXPECT_GT(inked(open, under), 40);  // the items' texts on the light panel
}

// An image's shapes have their origin at its bottom left, as the platform's images do: a bar at
// y 0 of a status item's icon is painted at the icon's bottom, one at its top edge at the top.
TEST_F(CompositorChromeTest, StatusItemImageIsPaintedTheRightWayUp) {
    auto item = platform::application().statusItem(platform::variableStatusItemLength);
    platform::Image image;
    image.size = Size{18, 14};
    image.shapes.push_back({.rect = Rect(0, 0, 18, 2)});  // along the bottom, full width
    image.shapes.push_back({.rect = Rect(0, 12, 6, 2)});  // along the top, a third as wide
    item->button()->setImage(image);
    // The icon's 14 pt are centred in the bar's 25 pt less 2 pt above and below: y 5.5 to 19.5.
    const auto bar = Compositor(sim()).drawArea(Rect(1390, 0, 50, 25), 2);
    const auto inkedWidth = [&](double y) {
        int n = 0;
        for (double x = 1390; x < 1440; x += 0.5)
            if (bar.at({x, y}).red < 120) ++n;
        return n / 2.0;
    };
    EXPECT_EQ(inkedWidth(6.5), 6);    // the top: the short shape
    EXPECT_EQ(inkedWidth(18.5), 18);  // the bottom: the wide one
    EXPECT_EQ(inkedWidth(12.5), 0);
}

// Every screen has its menu bar, of the main screen's height, with the status item at its right
// end; the open menu hangs under the main screen's only.
TEST_F(CompositorChromeTest, EveryScreenHasItsMenuBar) {
    sim().addScreen(Rect(1440, 0, 1280, 800), Rect(1440, 0, 1280, 775), 1);
    auto item = platform::application().statusItem(platform::variableStatusItemLength);
    item->button()->setImage(MenuBarController::iconImage(true));
    item->setMenu(platform::Menu{"", {{.title = "Quit Lumivane", .keyEquivalent = "q"}}});
    const auto second = Compositor(sim()).drawScreen(1, 1);  // its top at y 100, global
    const auto bar = second.at({1440 + 640, 100 + 12});
    const auto desktop = second.at({1440 + 640, 100 + 40});
    EXPECT_FALSE(bar == desktop);
    EXPECT_GT(bar.red, 200);  // the light bar over the darker desktop
    EXPECT_GT(inked(second, Rect(2720 - 12 - 30, 100, 30, 25)), 10);  // the status item
    sim().statusItems().at(0)->menuOpen = true;
    const auto open = Compositor(sim()).drawScreen(1, 1);
    for (double y = 126; y < 206; y += 4)
        for (double x = 2720 - 200; x < 2720; x += 4)
            ASSERT_TRUE(open.at({x, y}) == second.at({x, y})) << x << "," << y;
}

}  // namespace
}  // namespace lv::sim
