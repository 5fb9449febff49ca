#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Haptics.hpp"
#include "Platform/Sound.hpp"

namespace lv {

// What a sound confirms; picks the sound file and its system fallback.
enum class FeedbackAction { copy, cut, paste };

// Confirms every copy, cut and paste with a trackpad haptic and a short sound. Its settings are
// read afresh at every action. Main thread only.
class FeedbackManager {
public:
    static FeedbackManager& shared();
    // Drops the process-wide instance; the next shared() makes a new one on the platform then
    // installed.
    static void resetSharedForTesting();

    // Records the built-in sound theme once per user.
    FeedbackManager();
    FeedbackManager(const FeedbackManager&) = delete;
    FeedbackManager& operator=(const FeedbackManager&) = delete;

    void playCopy();
    // Also refuses a collect whose sentence is already collected.
    void playCut();
    void playPaste();

    bool isHapticEnabled() const;
    bool isSoundEnabled() const;
    double soundVolume() const;

    // The prepared player of the action; none when no sound file can be loaded.
    std::shared_ptr<platform::SoundPlayer> player(FeedbackAction action);

private:
    void play(FeedbackAction action, platform::HapticPattern pattern);
    static std::shared_ptr<platform::SoundPlayer> loadPlayer(
        const std::string& name, const std::optional<std::string>& altName,
        const std::string& fallbackSystemSound);
    static std::shared_ptr<platform::SoundPlayer> loadSystemPlayer(const std::string& name);

    std::map<std::string, std::shared_ptr<platform::SoundPlayer>> playerCache;
};

}  // namespace lv
