/*
 * Checks which haptic and which sound copy, cut and paste give, and how the settings, the volume
 * and the file search steer them. The fixture points the search folders into a temporary folder,
 * where the tests write short silent sounds or files without audio. They then call the play
 * methods and compare what the simulator recorded as performed, played and opened. Switches and
 * volume are read at each action, while the theme is recorded once, when a manager is constructed.
 */
#include "Core/FeedbackManager.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using platform::HapticPattern;
using platform::HapticPerformanceTime;
using platform::PropertyValue;

// Low byte first, as WAV wants it. Shifting instead of copying memory gives the same file whatever
// the host's byte order: 0x1234 is written as 34 12.
void put16le(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(b, 2);
}
void put32le(std::ofstream& out, std::uint32_t v) {
    put16le(out, std::uint16_t(v & 0xFFFF));
    put16le(out, std::uint16_t(v >> 16));
}
void put16be(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v >> 8), char(v & 0xFF)};
    out.write(b, 2);
}
// High half first, for AIFF: 44100, or 0x0000AC44, is written as 00 00 AC 44, where put32le gives
// 44 AC 00 00.
void put32be(std::ofstream& out, std::uint32_t v) {
    put16be(out, std::uint16_t(v >> 16));
    put16be(out, std::uint16_t(v & 0xFFFF));
}

