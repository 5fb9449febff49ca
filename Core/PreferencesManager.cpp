/*
 * Connects the stored settings with the copies that the rest of the program reads.
 * registerDefaults supplies values for keys with nothing stored; reload then refreshes the cached
 * flags, brings the Dock icon in line and notifies the listener. A changed setting reaches the
 * copies at the next reload.
 */
#include "Core/PreferencesManager.hpp"

#include "Platform/Platform.hpp"

namespace lv {

PreferencesManager& PreferencesManager::shared() {
    static PreferencesManager instance;
    return instance;
}

// Run this before the first reload, which reads four of its five flags with no fallback of their
// own.
void PreferencesManager::registerDefaults() {
    auto& defaults = platform::defaults();
    const auto languages = defaults.preferredLanguages();
    // Searching backwards from position 0 tests only the start of the string, so "ko-KR" counts as
    // Korean.
    const bool korean = !languages.empty() && languages.front().rfind("ko", 0) == 0;
    defaults.registerDefaults({
        {DefaultsKey::appLanguage, korean ? "ko" : "en"},
        {DefaultsKey::enabled, true},
        {DefaultsKey::showInDock, true},
        {DefaultsKey::optionPaste, true},
        {DefaultsKey::rightClickPaste, false},
        {DefaultsKey::feedback, true},
        {DefaultsKey::pastePreview, true},
        {DefaultsKey::hasSeenWelcome, false},
        {DefaultsKey::excludedAppBundleIDs, platform::PropertyValue::Array{}},
    });
}

platform::ActivationPolicy PreferencesManager::dockPolicy() {
    const auto showInDock = platform::defaults().object(DefaultsKey::showInDock);
    return showInDock && !showInDock->boolValue() ? platform::ActivationPolicy::accessory
                                                  : platform::ActivationPolicy::regular;
}

void PreferencesManager::reload() {
    auto& defaults = platform::defaults();
    cachedEnabled = defaults.boolForKey(DefaultsKey::enabled);
    cachedOptionPasteEnabled = defaults.boolForKey(DefaultsKey::optionPaste);
    cachedRightClickPasteEnabled = defaults.boolForKey(DefaultsKey::rightClickPaste);
    cachedFeedbackEnabled = defaults.boolForKey(DefaultsKey::feedback);
    // A missing value counts as on, so the key's presence is tested before its flag.
    cachedPastePreviewEnabled = !defaults.object(DefaultsKey::pastePreview) ||
                                defaults.boolForKey(DefaultsKey::pastePreview);

    const auto excluded = defaults.stringArrayForKey(DefaultsKey::excludedAppBundleIDs);
    cachedExcludedAppBundleIDs = excluded
                                     ? std::set<std::string>(excluded->begin(), excluded->end())
                                     : std::set<std::string>{};

    const auto policy = dockPolicy();
    auto& app = platform::application();
    if (app.activationPolicy() != policy) app.setActivationPolicy(policy);

    // Comes last, so that the listener finds the new flags and the Dock policy already in place.
    if (onPreferencesChanged) onPreferencesChanged();
}

}  // namespace lv
