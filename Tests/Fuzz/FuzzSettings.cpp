// Stored settings of every type: the application's defaults file as any tool could leave it. The
// program reads each setting through every typed read, and what it stores reads back the same.

#include <fstream>
#include <string>

#include "Core/FeedbackManager.hpp"
#include "Core/Localization.hpp"
#include "Core/PreferencesManager.hpp"
#include "FuzzSupport.hpp"
#include "Platform/Platform.hpp"

namespace fs = std::filesystem;
using namespace lv;
using platform::PropertyValue;

namespace {

constexpr const char* kKeys[] = {
    DefaultsKey::appLanguage,
    DefaultsKey::enabled,
    DefaultsKey::showInDock,
    DefaultsKey::optionPaste,
    DefaultsKey::rightClickPaste,
    DefaultsKey::feedback,
    DefaultsKey::pastePreview,
    DefaultsKey::hasSeenWelcome,
    DefaultsKey::excludedAppBundleIDs,
    DefaultsKey::hapticFeedback,
    DefaultsKey::soundFeedback,
    DefaultsKey::soundVolume,
    DefaultsKey::debugLog,
    DefaultsKey::appliedType3Version,
    DefaultsKey::soundTheme,
};

// JSON has no infinity or NaN: such a number cannot survive a save, so round trips skip it.
bool storable(const PropertyValue& v) {
    if (auto* d = v.get<double>()) return std::isfinite(*d);
    if (auto* a = v.get<PropertyValue::Array>()) {
        for (const auto& e : *a)
            if (!storable(e)) return false;
    }
    if (auto* m = v.get<PropertyValue::Dictionary>()) {
        for (const auto& [k, e] : *m)
            if (!storable(e)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = fuzz::scratchFolder() / "defaults";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "com.lumivane.app.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    sim::SimDesktop::Options options;
    options.defaultsFolder = folder;
    {
        fuzz::Session session(options);
        auto& defaults = platform::defaults();
        PreferencesManager preferences;
        preferences.registerDefaults();
        preferences.reload();
        (void)PreferencesManager::dockPolicy();
        (void)L10n::current();
        for (const char* key : kKeys) {
            (void)defaults.boolForKey(key);
            (void)defaults.doubleForKey(key);
            (void)defaults.stringForKey(key);
            (void)defaults.stringArrayForKey(key);
        }
        FeedbackManager feedback;
        (void)feedback.soundVolume();
        feedback.playCopy();

        // Writes every stored value back as the program would.
        for (const char* key : kKeys)
            if (auto value = defaults.object(key)) defaults.set(key, *value);
    }
    {
        // A later start reads back what was written.
        fuzz::Session first(options);
        PropertyValue::Dictionary stored;
        for (const char* key : kKeys)
            if (auto value = first.desktop->storedDefault(key))
                stored.insert_or_assign(key, *value);
        fuzz::Session second(options);
        for (const auto& [key, value] : stored) {
            if (!storable(value)) continue;
            if (second.desktop->storedDefault(key) != value) __builtin_trap();
        }
    }
    return 0;
}