// Silent 16-bit mono sounds at 44.1 kHz.
void writeWav(const fs::path& file, double seconds) {
    const std::uint32_t frames = std::uint32_t(44100 * seconds);
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    // Counts everything after this field: 4 bytes for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36, then 2 bytes a frame. A sound of 0.1 s has 4410 frames, so the
    // size is 36 + 8820 = 8856.
    put32le(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32le(out, 16);
    put16le(out, 1);  // PCM
    put16le(out, 1);
    put32le(out, 44100);
    // Bytes per second, which must agree with the fields around it: 44100 frames of one 2 byte
    // sample each.
    put32le(out, 44100 * 2);
    put16le(out, 2);
    put16le(out, 16);
    out.write("data", 4);
    put32le(out, frames * 2);
    // Two bytes a frame make the length even for any duration, so the chunk needs no padding byte.
    out.write(std::string(frames * 2, '\0').data(), frames * 2);
}

void writeAiff(const fs::path& file, double seconds) {
    const std::uint32_t frames = std::uint32_t(44100 * seconds);
    std::ofstream out(file, std::ios::binary);
    out.write("FORM", 4);
    // Counts what follows this field: 4 for AIFF, 26 for the COMM chunk with its header, 16 for
    // the SSND header with its two leading fields, then the samples. For 0.1 s that is 46 + 8820 =
    // 8866.
    put32be(out, 4 + 26 + 16 + frames * 2);
    out.write("AIFFCOMM", 8);
    put32be(out, 18);
    put16be(out, 1);
    put32be(out, frames);
    put16be(out, 16);
    // The length is passed explicitly because the literal contains zero bytes, at which a text
    // function would stop.
    out.write("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);  // 44100 as an 80-bit float
    out.write("SSND", 4);
    // The extra 8 bytes are the offset and block size fields, the two zeros written next.
    put32be(out, 8 + frames * 2);
    put32be(out, 0);
    put32be(out, 0);
    out.write(std::string(frames * 2, '\0').data(), frames * 2);
}

// The places a sound file can be, in the order they are searched.
enum class Place { bundleResource, bundleContents, currentDirectory, system };

struct SoundFile {
    Place place;
    std::string name;
    bool audio = true;  // false: a file of that name that holds no audio
};

class FeedbackManagerTest : public SimTest {
protected:
    // Keeps the simulator's own resource folders before the body replaces them, so that a test can
    // put them back and play the sounds that ship.
    FeedbackManagerTest() : shipped(sim().bundleResourceFolders) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together give a folder of its own to each test, even when
        // several test processes run at once. A leftover of the same name is removed first, so no
        // old file can be found by a search.
        root = fs::path(testing::TempDir()) /
               ("feedback-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
        sim().bundleResourceFolders = {root / "bundle-resources"};
        sim().bundleFolder = root / "Lumivane.app";
        sim().currentDirectory = root / "cwd";
        sim().systemSoundsFolder = root / "System" / "Library" / "Sounds";
    }
    ~FeedbackManagerTest() override {
        FeedbackManager::resetSharedForTesting();
        // With an error code remove_all reports failure without throwing, and an exception leaving
        // a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Gives the path at which the search is expected to look. A name may hold a slash: type3/copy3
    // in the current directory becomes cwd/sounds/type3/copy3.wav. System sounds end in .aiff, the
    // others in .wav.
    fs::path pathOf(Place place, const std::string& name) const {
        switch (place) {
            case Place::bundleResource:
                return root / "bundle-resources" / (name + ".wav");
            case Place::bundleContents:
                return root / "Lumivane.app" / "Contents" / "Resources" / (name + ".wav");
            case Place::currentDirectory:
                return root / "cwd" / "sounds" / (name + ".wav");
            case Place::system:
                return root / "System" / "Library" / "Sounds" / (name + ".aiff");
        }
        return {};
    }

    // Creates the missing folders first, including one that is part of the name, and picks the
    // format by place so that the content agrees with the extension from pathOf(). With audio
    // false the file exists but cannot be opened as a sound.
    fs::path put(const SoundFile& f, double seconds = 0.1) {
        const fs::path file = pathOf(f.place, f.name);
        fs::create_directories(file.parent_path());
        if (!f.audio)
            std::ofstream(file) << "not a sound";
        else if (f.place == Place::system)
            writeAiff(file, seconds);
        else
            writeWav(file, seconds);
        return file;
    }

    // Empties the places between the cases of one test but keeps root. A folder that was never
    // created is no error for remove_all.
    void clearPlaces() {
        for (const char* folder : {"bundle-resources", "Lumivane.app", "cwd", "System"})
            fs::remove_all(root / folder);
    }

    std::optional<fs::path> lastPlayed() const {
        const auto played = desktop->playedSounds();
        if (played.empty()) return std::nullopt;
        return played.back().file;
    }

    platform::Defaults& defaults() { return platform::defaults(); }

    std::vector<fs::path> shipped;
    fs::path root;
};

TEST_F(FeedbackManagerTest, SettingsSwitchHapticAndSoundApart) {
    put({Place::currentDirectory, "type3_copy"});
    struct Case {
        std::optional<PropertyValue> haptic, sound;
        bool hapticOn, soundOn;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {false, true, false, true},
        {true, false, true, false},
        {false, false, false, false},
        {0, "YES", false, true},  // the platform's Boolean readings
    };
    // One manager serves all the cases, so a setting that was read only at construction would fail
    // from the second case on.
    FeedbackManager feedback;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "haptic " << c.hapticOn << ", sound " << c.soundOn);
        // An absent setting has to be removed explicitly, or the value of the case before would
        // still be stored.
        if (c.haptic)
            defaults().set("hapticFeedback", *c.haptic);
        else
            defaults().removeObject("hapticFeedback");
        if (c.sound)
            defaults().set("soundFeedback", *c.sound);
        else
            defaults().removeObject("soundFeedback");
        EXPECT_EQ(feedback.isHapticEnabled(), c.hapticOn);
        EXPECT_EQ(feedback.isSoundEnabled(), c.soundOn);

        // The simulator's records grow through the whole test, so each case compares against the
        // counts from just before its action.
        const auto hapticsBefore = sim().performedHaptics().size();
        const auto soundsBefore = sim().playedSounds().size();
        feedback.playCopy();
        EXPECT_EQ(sim().performedHaptics().size() - hapticsBefore, c.hapticOn ? 1u : 0u);
        EXPECT_EQ(sim().playedSounds().size() - soundsBefore, c.soundOn ? 1u : 0u);
    }
}

TEST_F(FeedbackManagerTest, HapticPatternFollowsTheActionEvenWithoutSounds) {
    // No sound file was written for this test, so each action's search ends in a miss. The haptics
    // must come all the same.
    FeedbackManager feedback;
    feedback.playCopy();
    feedback.playCut();
    feedback.playPaste();
    const auto haptics = sim().performedHaptics();
    ASSERT_EQ(haptics.size(), 3u);
    EXPECT_EQ(haptics[0].pattern, HapticPattern::alignment);
    EXPECT_EQ(haptics[1].pattern, HapticPattern::levelChange);
    EXPECT_EQ(haptics[2].pattern, HapticPattern::alignment);
    for (const auto& h : haptics)
        EXPECT_EQ(h.time, HapticPerformanceTime::now);
    EXPECT_TRUE(sim().playedSounds().empty());
    EXPECT_EQ(feedback.player(FeedbackAction::copy), nullptr);
}

TEST_F(FeedbackManagerTest, VolumeIsReadAtEverySoundAndLimited) {
    put({Place::currentDirectory, "type3_paste"});
    struct Case {
        const char* label;
        std::optional<PropertyValue> stored;
        double volume;  // as read
        float played;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // soundVolume() returns the stored number unlimited, and only the played volume is held
    // between 0.01 and 1.0: 1.5 reads as 1.5 but plays at 1.0, and 0 plays at 0.01 rather than
    // silent. NaN and values that are not numbers fall back to 0.5. That includes the text 0.8,
    // which is not parsed, whereas true counts as 1.
    const Case cases[] = {
        {"absent", std::nullopt, 0.5, 0.5f},
        {"0.3", 0.3, 0.3, 0.3f},
        {"0", 0.0, 0.0, 0.01f},
        {"integer 1", 1, 1.0, 1.0f},
        {"1.5", 1.5, 1.5, 1.0f},
        {"-2", -2.0, -2.0, 0.01f},
        {"1e300", 1e300, 1e300, 1.0f},
        {"true", true, 1.0, 1.0f},
        {"numeric text", "0.8", 0.5, 0.5f},
        {"text", "loud", 0.5, 0.5f},
        {"array", PropertyValue::Array{0.2}, 0.5, 0.5f},
        {"NaN", nan, 0.5, 0.5f},
    };
    FeedbackManager feedback;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.stored)
            defaults().set("soundVolume", *c.stored);
        else
            defaults().removeObject("soundVolume");
        EXPECT_EQ(feedback.soundVolume(), c.volume);
        feedback.playPaste();
        ASSERT_FALSE(sim().playedSounds().empty());
        EXPECT_EQ(sim().playedSounds().back().volume, c.played);
    }
}

