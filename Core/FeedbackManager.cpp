/*
 * Turns a copy, cut or paste into a haptic tap and a short sound. Each public play function hands
 * its action and a haptic pattern to play(), which reads the settings from the user defaults,
 * performs the haptic, then fetches a player and starts it. Players are kept in a cache, filled by
 * a search through the app's resources, the bundle folder, a local sounds folder and last the
 * system sounds. The haptic and the sound are switched separately, and an action without a
 * loadable sound still gives its haptic.
 */
#include "Core/FeedbackManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Core/PreferencesManager.hpp"
#include "Core/SharedInstance.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

namespace fs = std::filesystem;

struct ActionSounds {
    const char* cacheKey;
    const char* name;
    // May carry a folder: "type3/copy3" is sought as sounds/type3/copy3.wav under the current
    // directory.
    const char* altName;
    const char* systemSound;
};

ActionSounds soundsFor(FeedbackAction action) {
    switch (action) {
        case FeedbackAction::copy:
            return {"copy", "type3_copy", "type3/copy3", "Tink"};
        case FeedbackAction::cut:
            return {"cut", "type3_cut", "type3/cut3", "Bottle"};
        case FeedbackAction::paste:
            return {"paste", "type3_paste", "type3/paste3", "Pop"};
    }
    // Reached only when the action holds a value outside the enumerators. With no default label
    // above, compilers can warn about an enumerator that lacks a case.
    return {"copy", "type3_copy", "type3/copy3", "Tink"};
}

// An absent key reads as on; these two are not registered.
bool boolOrTrue(const char* key) {
    const auto value = platform::defaults().object(key);
    return !value || value->boolValue();
}

// The error code overload does not throw on a failed check; such a file counts as absent and the
// search goes on.
bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

}  // namespace

FeedbackManager& FeedbackManager::shared() {
    return SharedInstance<FeedbackManager>::get();
}

void FeedbackManager::resetSharedForTesting() {
    SharedInstance<FeedbackManager>::reset();
}

FeedbackManager::FeedbackManager() {
    // Records which built-in theme is in use; nothing reads it back.
    auto& defaults = platform::defaults();
    // Once the marker reads "v1" both writes are skipped, so a later instance leaves a changed
    // theme alone.
    if (defaults.stringForKey(DefaultsKey::appliedType3Version) != "v1") {
        defaults.set(DefaultsKey::appliedType3Version, "v1");
        defaults.set(DefaultsKey::soundTheme, "type3");
    }
}

void FeedbackManager::playCopy() {
    play(FeedbackAction::copy, platform::HapticPattern::alignment);
}

void FeedbackManager::playCut() {
    play(FeedbackAction::cut, platform::HapticPattern::levelChange);
}

void FeedbackManager::playPaste() {
    play(FeedbackAction::paste, platform::HapticPattern::alignment);
}

bool FeedbackManager::isHapticEnabled() const {
    return boolOrTrue(DefaultsKey::hapticFeedback);
}

bool FeedbackManager::isSoundEnabled() const {
    return boolOrTrue(DefaultsKey::soundFeedback);
}

// Returns the stored number unclamped, so 3 comes back as 3.0; play() applies the limits. An
// absent value gives 0.5, while a stored 0 stays 0 and is then played at 0.01, not silently.
double FeedbackManager::soundVolume() const {
    const auto value = platform::defaults().object(DefaultsKey::soundVolume);
    if (!value) return 0.5;
    double volume;
    if (auto* d = value->get<double>())
        volume = *d;
    else if (auto* i = value->get<std::int64_t>())
        volume = double(*i);
    else if (auto* b = value->get<bool>())
        volume = *b ? 1 : 0;
    else
        return 0.5;  // text and collections are no volume
    // NaN would pass through both limits of the clamp and reach the player.
    return std::isnan(volume) ? 0.5 : volume;
}

void FeedbackManager::play(FeedbackAction action, platform::HapticPattern pattern) {
    if (isHapticEnabled())
        platform::haptics().performFeedbackPattern(pattern, platform::HapticPerformanceTime::now);
    if (!isSoundEnabled()) return;
    auto sound = player(action);
    if (!sound) return;
    // Limited before the narrowing, which is undefined for a double beyond the float range.
    sound->setVolume(float(std::max(std::min(soundVolume(), 1.0), 0.01)));
    sound->setCurrentTime(0);  // a sound still playing starts over
    sound->play();
}

std::shared_ptr<platform::SoundPlayer> FeedbackManager::player(FeedbackAction action) {
    const ActionSounds sounds = soundsFor(action);
    // Later actions get the same player object, which is why play() sets its volume and position
    // each time.
    if (auto it = playerCache.find(sounds.cacheKey); it != playerCache.end()) return it->second;
    auto loaded = loadPlayer(sounds.name, sounds.altName, sounds.systemSound);
    // Nothing is cached on a miss, so the search runs again at the next action.
    if (!loaded) return nullptr;
    loaded->prepareToPlay();
    playerCache.emplace(sounds.cacheKey, loaded);
    return loaded;
}

// For copy the order is type3_copy in all three places, then type3/copy3 in the same three, then
// Tink.aiff from the system folder. A file that is found but yields no player does not end the
// search.
std::shared_ptr<platform::SoundPlayer> FeedbackManager::loadPlayer(
    const std::string& name, const std::optional<std::string>& altName,
    const std::string& fallbackSystemSound) {
    auto& sound = platform::sound();
    std::vector<std::string> names{name};
    if (altName) names.push_back(*altName);
    // Every place is tried for one name before the next name.
    for (const std::string& candidate : names) {
        const std::string file = candidate + ".wav";
        if (auto resource = sound.urlForResource(candidate, "wav"))
            if (auto loaded = sound.makePlayer(*resource)) return loaded;
        if (auto bundle = sound.bundleURL()) {
            const fs::path inBundle = *bundle / "Contents" / "Resources" / file;
            if (fileExists(inBundle))
                if (auto loaded = sound.makePlayer(inBundle)) return loaded;
        }
        const fs::path local = sound.currentDirectoryPath() / "sounds" / file;
        if (fileExists(local))
            if (auto loaded = sound.makePlayer(local)) return loaded;
    }
    return loadSystemPlayer(fallbackSystemSound);
}

// A null result passes up through player() uncached, and play() then stops after the haptic.
std::shared_ptr<platform::SoundPlayer> FeedbackManager::loadSystemPlayer(const std::string& name) {
    const fs::path file = platform::sound().systemSoundsFolder() / (name + ".aiff");
    if (!fileExists(file)) return nullptr;
    return platform::sound().makePlayer(file);
}

}  // namespace lv
