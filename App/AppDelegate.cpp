/*
 * Builds the delegate's shared parts, tears them down, and tracks which application is frontmost.
 * Activation events refresh the cached application and reset the hover state; frontmostApp()
 * serves that cache between them.
 */
#include "App/AppDelegate.hpp"

#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

AppDelegate::AppDelegate()
    : preferences(PreferencesManager::shared()),
      reader(std::make_shared<AccessibilityReader>()),
      worker(platform::dispatch().makeSerialQueue("Lumivane.Accessibility",
                                                  platform::QualityOfService::userInteractive)),
      overlay(std::make_unique<Overlay>()) {}

AppDelegate::~AppDelegate() {
    if (activationObserver_ >= 0)
        platform::workspace().removeActivationObserver(activationObserver_);
    stopActiveTimer();
}

void AppDelegate::observeApplicationActivation() {
    // A negative id means no observer is registered, so a second call adds nothing.
    if (activationObserver_ >= 0) return;
    // Needs a shared_ptr already owning the delegate, otherwise `weak` stays empty and each
    // activation is ignored. A strong capture would let the stored callback keep the delegate
    // alive.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    activationObserver_ = platform::workspace().addActivationObserver(
        [weak](const std::optional<platform::RunningApplication>& app) {
            if (auto self = weak.lock()) self->didActivateApplication(app);
        });
}

void AppDelegate::didActivateApplication(const std::optional<platform::RunningApplication>& app) {
    cachedFrontmostApp = app ? app : platform::workspace().frontmostApplication();
    // A switch drops the highlight unless a collection, an expansion or a frozen copy holds it.
    invalidate();
}

std::optional<platform::RunningApplication> AppDelegate::frontmostApp() {
    auto& workspace = platform::workspace();
    // An empty cache or an exited process forces a fresh query, whose result may itself be empty.
    if (cachedFrontmostApp && !workspace.isTerminated(cachedFrontmostApp->processIdentifier))
        return cachedFrontmostApp;
    cachedFrontmostApp = workspace.frontmostApplication();
    return cachedFrontmostApp;
}

}  // namespace lv