TEST_F(FeedbackManagerTest, ThemeIsRecordedOnceAtCreation) {
    struct Case {
        const char* label;
        std::optional<PropertyValue> version, theme;
        std::optional<PropertyValue> expectedVersion, expectedTheme;
    };
    // Only a stored version equal to v1 leaves the theme alone, even when it is absent. Any other
    // record, such as v0 or the number 1, is replaced, and a chosen theme is then overwritten:
    // classic becomes type3.
    const Case cases[] = {
        {"a fresh user", std::nullopt, std::nullopt, "v1", "type3"},
        {"a later launch", "v1", std::nullopt, "v1", std::nullopt},
        {"a later launch with a theme", "v1", "classic", "v1", "classic"},
        {"an older record", "v0", "classic", "v1", "type3"},
        {"a number", 1, std::nullopt, "v1", "type3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (auto [key, value] :
             {std::pair{"appliedType3Version", c.version}, std::pair{"soundTheme", c.theme}}) {
            if (value)
                defaults().set(key, *value);
            else
                defaults().removeObject(key);
        }
        FeedbackManager feedback;
        EXPECT_EQ(sim().storedDefault("appliedType3Version"), c.expectedVersion);
        EXPECT_EQ(sim().storedDefault("soundTheme"), c.expectedTheme);
    }

    // The shared instance is made at its first use, and its actions write nothing.
    defaults().removeObject("appliedType3Version");
    defaults().removeObject("soundTheme");
    FeedbackManager::resetSharedForTesting();
    int writes = 0;
    // Added after the removals above so that they are not counted, which leaves the two writes of
    // the constructor, version and theme. It captures a local by reference and so has to be
    // removed before the test ends.
    const int token = defaults().addChangeObserver([&] { ++writes; });
    FeedbackManager& feedback = FeedbackManager::shared();
    EXPECT_EQ(&feedback, &FeedbackManager::shared());
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(sim().storedDefault("appliedType3Version"), PropertyValue("v1"));
    EXPECT_EQ(sim().storedDefault("soundTheme"), PropertyValue("type3"));
    feedback.playCopy();
    feedback.playCut();
    EXPECT_EQ(writes, 2);
    defaults().removeChangeObserver(token);
}

