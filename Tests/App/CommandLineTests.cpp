// The executable as a person types it: every bad invocation ends at once with one clear line on
// stderr and status 2; a real-time run ends cleanly on a signal. Each run has a generous
// time-out, so a hang fails instead of stalling the suite.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace lv::test {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(LV_BUILD_DIR) + "/lumivane";
const std::string kScenarios = std::string(LV_SOURCE_DIR) + "/Tests/Scenarios";

struct RunOutcome {
    int status = -1;
    std::string output;  // stderr, or stdout with `stdoutToo`
};

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

RunOutcome run(const std::string& args, bool stdoutToo = false) {
    const std::string command = "timeout -k 5 120 " + quoted(kBinary) + " " + args +
                                (stdoutToo ? " 2>&1" : " 2>&1 >/dev/null") + " </dev/null";
    RunOutcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        o.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("lv-cli-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(CommandLine, EveryBadInvocationSaysWhyInOneLineWithStatus2) {
    const std::string copy = quoted(kScenarios + "/copy.session");
    const std::string desktop = quoted(kScenarios + "/desktop.json");
    const std::string folder = quoted(dir.string());
    const std::string badLine = quoted(write("bad.session", "move 1 2\nwiat 3\n"));
    const std::string longWait = quoted(write("long.session", "wait 1000000000\n"));
    const std::string manyClicks = quoted(write("clicks.session", "click 2000000000\n"));
    const std::string notJson = quoted(write("broken.json", "{\"screens\": ["));
    const std::string tooLarge =
        quoted(write("large.json", "{\"screens\": [{\"frame\":\n [0, 0, 1e309, 9]}]}"));
    const std::string aFile = quoted(write("a-file", ""));
    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string args;
        std::string message;  // how the one line on stderr begins
    } cases[] = {
        {"--scirpt " + copy, "lumivane: unknown option --scirpt (lumivane --help lists them)\n"},
        {"--verbose", "lumivane: unknown option --verbose (lumivane --help lists them)\n"},
        {"stray", "lumivane: unexpected argument stray (lumivane --help lists the options)\n"},
        {"--desktop", "lumivane: --desktop needs a desktop file\n"},
        {"--script", "lumivane: --script needs a session script\n"},
        {"--script " + copy + " --out", "lumivane: --out needs a folder\n"},
        {"--desktop --script " + copy, "lumivane: --desktop needs a desktop file\n"},
        {"--tab", "lumivane: --tab needs a page\n"},
        // An empty value (an unset variable in a calling script) is no value, not the flag
        // left out.
        {"--script ''", "lumivane: --script needs a session script, not an empty name\n"},
        {"--desktop '' --script " + copy,
         "lumivane: --desktop needs a desktop file, not an empty name\n"},
        {"--script '' --out " + folder,
         "lumivane: --script needs a session script, not an empty name\n"},
        {"--script " + copy + " --out ''", "lumivane: --out needs a folder, not an empty name\n"},
        {"--settings --tab ''", "lumivane: --tab needs a page, not an empty name\n"},
        {"--settings --tab", "lumivane: --tab needs a page\n"},
        {"--tab --settings", "lumivane: --tab needs a page\n"},
        {"--script " + copy + " --script " + copy,
         "lumivane: --script is given twice (lumivane --help lists the options)\n"},
        {"--settings --settings", "lumivane: --settings is given twice"},
        {"--out " + folder, "lumivane: --out goes with --script"},
        {"--script " + folder,
         "lumivane: --script " + dir.string() + " is a folder, not a session script\n"},
        {"--desktop " + folder + " --script " + copy,
         "lumivane: --desktop " + dir.string() + " is a folder, not a desktop file\n"},
        {"--script " + quoted((dir / "missing.session").string()),
         "lumivane: --script " + (dir / "missing.session").string() +
             ": No such file or directory\n"},
        {"--desktop " + quoted((dir / "missing.json").string()),
         "lumivane: --desktop " + (dir / "missing.json").string() +
             ": No such file or directory\n"},
        {"--script " + copy + " --out " + aFile,
         "lumivane: --out " + (dir / "a-file").string() + " is not a folder\n"},
        // Files that are no files would never end, or never begin.
        {"--script /dev/zero", "lumivane: --script /dev/zero is not a regular file\n"},
        {"--desktop /dev/zero", "lumivane: --desktop /dev/zero is not a regular file\n"},
        {"--script " + quoted(pipe), "lumivane: --script " + pipe + " is not a regular file\n"},
        {"--desktop " + quoted(pipe), "lumivane: --desktop " + pipe + " is not a regular file\n"},
        // A folder that cannot take the pictures is found before anything plays (/proc refuses
        // even root), with the reason, which for root and for others differs.
        {"--script " + copy + " --out /proc", "lumivane: --out /proc cannot be written: "},
        {"--script " + copy + " --out /proc/self",
         "lumivane: --out /proc/self cannot be written: "},
        {"--script " + copy + " --out /proc/lumivane/a",
         "lumivane: --out /proc/lumivane/a cannot be made: "},
        {"--verify-chrome --script " + copy,
         "lumivane: --verify-chrome runs the self-check on its own; it does not take --script\n"},
        {"--script " + badLine,
         "lumivane: " + (dir / "bad.session").string() + ":2: unknown command \"wiat\"\n"},
        {"--desktop " + desktop + " --script " + longWait,
         "lumivane: " + (dir / "long.session").string() +
             ":1: wait takes at most one day (86400 seconds)\n"},
        {"--script " + manyClicks, "lumivane: " + (dir / "clicks.session").string() +
                                       ":1: click takes at most 100 clicks at once\n"},
        // A file that is no JSON says where it stops being JSON, in the program's words.
        {"--desktop " + notJson + " --script " + copy,
         "lumivane: " + (dir / "broken.json").string() +
             ":1:14: the file ends before its JSON is complete\n"},
        {"--desktop " + tooLarge + " --script " + copy,
         "lumivane: " + (dir / "large.json").string() + ":2:9: the number 1e309 is too large\n"},
    };
    for (const auto& c : cases) {
        const RunOutcome o = run(c.args);
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_EQ(o.output.substr(0, c.message.size()), c.message) << c.args;
        EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << c.args << o.output;
        EXPECT_EQ(o.output.find("json.exception"), std::string::npos) << o.output;
    }
}

