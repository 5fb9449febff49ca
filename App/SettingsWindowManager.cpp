/*
 * Opens the settings window, or reuses the open one, and tidies up when it closes. Each showing
 * builds a new root view at the requested page, while the window and its close handler last from
 * creation to closing. The close handler records the welcome as seen, clears the manager's
 * pointers, runs the caller's callback and finally decides about the Dock icon. A shared token
 * tells that handler whether the manager still exists.
 */
#include "App/SettingsWindowManager.hpp"

#include "Core/PreferencesManager.hpp"
#include "Core/SharedInstance.hpp"
#include "Platform/Platform.hpp"
#include "UI/Views/SettingsView.hpp"

namespace lv {

namespace {

// The platform's control background colour in the light appearance.
constexpr platform::Color kControlBackground = platform::Color::white();

// There is no resizable bit, so the person cannot drag the window away from its fixed content
// size.
constexpr std::uint64_t kStyle = platform::WindowStyle::titled | platform::WindowStyle::closable |
                                 platform::WindowStyle::miniaturizable;

}  // namespace

SettingsWindowManager& SettingsWindowManager::shared() {
    return SharedInstance<SettingsWindowManager>::get();
}

void SettingsWindowManager::resetSharedForTesting() {
    SharedInstance<SettingsWindowManager>::reset();
}

// The close handler keeps only a weak pointer to this token; it expires with the manager and so
// guards the raw `this` captured beside it.
SettingsWindowManager::SettingsWindowManager() : alive_(std::make_shared<bool>(true)) {}

SettingsWindowManager::~SettingsWindowManager() = default;

std::string SettingsWindowManager::windowTitle(AppLanguage language) {
    return L10n::pick({"Lumivane 설정", "Lumivane Settings", "Lumivane 設定", "Lumivane 设置",
                       "Lumivane Einstellungen"},
                      language);
}

std::shared_ptr<platform::View> SettingsWindowManager::makeContent(SettingsTab tab) {
    // A new root at the requested page; "appLanguage" reads the current language while absent.
    view_ = std::make_shared<SettingsView>(tab, std::string(rawValue(L10n::current())));
    // The closure owns the view through its own shared_ptr, so the content stays valid when
    // `view_` is later replaced or reset.
    return platform::windows().makeHostingView(Rect(0, 0, contentWidth, contentHeight),
                                               [view = view_] { return view->body(); });
}

void SettingsWindowManager::show(SettingsTab tab, std::function<void()> onClose) {
    platform::Application& app = platform::application();
    // An accessory application has no Dock icon or menu bar, so the policy becomes regular while
    // settings are open.
    app.setActivationPolicy(platform::ActivationPolicy::regular);
    const std::string title = windowTitle(L10n::current());

    if (window_ && window_->isVisible()) {
        window_->setTitle(title);
        window_->setBackgroundColor(kControlBackground);
        // The content keeps its 700 x 500: comparing the frame, title bar included, with that
        // size would shrink the page by the title bar's height on the first reuse.
        const Rect old = window_->frame();
        const auto content = window_->contentView();
        const Size shown = content ? content->bounds().size : old.size;
        if (shown.width != contentWidth || shown.height != contentHeight) {
            // What the frame adds around the content is kept, and the window grows about its
            // centre. A 600 x 428 frame with 600 x 400 content becomes 700 x 528, its origin
            // moving by -50 on both axes.
            const double width = old.width() - shown.width + contentWidth;
            const double height = old.height() - shown.height + contentHeight;
            window_->setFrame(Rect(old.minX() + (old.width() - width) / 2,
                                   old.minY() + (old.height() - height) / 2, width, height),
                              true);
        }
        window_->setContentView(makeContent(tab));
        window_->orderFrontRegardless();
        window_->makeKeyWindow();
        app.activateIgnoringOtherApps();
        return;
    }

    auto window = platform::windows().makeWindow(Rect(0, 0, contentWidth, contentHeight), kStyle);
    window->setContentView(makeContent(tab));
    window->setTitle(title);
    window->setBackgroundColor(kControlBackground);
    // The shared_ptr owns the window; AppKit's release on closing would be one too many.
    window->setReleasedWhenClosed(false);
    window->center();
    window_ = window;
    const std::weak_ptr<bool> alive = alive_;
    window->setWillCloseHandler([this, alive, onClose = std::move(onClose)] {
        platform::defaults().set(DefaultsKey::hasSeenWelcome, true);
        if (alive.lock())
            windowWillClose(onClose);
        else if (onClose)
            onClose();
        // Only a stored false hides the Dock icon. With no stored value the application keeps the
        // regular policy.
        const auto dock = platform::defaults().object(DefaultsKey::showInDock);
        if (dock && !dock->boolValue())
            platform::application().setActivationPolicy(platform::ActivationPolicy::accessory);
    });
    window->orderFrontRegardless();
    window->makeKeyWindow();
    app.activateIgnoringOtherApps();
}

void SettingsWindowManager::windowWillClose(const std::function<void()>& onClose) {
    // Cleared before the callback, so a callback that calls show gets a new window instead of the
    // closing one.
    window_.reset();
    view_.reset();
    if (onClose) onClose();
}

}  // namespace lv
