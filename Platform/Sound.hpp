#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace lv::platform {

// A player of one short sound file, loaded whole. Used on the main thread.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Loads the audio ahead of the first play so that it starts without delay.
    virtual bool prepareToPlay() = 0;
    // 0 (silent) to 1 (full).
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // The playback position in seconds; setting it while playing jumps there.
    virtual void setCurrentTime(double seconds) = 0;
    virtual double currentTime() const = 0;
    // Starts playing from the current position; answers false when the sound cannot play.
    virtual bool play() = 0;
};

// Short sounds: players for sound files and the places such files are found.
class Sound {
public:
    virtual ~Sound() = default;

    // A player for the audio file at `file`; none when the file is missing or holds no audio
    // the system can read.
    virtual std::shared_ptr<SoundPlayer> makePlayer(const std::filesystem::path& file) = 0;

    // The main bundle's resource `name`.`extension`; none when the bundle has no such resource.
    virtual std::optional<std::filesystem::path> urlForResource(std::string_view name,
                                                                std::string_view extension) = 0;
    // The main bundle's own folder (the one holding "Contents/").
    virtual std::optional<std::filesystem::path> bundleURL() = 0;
    // The process's current directory.
    virtual std::filesystem::path currentDirectoryPath() = 0;
    // The folder of the system's alert sounds ("Tink.aiff" and the like).
    virtual std::filesystem::path systemSoundsFolder() = 0;

    // The system alert sound.
    virtual void beep() = 0;
};

}  // namespace lv::platform
