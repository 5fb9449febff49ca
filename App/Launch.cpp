// The launch sequence and the handlers that live for the whole process.

#include "App/AppDelegate.hpp"
#include "Core/PreferencesManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

void AppDelegate::applicationDidFinishLaunching() {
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
