/*
 * Records the sounds, beeps and haptics a program asks for instead of producing them, and lets the
 * desktop read the records back. makePlayer creates players that share one SoundLog with the sound
 * service; the log's mutex guards its lists, its clock and the players' positions. Positions are
 * never ticked forward: they are worked out from the dispatcher's uptime when someone asks.
 * Haptics keep a separate list under a lock of their own.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"

#include "Platform/Sim/Desktop/AudioFile.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lv::sim {

using platform::AXElement;
using platform::AXValue;
using platform::PropertyValue;

// Sound and haptics

namespace {

// What the sound service has done. Players share it with the desktop, so a player that outlives
// its desktop (held by a process-wide cache) records into this instead of freed memory.
struct SoundLog {
    std::mutex mutex;
    std::function<double()> clock;  // the desktop's uptime; cleared when the desktop goes
    std::vector<PlayedSound> played;
    std::vector<std::filesystem::path> opened;
    int beeps = 0;
    // Call with the mutex held, since the destructor of the sound service clears the clock under
    // it. Without a clock the time is 0.
    double now() const { return clock ? clock() : 0; }
};

// Plays nothing audible; keeps the position a real player would have as virtual time passes.
class SimSoundPlayer : public platform::SoundPlayer {
public:
    SimSoundPlayer(std::shared_ptr<SoundLog> log, std::filesystem::path file, double duration)
        : log_(std::move(log)), file_(std::move(file)), duration_(duration) {}

    bool prepareToPlay() override { return true; }
    void setVolume(float volume) override { volume_ = volume; }
    float volume() const override { return volume_; }
    void setCurrentTime(double seconds) override {
        std::lock_guard lock(log_->mutex);
        // Position and start time change together: elapsed time counts from startedAt_, so keeping
        // the old start would add time that passed before the seek.
        position_ = std::clamp(seconds, 0.0, duration_);
        startedAt_ = log_->now();
    }
    double currentTime() const override {
        std::lock_guard lock(log_->mutex);
        return positionAt(log_->now());
    }
    bool play() override {
        std::lock_guard lock(log_->mutex);
        const double now = log_->now();
        // Folds the time played so far into position_ before the start moves to now, so playing
        // again midway carries on from there. The log gets the position this play began at.
        position_ = positionAt(now);
        startedAt_ = now;
        playing_ = true;
        log_->played.push_back(PlayedSound{file_, volume_, position_});
        return true;
    }

private:
    // Needs the log's mutex held. With a duration of 2, playing from 0.5 at uptime 10 gives 1.5 at
    // uptime 11, and 0 from 11.5 on, where the sum reaches 2.
    double positionAt(double now) const {
        if (!playing_) return position_;
        const double at = position_ + (now - startedAt_);
        return at >= duration_ ? 0 : at;  // a finished sound rewinds to its start
    }

    std::shared_ptr<SoundLog> log_;
    std::filesystem::path file_;
    double duration_;
    float volume_ = 1;
    double position_ = 0;
    double startedAt_ = 0;
    bool playing_ = false;
};

}  // namespace

class SimDesktop::Sound : public platform::Sound {
public:
    explicit Sound(SimDesktop& d) : d_(d), log_(std::make_shared<SoundLog>()) {
        // Captures the dispatcher itself, not the desktop. The clock is called with the log's
        // mutex held, which works because uptime takes no lock.
        log_->clock = [&dispatch = *d.dispatch_] { return dispatch.uptime(); };
    }
    ~Sound() override {
        // The lock waits for a player that is reading the clock; later readers find it empty and
        // get 0.
        std::lock_guard lock(log_->mutex);
        log_->clock = nullptr;
    }

    std::shared_ptr<platform::SoundPlayer> makePlayer(const std::filesystem::path& file) override {
        const auto duration = audioFileDuration(file);
        // A file whose duration cannot be read gives no player and is not listed as opened.
        if (!duration) return nullptr;
        {
            std::lock_guard lock(log_->mutex);
            log_->opened.push_back(file);
        }
        return std::make_shared<SimSoundPlayer>(log_, file, *duration);
    }
    std::optional<std::filesystem::path> urlForResource(std::string_view name,
                                                        std::string_view extension) override {
        std::string file(name);
        if (!extension.empty()) file += "." + std::string(extension);
        // The first folder that has the file wins, so the order of bundleResourceFolders matters.
        // The error code form makes a missing or unreadable folder count as no match instead of
        // throwing.
        for (const auto& folder : d_.bundleResourceFolders) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(folder / file, ec)) return folder / file;
        }
        return std::nullopt;
    }
    std::optional<std::filesystem::path> bundleURL() override { return d_.bundleFolder; }
    std::filesystem::path currentDirectoryPath() override {
        if (d_.currentDirectory) return *d_.currentDirectory;
        std::error_code ec;
        // Answers an empty path, rather than throwing, when the directory cannot be read.
        return std::filesystem::current_path(ec);
    }
    std::filesystem::path systemSoundsFolder() override { return d_.systemSoundsFolder; }
    void beep() override {
        std::lock_guard lock(log_->mutex);
        ++log_->beeps;
    }

    // Hands the log out unlocked; callers take its mutex before reading.
    SoundLog& log() { return *log_; }

private:
    SimDesktop& d_;
    std::shared_ptr<SoundLog> log_;
};

class SimDesktop::Haptics : public platform::Haptics {
public:
    void performFeedbackPattern(platform::HapticPattern pattern,
                                platform::HapticPerformanceTime time) override {
        std::lock_guard lock(mutex_);
        performed_.push_back(PerformedHaptic{pattern, time});
    }
    std::vector<PerformedHaptic> performed() const {
        std::lock_guard lock(mutex_);
        return performed_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<PerformedHaptic> performed_;
};

std::unique_ptr<platform::Sound> SimDesktop::makeSound(SimDesktop& d) {
    return std::make_unique<Sound>(d);
}

std::unique_ptr<platform::Haptics> SimDesktop::makeHaptics() {
    return std::make_unique<Haptics>();
}

std::vector<PlayedSound> SimDesktop::playedSounds() const {
    // The cast relies on soundService_ being what makeSound built. The lock lasts until the
    // returned copy is complete.
    std::lock_guard lock(static_cast<Sound&>(*soundService_).log().mutex);
    return static_cast<Sound&>(*soundService_).log().played;
}

std::vector<std::filesystem::path> SimDesktop::openedSoundFiles() const {
    std::lock_guard lock(static_cast<Sound&>(*soundService_).log().mutex);
    return static_cast<Sound&>(*soundService_).log().opened;
}

int SimDesktop::beepCount() const {
    std::lock_guard lock(static_cast<Sound&>(*soundService_).log().mutex);
    return static_cast<Sound&>(*soundService_).log().beeps;
}

std::vector<PerformedHaptic> SimDesktop::performedHaptics() const {
    return static_cast<Haptics&>(*hapticsService_).performed();
}

}  // namespace lv::sim
