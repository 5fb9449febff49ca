// The launch sequence and the handlers that live for the whole process.

#include "App/AppDelegate.hpp"
#include "Core/Localization.hpp"
#include "Core/PreferencesManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

namespace {

platform::MenuItem standardItem(std::string title, std::string selector, std::string key = {},
                                std::uint64_t modifiers = platform::EventFlags::command) {
    platform::MenuItem item;
    item.title = std::move(title);
    item.selector = std::move(selector);
    item.keyEquivalent = std::move(key);
    item.keyEquivalentModifierMask = modifiers;
    return item;
}

// An untitled item of the menu bar carrying one menu.
platform::MenuItem menuBarItem(std::string title, std::vector<platform::MenuItem> items) {
    platform::MenuItem holder;
    holder.submenu =
        std::make_shared<platform::Menu>(platform::Menu{std::move(title), std::move(items)});
    return holder;
}

}  // namespace

platform::Menu AppDelegate::mainMenu() {
    using platform::MenuItem;
    platform::Menu bar;
    bar.items.push_back(menuBarItem(
        "", {standardItem("About Lumivane", "orderFrontStandardAboutPanel:"), MenuItem::separator(),
             standardItem("Hide Lumivane", "hide:", "h"),
             standardItem("Hide Others", "hideOtherApplications:", "h",
                          platform::EventFlags::alternate | platform::EventFlags::command),
             standardItem("Show All", "unhideAllApplications:"), MenuItem::separator(),
             standardItem("Quit Lumivane", "terminate:", "q")}));
    bar.items.push_back(menuBarItem(
        "Edit", {standardItem("Undo", "undo:", "z"), standardItem("Redo", "redo:", "Z"),
                 MenuItem::separator(), standardItem("Cut", "cut:", "x"),
                 standardItem("Copy", "copy:", "c"), standardItem("Paste", "paste:", "v"),
                 standardItem("Select All", "selectAll:", "a")}));
    bar.items.push_back(menuBarItem("Window", {standardItem("Close", "performClose:", "w")}));
    return bar;
}

std::optional<platform::Menu> AppDelegate::applicationDockMenu() {
    platform::MenuItem toggle;
    toggle.title = L10n::enableLumivane(L10n::current());
    toggle.keyEquivalent.clear();
    toggle.state = preferences.cachedEnabled.load() ? platform::MenuItemState::on
                                                    : platform::MenuItemState::off;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    toggle.action = [weak] {
        if (auto self = weak.lock()) self->toggleEnabled();
    };
    return platform::Menu{"", {std::move(toggle)}};
}

void AppDelegate::applicationDidFinishLaunching() {
    platform::application().setMainMenu(mainMenu());
    platform::application().disableAutomaticTermination("Lumivane Daemon");
    preferences.registerDefaults();
    preferences.reload();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    preferences.onPreferencesChanged = [weak] {
        if (auto self = weak.lock()) self->rebuildStatusMenu();
    };
    defaultsObserver_ = platform::defaults().addChangeObserver([weak] {
        if (auto self = weak.lock()) self->handlePreferencesChanged();
    });
    menuBar.setup();
    menuBar.onToggleEnabled = [weak] {
        if (auto self = weak.lock()) self->toggleEnabled();
    };
    rebuildStatusMenu();
    startTap();
    // The loading pill between the screen grab and the recognition's result.
    AreaCaptureManager::shared().onProcessing = [weak](Rect rect, Point endPoint) {
        auto self = weak.lock();
        if (self && self->preferences.cachedFeedbackEnabled)
            self->overlay->showLoading(endPoint, {rect});
    };
    observeApplicationActivation();
}

void AppDelegate::rebuildStatusMenu() {
    menuBar.rebuildMenu(preferences.cachedEnabled.load(), tap != nullptr);
}

void AppDelegate::handlePreferencesChanged() {
    preferences.reload();
    rebuildStatusMenu();
}

void AppDelegate::toggleEnabled() {
    platform::defaults().set(DefaultsKey::enabled, !preferences.cachedEnabled.load());
    preferences.reload();
    invalidate();
    rebuildStatusMenu();
}

}  // namespace lv
