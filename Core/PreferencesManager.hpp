#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "Platform/Application.hpp"

namespace lv {

// The stored settings: registers their defaults, keeps copies of the flags that every event
// consults, applies the Dock-icon setting and tells the application when settings change.
class PreferencesManager {
public:
    static PreferencesManager& shared();

    // Marks every event this program posts; the event tap lets such events pass untouched.
    static constexpr std::int64_t syntheticTag = 0x4C554D49'56414E45;  // "LUMIVANE"

    // Read from the cut's worker thread as well as the main thread.
    std::atomic<bool> cachedEnabled{true};
    bool cachedOptionPasteEnabled = true;
    bool cachedRightClickPasteEnabled = false;
    bool cachedFeedbackEnabled = true;
    bool cachedPastePreviewEnabled = true;
    std::set<std::string> cachedExcludedAppBundleIDs;
    std::function<void()> onPreferencesChanged;

    void registerDefaults();
    void reload();
    // The Dock-icon setting as an activation policy: only a stored "off" hides the icon, so a
    // missing value (before the defaults are registered) shows it.
    static platform::ActivationPolicy dockPolicy();

    PreferencesManager() = default;
    PreferencesManager(const PreferencesManager&) = delete;
    PreferencesManager& operator=(const PreferencesManager&) = delete;
};

// Every user-defaults key the program reads or writes.
namespace DefaultsKey {
inline constexpr const char* appLanguage = "appLanguage";
inline constexpr const char* enabled = "enabled";
inline constexpr const char* showInDock = "showInDock";
inline constexpr const char* optionPaste = "optionPaste";
inline constexpr const char* rightClickPaste = "rightClickPaste";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* pastePreview = "pastePreview";
inline constexpr const char* hasSeenWelcome = "hasSeenWelcome";
inline constexpr const char* excludedAppBundleIDs = "excludedAppBundleIDs";
inline constexpr const char* hapticFeedback = "hapticFeedback";
inline constexpr const char* soundFeedback = "soundFeedback";
inline constexpr const char* soundVolume = "soundVolume";
inline constexpr const char* debugLog = "debugLog";
inline constexpr const char* appliedType3Version = "appliedType3Version";
inline constexpr const char* soundTheme = "soundTheme";
inline constexpr const char* swipeScrollDirection = "com.apple.swipescrolldirection";
}  // namespace DefaultsKey

}  // namespace lv