TEST_F(FeedbackManagerTest, SearchesEveryPlaceForTheFirstNameBeforeTheSecond) {
    struct Case {
        const char* label;
        std::vector<SoundFile> files;
        std::optional<SoundFile> expected;
    };
    // The search goes name by name, not folder by folder: type3_copy is tried in all three places
    // before type3/copy3 in any, and the system sound comes last. A file that holds no audio
    // counts as missing, so the search moves on.
    const Case cases[] = {
        {"the bundle's resource first",
         {{Place::bundleResource, "type3_copy"},
          {Place::bundleContents, "type3_copy"},
          {Place::currentDirectory, "type3_copy"}},
         SoundFile{Place::bundleResource, "type3_copy"}},
        {"the bundle's Contents/Resources next",
         {{Place::bundleContents, "type3_copy"}, {Place::currentDirectory, "type3_copy"}},
         SoundFile{Place::bundleContents, "type3_copy"}},
        {"then sounds/ of the current directory",
         {{Place::currentDirectory, "type3_copy"}, {Place::system, "Tink"}},
         SoundFile{Place::currentDirectory, "type3_copy"}},
        {"the first name anywhere beats the second name in the bundle",
         {{Place::bundleResource, "type3/copy3"}, {Place::currentDirectory, "type3_copy"}},
         SoundFile{Place::currentDirectory, "type3_copy"}},
        {"the second name when the first is nowhere",
         {{Place::currentDirectory, "type3/copy3"}, {Place::system, "Tink"}},
         SoundFile{Place::currentDirectory, "type3/copy3"}},
        {"files that hold no audio are skipped",
         {{Place::bundleResource, "type3_copy", false},
          {Place::bundleContents, "type3_copy", false},
          {Place::bundleContents, "type3/copy3"}},
         SoundFile{Place::bundleContents, "type3/copy3"}},
        {"the system sound last",
         {{Place::currentDirectory, "type3_copy", false}, {Place::system, "Tink"}},
         SoundFile{Place::system, "Tink"}},
        {"another system sound is no fallback for copy",
         {{Place::system, "Pop"}, {Place::system, "Bottle"}},
         std::nullopt},
        {"nothing readable anywhere", {{Place::system, "Tink", false}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        clearPlaces();
        for (const SoundFile& f : c.files)
            put(f);
        // A new manager for each case, because one that has loaded a player keeps it and would not
        // search again.
        FeedbackManager feedback;
        const auto before = sim().playedSounds().size();
        feedback.playCopy();
        if (c.expected) {
            ASSERT_EQ(sim().playedSounds().size(), before + 1);
            EXPECT_EQ(lastPlayed(), pathOf(c.expected->place, c.expected->name));
        } else {
            EXPECT_EQ(sim().playedSounds().size(), before);
        }
    }

    // A process that runs outside a bundle still finds the current directory's sounds.
    clearPlaces();
    sim().bundleFolder.reset();
    const fs::path local = put({Place::currentDirectory, "type3_copy"});
    FeedbackManager().playCopy();
    EXPECT_EQ(lastPlayed(), local);
}

TEST_F(FeedbackManagerTest, EachActionPlaysItsOwnSound) {
    struct Case {
        FeedbackAction action;
        const char* bundled;
        const char* system;
    };
    const Case cases[] = {
        {FeedbackAction::copy, "type3_copy.wav", "Tink.aiff"},
        {FeedbackAction::cut, "type3_cut.wav", "Bottle.aiff"},
        {FeedbackAction::paste, "type3_paste.wav", "Pop.aiff"},
    };
    auto play = [](FeedbackManager& feedback, FeedbackAction action) {
        switch (action) {
            case FeedbackAction::copy:
                return feedback.playCopy();
            case FeedbackAction::cut:
                return feedback.playCut();
            case FeedbackAction::paste:
                return feedback.playPaste();
        }
    };

    // The sounds that ship in the bundle.
    sim().bundleResourceFolders = shipped;
    {
        // Lives only in this block, so the players it loaded from the shipped sounds cannot serve
        // the second half.
        FeedbackManager feedback;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bundled);
            play(feedback, c.action);
            ASSERT_TRUE(lastPlayed());
            EXPECT_EQ(lastPlayed()->filename(), c.bundled);
            EXPECT_EQ(lastPlayed()->parent_path().filename(), "sounds");
        }
    }

    // Without them, the system's own sounds.
    sim().bundleResourceFolders = {root / "bundle-resources"};
    // Glass and Basso belong to no action; they are there to show that the fallback goes by name
    // and does not take just any system sound.
    for (const char* name : {"Tink", "Bottle", "Pop", "Glass", "Basso"})
        put({Place::system, name});
    FeedbackManager feedback;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        play(feedback, c.action);
        EXPECT_EQ(lastPlayed(), sim().systemSoundsFolder / c.system);
    }
}

