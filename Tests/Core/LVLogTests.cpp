#include "Core/LVLog.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Support/LogCapture.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for the life of the object, then puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
        if (name_ == "TZ") ::tzset();
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
        if (name_ == "TZ") ::tzset();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test logs to a file of its own in a fresh folder, in UTC, with the switch unset.
class LVLogTest : public SimTest {
protected:
    LVLogTest() {
        char tmpl[] = "/tmp/lvlog-test-XXXXXX";
        dir = ::mkdtemp(tmpl);
        logFile = dir / "lumivane.log";
        LVLog::resetForTesting(logFile.string());
    }
    ~LVLogTest() override {
        // Later tests must not inherit this test's decision or queue.
        LVLog::resetForTesting(suiteLogPath());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void log(const std::string& message) {
        LVLog::write([&] { return message; });
    }
    std::string contents() {
        sim().dispatch().runUntilIdle();
        return readFile(logFile);
    }

    fs::path dir;
    fs::path logFile;
    ScopedEnv debugVar{"LUMIVANE_DEBUG", std::nullopt};
    ScopedEnv tz{"TZ", "UTC0"};
};

TEST_F(LVLogTest, EnvironmentVariableWithAnyValueTurnsLoggingOnWhateverTheSetting) {
    for (const char* value : {"", "0", "1"}) {
        SCOPED_TRACE(std::string("LUMIVANE_DEBUG=\"") + value + "\"");
        ScopedEnv on("LUMIVANE_DEBUG", value);
        platform::defaults().set("debugLog", false);
        LVLog::resetForTesting(logFile.string());
        EXPECT_TRUE(LVLog::isEnabled());
    }
}

TEST_F(LVLogTest, SettingTurnsLoggingOnWhenVariableIsAbsent) {
    platform::defaults().set("debugLog", true);
    log("[unit] on");
    EXPECT_EQ(contents(), "[00:00:00.000] [unit] on\n");
}

TEST_F(LVLogTest, OffByDefaultCreatesNoFileAndNeverBuildsMessages) {
    int built = 0;
    LVLog::write([&] {
        ++built;
        return std::string("[unit] never");
    });
    sim().dispatch().runUntilIdle();
    EXPECT_FALSE(LVLog::isEnabled());
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(fs::exists(logFile));
}

TEST_F(LVLogTest, SettingChangedWhileRunningWaitsForNextStart) {
    log("[unit] before");  // decides: off
    platform::defaults().set("debugLog", true);
    int built = 0;
    LVLog::write([&] {
        ++built;
        return std::string("[unit] during");
    });
    EXPECT_FALSE(LVLog::isEnabled());
    EXPECT_EQ(built, 0);
    sim().dispatch().runUntilIdle();
    EXPECT_FALSE(fs::exists(logFile));

    LVLog::resetForTesting(logFile.string());  // the next start
    log("[unit] after");
    EXPECT_EQ(contents(), "[00:00:00.000] [unit] after\n");

    // Once on, switching the setting off changes nothing either.
    platform::defaults().set("debugLog", false);
    EXPECT_TRUE(LVLog::isEnabled());
}

TEST_F(LVLogTest, LinesAppearInOrderEachWithTheTimeTheyAreWritten) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    int built = 0;
    LVLog::write([&] {
        ++built;
        return std::string("[unit] first");
    });
    EXPECT_EQ(built, 1);  // built on the caller's thread, at the call
    log("[finish] second");
    EXPECT_EQ(contents(), "[00:00:00.000] [unit] first\n[00:00:00.000] [finish] second\n");

    // The stamp is the moment the logger writes, not the moment of the call.
    log("[unit] late");
    sim().dispatch().spendTime(2.5);
    EXPECT_EQ(contents(),
              "[00:00:00.000] [unit] first\n[00:00:00.000] [finish] second\n"
              "[00:00:02.500] [unit] late\n");
}

TEST_F(LVLogTest, StampIsLocalTimeOfDayToTheMillisecond) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    struct Case {
        const char* zone;
        double after;  // seconds of virtual time since the fixed start date (midnight UTC)
        const char* stamp;
    };
    const Case cases[] = {
        {"UTC0", 0.512, "[00:00:00.512] "},           {"UTC0", 0.001, "[00:00:00.001] "},
        {"UTC0", 59.9995, "[00:00:59.999] "},  // milliseconds are cut, never rounded up
        {"UTC0", 3723.004, "[01:02:03.004] "},        {"KST-9", 0.25, "[09:00:00.250] "},
        {"EST5", 13 * 3600 + 0.7, "[08:00:00.700] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " +" + std::to_string(c.after));
        ScopedEnv zone("TZ", c.zone);
        sim::SimDesktop fresh;
        fresh.install();
        fs::remove(logFile);
        LVLog::resetForTesting(logFile.string());
        log("[unit] x");
        fresh.dispatch().spendTime(c.after);
        fresh.dispatch().runUntilIdle();
        EXPECT_EQ(readFile(logFile), std::string(c.stamp) + "[unit] x\n");
        LVLog::resetForTesting(logFile.string());
        sim().install();
    }
}

TEST_F(LVLogTest, ExistingFileIsAppendedToNeverOverwritten) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    std::ofstream(logFile) << "earlier run\n";
    log("[unit] now");
    EXPECT_EQ(contents(), "earlier run\n[00:00:00.000] [unit] now\n");
}