// A folder that is not there yet is made for the pictures, with its parents.
TEST_F(CommandLine, OutMakesItsFolderWithItsParents) {
    const auto out = dir / "new" / "pictures";
    const std::string script = quoted(write("snap.session", "snapshot here\n"));
    const RunOutcome o = run("--script " + script + " --out " + quoted(out.string()));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_TRUE(fs::exists(out / "here.png")) << o.output;
}

TEST_F(CommandLine, HelpNamesTheFlagsThePagesAndTheScriptLanguage) {
    const RunOutcome o = run("--help", true);
    EXPECT_EQ(o.status, 0);
    for (const char* part :
         {"--desktop", "--script", "--out", "--verify-chrome", "--settings", "--tab",
          "Appearance     \"Feedback & Sound\"", "Excluded       \"Excluded Apps\"", "About",
          "/tmp/lumivane.log", "real time", "docs/session-scripts.md"})
        EXPECT_NE(o.output.find(part), std::string::npos) << part;
}

// A real-time run of the program at the settings' About page, its stderr on `err`.
pid_t startRealTime(int err) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(err, 2);
    // Only calls that are safe between fork and exec in a threaded process.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    execl(kBinary.c_str(), kBinary.c_str(), "--settings", "--tab", "about",
          static_cast<char*>(nullptr));
    _exit(127);
}

// The status the run ended with; a run that ignores the signal fails here instead of hanging.
int statusAfter(pid_t pid, int signal) {
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1200 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the run did not end on signal " << signal;
    }
    EXPECT_TRUE(WIFEXITED(status)) << signal;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without a script the desktop runs in real time and says so; SIGINT, SIGTERM and SIGHUP (the
// terminal closed) end it with status 0.
TEST_F(CommandLine, ARealTimeRunSaysSoAndEndsCleanlyOnASignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = startRealTime(err[1]);
        ASSERT_GE(pid, 0);
        close(err[1]);
        // The notice's line; a sanitizer may print lines of its own before it.
        const std::string notice = "lumivane: no --script";
        std::string said;
        char c;
        while (read(err[0], &c, 1) == 1) {
            said += c;
            if (c != '\n') continue;
            if (said.rfind(notice, 0) == 0) break;
            said.clear();
        }
        EXPECT_EQ(said,
                  "lumivane: no --script: the simulated desktop runs in real time until "
                  "interrupted (Ctrl-C)\n");
        kill(pid, signal);
        const int status = statusAfter(pid, signal);
        // What the run said after its notice (a sanitizer's report, say), to show with a failure.
        std::string rest;
        while (read(err[0], &c, 1) == 1)
            rest += c;
        EXPECT_EQ(status, 0) << signal << "\n" << rest;
        close(err[0]);
    }
}

// A signal while the desktop is still being built ends the run the same way: it is sent as
// soon as the process catches it, long before the desktop stands.
TEST_F(CommandLine, ASignalDuringStartUpEndsARealTimeRunCleanly) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const int null = open("/dev/null", O_WRONLY);
        const pid_t pid = startRealTime(null);
        ASSERT_GE(pid, 0);
        close(null);
        const unsigned long bit = 1ul << (signal - 1);
        for (int i = 0; i < 100000; ++i) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            std::string line;
            unsigned long caught = 0;
            while (std::getline(status, line))
                if (line.rfind("SigCgt:", 0) == 0) caught = std::stoul(line.substr(7), nullptr, 16);
            if (caught & bit) break;
        }
        kill(pid, signal);
        EXPECT_EQ(statusAfter(pid, signal), 0) << signal;
    }
}

}  // namespace
}  // namespace lv::test
