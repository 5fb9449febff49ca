// The window server's pop-up menus: a click on a pop-up control opens its menu in a window of
// its own over every other window, under the control; a click on an item (or a release over it
// after a press on the control) chooses it, and Esc or a click anywhere else closes the menu.

#include <algorithm>
#include <cmath>

#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"

namespace lv::sim {

namespace {

namespace ui = platform::ui;

// Above the windows of every application and of the status bar, as a menu is.
constexpr int kPopUpMenuLevel = 101;
// The menu's look: its margin above and below the items, an item's height and the inset of its
// highlight, and the gap between the control and the menu.
constexpr double kMenuInset = 5, kItemHeight = 22, kHighlightInset = 5, kGap = 4;
// What lies behind the menu shows through its ground only blurred this much (points).
constexpr double kMenuCornerRadius = 6, kBackdropBlur = 10;

ui::Color menuColor(bool dark, double light, double darkGray, double alpha) {
    const double g = dark ? darkGray : light;
    return ui::Color{ui::NamedColor::custom, platform::Color::sRGB(g, g, g, alpha), 1};
}

// One item: its picture (a check mark or an application's icon) in a column all items share,
// then its title; under the pointer it takes the accent colour with a white title.
ui::View menuItem(const ui::MenuEntry& entry, bool pictureColumn, std::function<void()> choose) {
    return ui::button(std::move(choose), [entry, pictureColumn](const ui::Interaction& i) {
        const ui::Color ink =
            i.hovered ? ui::Color::named(ui::NamedColor::white) : ui::Color::primary();
        std::vector<ui::View> parts;
        if (pictureColumn) {
            ui::View picture = ui::empty();
            if (entry.icon)
                picture = ui::fileIcon(*entry.icon).frame(16, 16);
            else if (entry.checked)
                picture = ui::symbol("checkmark")
                              .font(ui::Font::system(12, platform::FontWeight::semibold))
                              .foregroundColor(ink);
            parts.push_back(picture.frame(16, 16));
        }
        parts.push_back(ui::text(entry.title)
                            .font(ui::Font::system(13))
                            .foregroundColor(ink)
                            .lineLimit(1)
                            .fixedSize());
        return ui::hstack(ui::VAlign::center, 6, std::move(parts))
            .padding(ui::Insets{0, 9, 0, 16})
            .frame(std::nullopt, INFINITY, kItemHeight, kItemHeight, ui::Alignment::leading())
            .background(
                ui::roundedRectangle(4, i.hovered ? ui::Color::accent() : ui::Color::clear()))
            .padding(ui::Insets::horizontal(kHighlightInset));
    });
}

}  // namespace

struct SimWindows::OpenMenu {
    std::vector<ui::MenuEntry> entries;
    std::shared_ptr<SimWindow> window;
};

void SimWindows::openMenu(const SimHosting::MenuRequest& request, Rect control) {
    closeMenu();
    auto menu = std::make_shared<OpenMenu>();
    menu->entries = request.entries;
    const bool pictureColumn =
        std::any_of(request.entries.begin(), request.entries.end(),
                    [](const ui::MenuEntry& e) { return e.checked || e.icon.has_value(); });
    std::weak_ptr<bool> alive = alive_;
    const auto appearance = appearance_;
    std::vector<ui::View> items;
    for (std::size_t i = 0; i < request.entries.size(); ++i)
        items.push_back(menuItem(request.entries[i], pictureColumn, [this, alive, i] {
            if (alive.lock()) chooseMenuItem(i);
        }));
    const std::string language = request.language;
    auto body = [items, language, appearance] {
        const bool dark = appearance->dark;
        return ui::vstack(ui::HAlign::leading, 0, items)
            .padding(ui::Insets::vertical(kMenuInset))
            .background(ui::roundedRectangle(kMenuCornerRadius, menuColor(dark, 0.97, 0.17, 0.98),
                                             menuColor(dark, 0, 0, dark ? 0.6 : 0.15), 0.5))
            .locale(language);
    };
    // As wide as its widest item, and at least as wide as the control.
    auto view = makeHostingView(Rect(0, 0, 1, 1), body);
    SimHosting* host = simHosting(view.get());
    const Size ideal = host->idealSize();
    const Size size{std::ceil(std::max(ideal.width + 2 * kHighlightInset, control.width())),
                    std::ceil(ideal.height)};
    // Under the control, kept on the screen: above it when there is no room below.
    // A control on no screen keeps its menu on the primary one.
    const auto screens = screens_.screens();
    const auto space = ScreenSpace::ofPrimary(screens);
    Rect area = screens.empty() ? Rect() : space.flipped(screens.front().frame);
    for (const auto& s : screens) {
        const Rect top = space.flipped(s.frame);
        if (top.contains(Point{control.midX(), control.midY()})) area = top;
    }
    double x =
        std::clamp(control.minX(), area.minX(), std::max(area.minX(), area.maxX() - size.width));
    double y = control.maxY() + kGap;
    if (y + size.height > area.maxY())
        y = std::max(area.minY(), control.minY() - kGap - size.height);
    view->setFrame(Rect(0, 0, size.width, size.height));
    host->setSize(size);
    auto window = std::static_pointer_cast<SimWindow>(makePanel(
        space.flipped(Rect(x, y, size.width, size.height)), platform::WindowStyle::borderless,
        platform::BackingStore::buffered, false, platform::PanelTraits{false, false}));
    window->backdrop = SimWindow::Backdrop{kBackdropBlur, kMenuCornerRadius};
    window->setLevel(kPopUpMenuLevel);
    window->setOpaque(false);
    window->setBackgroundColor(platform::Color::clear());
    window->setHidesOnDeactivate(false);
    window->setContentView(view);
    window->orderFrontRegardless();
    menu->window = window;
    menu_ = std::move(menu);
    MenuNotice notice{MenuNotice::Kind::opened, {}, {}};
    for (const auto& e : request.entries)
        notice.items.emplace_back(e.title, e.checked);
    notices_.push_back(std::move(notice));
}

void SimWindows::chooseMenuItem(std::size_t index) {
    if (!menu_ || index >= menu_->entries.size()) return;
    const ui::MenuEntry entry = menu_->entries[index];
    notices_.push_back({MenuNotice::Kind::chosen, {}, entry.title});
    closeMenu();
    // The item's action runs once the menu is gone, as the menu sends it.
    if (entry.action) entry.action();
}

void SimWindows::closeMenu() {
    if (!menu_) return;
    // The window may be closing from inside its own click: it lives until the next menu.
    retiredMenu_ = std::move(menu_);
    retiredMenu_->window->close();
    notices_.push_back({MenuNotice::Kind::closed, {}, {}});
}

std::shared_ptr<SimWindow> SimWindows::menuWindow() const {
    return menu_ ? menu_->window : nullptr;
}

}  // namespace lv::sim