TEST_F(LVLogTest, NewFileIsReadableByItsOwnerOnly) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    const mode_t oldMask = ::umask(0);  // even a permissive umask must not widen it
    log("[unit] private");
    sim().dispatch().runUntilIdle();
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat(logFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LVLogTest, PlantedLinkAtThePathIsNotFollowed) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "keep me\n";
    fs::create_symlink(victim, logFile);
    log("[unit] must not land in the victim");
    log("[unit] nor this");
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(readFile(victim), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(logFile));

    // A link to a missing file must not create that file either.
    fs::remove(logFile);
    fs::remove(victim);
    fs::create_symlink(victim, logFile);
    log("[unit] dangling");
    sim().dispatch().runUntilIdle();
    EXPECT_FALSE(fs::exists(victim));
}

TEST_F(LVLogTest, UnopenableFileDropsTheLineAndTheNextLineTriesAgain) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    fs::create_directory(logFile);  // a folder where the file should be
    log("[unit] dropped");
    sim().dispatch().runUntilIdle();
    fs::remove(logFile);
    log("[unit] kept");
    EXPECT_EQ(contents(), "[00:00:00.000] [unit] kept\n");
}

TEST_F(LVLogTest, NulEndsTheMessageButNotTheLine) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    log(std::string("[unit] cut\0hidden", 17));
    log(std::string("\0all hidden", 11));
    log("[unit] next");
    EXPECT_EQ(contents(),
              "[00:00:00.000] [unit] cut\n[00:00:00.000] \n[00:00:00.000] [unit] next\n");
}

TEST_F(LVLogTest, MessagesKeepTheirUtf8Bytes) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    log("[Overlay.show] 문장 → ✓");
    EXPECT_EQ(contents(), "[00:00:00.000] [Overlay.show] 문장 → ✓\n");
}

TEST_F(LVLogTest, LineBreaksInTheMessageAreEscapedSoEachCallIsOneLine) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    // A page's text can hold any of these; none may start a line of its own in the log.
    log("[unit] a\nb\r\nc\vd\fe");
    log("[unit] next\xC2\x85line\xE2\x80\xA8sep\xE2\x80\xA9para \xE2\x80\xA6 kept");
    EXPECT_EQ(contents(),
              "[00:00:00.000] [unit] a\\nb\\r\\nc\\vd\\fe\n"
              "[00:00:00.000] [unit] next\\u0085line\\u2028sep\\u2029para \xE2\x80\xA6 kept\n");
}

// The path lies in a shared folder: whatever another user put there must not receive lines.
TEST_F(LVLogTest, AnythingButOurOwnSingleLinkRegularFileDropsTheLine) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false: cannot be arranged here
        std::string expected;         // what the path holds afterwards
    };
    const Case cases[] = {
        {"FIFO without a reader (must not block)",
         [&] { return ::mkfifo(logFile.c_str(), 0666) == 0; }, ""},
        {"hard link to another file",
         [&] {
             std::ofstream(dir / "other") << "other\n";
             fs::create_hard_link(dir / "other", logFile);
             return true;
         },
         "other\n"},
        {"file of another user",
         [&] {
             std::ofstream(logFile) << "theirs\n";
             ::chmod(logFile.c_str(), 0666);
             return ::geteuid() == 0 && ::chown(logFile.c_str(), 12345, 12345) == 0;
         },
         "theirs\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        if (!c.plant()) continue;
        log("[unit] must be dropped");
        sim().dispatch().runUntilIdle();
        if (c.expected.empty()) {
            EXPECT_FALSE(fs::is_regular_file(logFile));
        } else {
            EXPECT_EQ(readFile(logFile), c.expected);
        }
    }
    // Our own file again: the next line lands.
    fs::remove_all(dir);
    fs::create_directory(dir);
    log("[unit] kept");
    EXPECT_EQ(contents(), "[00:00:00.000] [unit] kept\n");
}

// In real time the logger's queue has a thread of its own that reads the dispatcher's clock; the
// session going away must stop it first (ThreadSanitizer saw the race), and a line written after
// that is dropped instead of reaching the gone dispatcher.
TEST_F(LVLogTest, SessionEndingWhileLinesAreQueuedStopsTheLoggerFirst) {
    ScopedEnv on("LUMIVANE_DEBUG", "");
    {
        sim::SimDesktop::Options options;
        options.mode = sim::SimDispatch::Mode::realTime;
        sim::SimDesktop session(options);
        session.install();
        LVLog::resetForTesting(logFile.string());
        for (int i = 0; i < 200; ++i)
            log("[unit] line " + std::to_string(i));
    }
    log("[unit] after the session");
    sim().install();
    const std::string written = readFile(logFile);
    EXPECT_EQ(written.find("after the session"), std::string::npos);
    // Lines that were ready when the session ended were written whole.
    EXPECT_TRUE(written.empty() || written.back() == '\n');
    LVLog::resetForTesting(logFile.string());
}

// Whether logging is on is read from the session's settings.
using LVLogCost = SimTest;

TEST_F(LVLogCost, WriteWithLoggingOffTakesAnyCallableAndNeverCallsIt) {
    // The message is a template argument: no std::function is built for a call that logs nothing.
    LVLog::resetForTesting(suiteLogPath());
    ASSERT_FALSE(LVLog::isEnabled());
    struct MoveOnly {
        std::unique_ptr<int> held = std::make_unique<int>(1);
        std::string operator()() const { throw std::logic_error("built with logging off"); }
    };
    EXPECT_NO_THROW(LVLog::write(MoveOnly{}));
}

}  // namespace
}  // namespace lv::test
