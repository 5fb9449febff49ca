// The launch sequence and the handlers that live for the whole process.

#include <algorithm>

#include "App/AppDelegate.hpp"
#include "App/SettingsWindowManager.hpp"
#include "Core/Localization.hpp"
#include "Core/PreferencesManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

namespace {

// The item carries a selector and no action closure. Command is the default modifier, so a bare
// "q" means Command-Q; an item such as Hide Others has to pass its whole mask, Command included,
// because the argument replaces the default.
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
    // AppKit shows the application's own name for the first menu of the bar, so its title can stay
    // empty.
    bar.items.push_back(menuBarItem(
        "", {standardItem("About Lumivane", "orderFrontStandardAboutPanel:"), MenuItem::separator(),
             standardItem("Hide Lumivane", "hide:", "h"),
             standardItem("Hide Others", "hideOtherApplications:", "h",
                          platform::EventFlags::alternate | platform::EventFlags::command),
             standardItem("Show All", "unhideAllApplications:"), MenuItem::separator(),
             standardItem("Quit Lumivane", "terminate:", "q")}));
    // The capital Z matters: AppKit reads an upper-case key equivalent as including Shift, so Redo
    // is Shift-Command-Z. A small z would collide with Undo.
    bar.items.push_back(menuBarItem(
        "Edit", {standardItem("Undo", "undo:", "z"), standardItem("Redo", "redo:", "Z"),
                 MenuItem::separator(), standardItem("Cut", "cut:", "x"),
                 standardItem("Copy", "copy:", "c"), standardItem("Paste", "paste:", "v"),
                 standardItem("Select All", "selectAll:", "a")}));
    bar.items.push_back(menuBarItem("Window", {standardItem("Close", "performClose:", "w")}));
    return bar;
}

// Built afresh on each call, so the checkmark follows the cached setting at that moment. The
// action holds a weak pointer, and choosing the item after the delegate has gone does nothing.
std::optional<platform::Menu> AppDelegate::applicationDockMenu() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    return platform::Menu{"", {L10n::enableToggleItem(preferences.cachedEnabled.load(), [weak] {
                              if (auto self = weak.lock()) self->toggleEnabled();
                          })}};
}

void AppDelegate::applicationDidFinishLaunching() {
    platform::application().setMainMenu(mainMenu());
    // macOS may quit an idle application that has no open windows, which is the normal state of a
    // menu-bar program.
    platform::application().disableAutomaticTermination("Lumivane Daemon");
    // Registered defaults have to be in place before the first reload, or keys the person never
    // set would be read without their fallback values.
    preferences.registerDefaults();
    preferences.reload();
    // The handlers below are stored in objects that may outlive the delegate or belong to it, so
    // they capture it weakly and do nothing once it is gone. The delegate must be owned by a
    // shared_ptr; otherwise this pointer is empty and no handler does anything.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    preferences.onPreferencesChanged = [weak] {
        if (auto self = weak.lock()) self->rebuildStatusMenu();
    };
    defaultsObserver_ = platform::defaults().addChangeObserver([weak] {
        if (auto self = weak.lock()) self->handlePreferencesChanged();
    });
    // The status item must exist before the first rebuild: without it the icon update returns
    // early and the finished menu is dropped. onQuit is not set here, so Quit terminates the
    // application.
    menuBar.setup();
    menuBar.onToggleEnabled = [weak] {
        if (auto self = weak.lock()) self->toggleEnabled();
    };
    menuBar.onOpenSettings = [weak] {
        if (auto self = weak.lock()) self->showSettings(SettingsTab::general);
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

    // The settings window when asked for on the command line, or on a first run or without the
    // Accessibility permission.
    const auto args = platform::application().arguments();
    auto& main = platform::dispatch().mainQueue();
    // The command line wins over the first-run check: with "--settings" the page comes from the
    // arguments, even when the Accessibility permission is missing. Both branches open the window
    // later on the main queue, after this method has returned.
    if (std::find(args.begin(), args.end(), "--settings") != args.end()) {
        // Worked out now and captured by value, since the argument list is local to this method.
        const SettingsTab tab = requestedSettingsTab(args);
        main.asyncAfter(0.1, [weak, tab] {
            if (auto self = weak.lock()) self->showSettings(tab);
        });
    } else if (!platform::defaults().boolForKey(DefaultsKey::hasSeenWelcome) ||
               !platform::accessibility().isProcessTrusted(false)) {
        main.asyncAfter(0.2, [weak] {
            if (auto self = weak.lock()) self->showSettings(SettingsTab::accessibility);
        });
    }
}

// Only the first "--tab" counts, and its value matches a page's raw value in any ASCII case. An
// unknown name gives the general page, as does a missing one.
SettingsTab AppDelegate::requestedSettingsTab(const std::vector<std::string>& arguments) {
    const auto flag = std::find(arguments.begin(), arguments.end(), "--tab");
    // The end test has to come first, as stepping past the end iterator is undefined. A "--tab" in
    // last place has no value after it.
    if (flag == arguments.end() || std::next(flag) == arguments.end()) return SettingsTab::general;
    const std::string name = platform::asciiLowercased(*std::next(flag));
    for (SettingsTab tab : allSettingsTabs)
        if (platform::asciiLowercased(rawValue(tab)) == name) return tab;
    return SettingsTab::general;
}

// On closing, the tap is tried again and then the menu is rebuilt, in that order, because the
// rebuild reads `tap` to choose the icon. If the window is already open this closure is dropped,
// which loses nothing: the one from the first call does the same.
void AppDelegate::showSettings(SettingsTab tab) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    SettingsWindowManager::shared().show(tab, [weak] {
        if (auto self = weak.lock()) {
            self->startTap();
            self->rebuildStatusMenu();
        }
    });
}

// Visible windows make no difference: a settings window that is already open is brought forward
// and switched to the general page.
bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    showSettings(SettingsTab::general);
    return true;
}

void AppDelegate::rebuildStatusMenu() {
    menuBar.rebuildMenu(preferences.cachedEnabled.load(), tap != nullptr);
}

void AppDelegate::handlePreferencesChanged() {
    reloadPreferences();
    rebuildStatusMenu();
}

// Writes the opposite of the cached value to the defaults, then reloads so that the cache agrees
// before the menu is drawn from it.
void AppDelegate::toggleEnabled() {
    platform::defaults().set(DefaultsKey::enabled, !preferences.cachedEnabled.load());
    reloadPreferences();
    invalidate();
    rebuildStatusMenu();
}

void AppDelegate::reloadPreferences() {
    // Only a change from on to off goes past the check below. Should the defaults observer also
    // reload for the same switch, whichever reload comes second finds the cache already off and
    // returns, so the held selection is ended once.
    const bool wasEnabled = preferences.cachedEnabled.load();
    preferences.reload();
    if (!wasEnabled || preferences.cachedEnabled.load()) return;
    // Switched off: a held collection or expansion ends here. The modifier's release passes the
    // switched-off program untouched, so nothing else would end it, and the next click after
    // switching on again would add to sentences the person abandoned.
    generation->fetch_add(1);
    endHeldSelection();
}

}  // namespace lv