TEST_F(FeedbackManagerTest, PlayerIsLoadedOnceAndAMissIsSearchedAgain) {
    FeedbackManager feedback;
    feedback.playCopy();
    EXPECT_TRUE(sim().playedSounds().empty());

    // A file that appears after a miss is found at the next action.
    const fs::path copy = put({Place::currentDirectory, "type3_copy"});
    feedback.playCopy();
    EXPECT_EQ(lastPlayed(), copy);

    // From then on the prepared player serves, even when the file is gone.
    const auto player = feedback.player(FeedbackAction::copy);
    ASSERT_NE(player, nullptr);
    fs::remove(copy);
    feedback.playCopy();
    feedback.playCopy();
    EXPECT_EQ(feedback.player(FeedbackAction::copy), player);
    EXPECT_EQ(sim().playedSounds().size(), 3u);
    // Three sounds were played but the file was opened once: the player loaded by the second
    // playCopy() served the two calls after the file was deleted.
    EXPECT_EQ(sim().openedSoundFiles(), std::vector<fs::path>{copy});

    // Each action keeps a player of its own.
    const fs::path cut = put({Place::currentDirectory, "type3_cut"});
    feedback.playCut();
    EXPECT_EQ(lastPlayed(), cut);
    EXPECT_EQ(sim().openedSoundFiles(), (std::vector<fs::path>{copy, cut}));
}

TEST_F(FeedbackManagerTest, ASoundStillPlayingStartsOver) {
    // Long enough to be still playing when the second call comes at 0.1 s. That call has to rewind
    // the same player to 0, since going on from 0.1 would give a quick second copy no sound of its
    // own.
    put({Place::currentDirectory, "type3_copy"}, 0.5);
    FeedbackManager feedback;
    feedback.playCopy();
    sim().dispatch().advance(0.1);
    const auto player = feedback.player(FeedbackAction::copy);
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->currentTime(), 0.1, 1e-9);  // still playing
    feedback.playCopy();
    const auto played = sim().playedSounds();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].startTime, 0);
}

}  // namespace
}  // namespace lv::test
