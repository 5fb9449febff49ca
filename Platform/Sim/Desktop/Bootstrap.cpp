#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "Platform/Application.hpp"
#include "Platform/Sim/Desktop/DataFolders.hpp"
#include "Platform/Sim/Desktop/DesktopFile.hpp"
#include "Platform/Sim/Desktop/InputFile.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Session/SessionRunner.hpp"

#ifndef LV_SOURCE_DIR
#define LV_SOURCE_DIR ""
#endif

namespace lv::platform {

namespace {
std::unique_ptr<sim::SimDesktop> gDesktop;
std::unique_ptr<sim::SessionRunner> gSession;
// Set by the signal handler, which runs on whichever thread the signal lands on, and read by
// the main loop: an atomic, lock-free so the handler may touch it.
std::atomic<int> gInterrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr const char* kUsage =
    R"(usage: lumivane [--desktop DESKTOP.json] [--script SESSION.session [--out DIR]]
                [--settings [--tab PAGE]]
       lumivane --verify-chrome [--desktop DESKTOP.json]
       lumivane --help

Runs Lumivane on a simulated macOS desktop.

  --desktop FILE   the desktop to run on; without it, a returning user's desktop with the
                   self-check page open in a browser
  --script FILE    plays a session script on the virtual clock and prints its transcript;
                   status 0 when every check held, 1 when one failed, 2 when a line cannot be
                   read or the virtual clock would pass 100 years
  --out DIR        with --script, the folder that snapshot writes its pictures to (default: the
                   current folder); made, with its parents, when it does not exist yet
  --verify-chrome  runs the self-check of the text targeting and exits with its status; on the
                   default desktop it first names the page the browser shows
  --settings       opens the settings window at launch
  --tab PAGE       with --settings, the page it opens (any case; anything else opens General):
                     General        "General"
                     Shortcuts      "Shortcuts"
                     Appearance     "Feedback & Sound"
                     Excluded       "Excluded Apps"
                     Accessibility  "Accessibility"
                     About          "About"
  --help           prints this text

Bad input (an unknown flag, a flag given twice, without its value or with an empty one, a file
that is no regular file or too large, a desktop file that is no JSON, gives a key twice or has an
unknown key or a wrong value, a
script line that cannot be read, an --out without --script or one that is a file or cannot be
made or written) stops everything with one line and status 2.
Without --script the desktop runs in real time until interrupted (Ctrl-C, SIGTERM, or the
terminal closing).
The debug log is on with LUMIVANE_DEBUG set (or the "debugLog" setting) and goes to
/tmp/lumivane.log.
The script language is described in docs/session-scripts.md (installed with the program in
share/doc/lumivane/).
)";

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "lumivane: %s\n", message.c_str());
    std::exit(2);
}

bool isFlag(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// An empty value (an unset variable in a calling script) is a mistake, not the flag left out.
std::string valueAfter(int& i, int argc, char** argv, const char* what) {
    if (i + 1 >= argc || isFlag(argv[i + 1])) refuse(std::string(argv[i]) + " needs " + what);
    if (argv[i + 1][0] == '\0')
        refuse(std::string(argv[i]) + " needs " + what + ", not an empty name");
    return argv[++i];
}

// Which of two values would win is anybody's guess, so a flag counts once.
void refuseRepeats(const std::string& flag, std::vector<std::string>& seen) {
    if (std::find(seen.begin(), seen.end(), flag) != seen.end())
        refuse(flag + " is given twice (lumivane --help lists the options)");
    seen.push_back(flag);
}

// The whole of a file the person named, or one clear line and status 2.
std::string readNamedFile(const std::string& file, std::uintmax_t limit, const char* flag,
                          const char* what) {
    std::string why;
    auto text = sim::readInputFile(file, limit, why);
    if (!text) {
        const std::string named = std::string(flag) + " " + file;
        if (why == "is a folder") refuse(named + " is a folder, not " + what);
        refuse(named + (why.rfind("is ", 0) == 0 ? " " : ": ") + why);
    }
    return std::move(*text);
}

// Why a folder cannot be made or written. A file system that takes no new entries (/proc) answers
// "No such file or directory" for a folder that is plainly there; that is not the reason.
std::string reasonFor(int error, const std::filesystem::path& existing) {
    if (error == ENOENT && !existing.empty())
        return "no file or folder can be made in " + existing.string();
    return std::strerror(error);
}

// The nearest folder above `path` (or `path` itself) that exists.
std::filesystem::path existingAncestor(std::filesystem::path path) {
    std::error_code ec;
    path = std::filesystem::absolute(path, ec);
    while (!path.empty() && !std::filesystem::is_directory(path, ec)) {
        if (path == path.parent_path()) return {};
        path = path.parent_path();
    }
    return path;
}

// Snapshots are written long after the start; a folder that cannot take them is found before
// anything plays. A folder that does not exist yet is made, with its parents.
void checkWritableFolder(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
        refuse("--out " + folder + " is not a folder");
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec)
            refuse("--out " + folder +
                   " cannot be made: " + reasonFor(ec.value(), existingAncestor(folder)));
    }
    if (::access(folder.c_str(), W_OK) != 0)
        refuse("--out " + folder + " cannot be written: " + std::strerror(errno));
    std::string probe = (std::filesystem::path(folder) / ".lumivane-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) refuse("--out " + folder + " cannot be written: " + reasonFor(errno, folder));
    ::close(fd);
    ::unlink(probe.c_str());
}

// Ctrl-C, a termination request, and the terminal closing under a run.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int signal) {
    gInterrupted.store(signal);
}

// A signal that comes while the session is still being built is held until the run loop can
// see it, so a real-time run always ends the same way.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

// A script run stops on a signal as any command-line program does; one that came meanwhile is
// delivered now.
void restoreStopSignals() {
    for (int signal : kStopSignals)
        std::signal(signal, SIG_DFL);
    if (const int signal = gInterrupted.load()) std::raise(signal);
}
}  // namespace

// The executable runs on a simulated session: the one described by the file after "--desktop",
// or the default one. With "--script" a session script plays the person, on the virtual clock;
// without one the session runs in real time until a signal ends it. The launch's own flags
// ("--verify-chrome", "--settings", "--tab") go on to the program; anything else is refused
// before anything starts.
void bootstrap(int argc, char** argv) {
    catchStopSignals();
    std::string desktopFile, scriptFile, outDir = ".";
    bool verify = false, haveOut = false;
    std::vector<std::string> arguments, given;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && isFlag(arg)) refuseRepeats(arg, given);
        if (i == 0) {
            arguments.push_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--desktop") {
            desktopFile = valueAfter(i, argc, argv, "a desktop file");
        } else if (arg == "--script") {
            scriptFile = valueAfter(i, argc, argv, "a session script");
        } else if (arg == "--out") {
            outDir = valueAfter(i, argc, argv, "a folder");
            haveOut = true;
        } else if (arg == "--verify-chrome" || arg == "--settings") {
            verify = verify || arg == "--verify-chrome";
            arguments.push_back(arg);
        } else if (arg == "--tab") {
            // Its page name is the program's to judge (a name that is no page opens General).
            arguments.push_back(arg);
            arguments.push_back(valueAfter(i, argc, argv, "a page"));
        } else if (isFlag(arg)) {
            refuse("unknown option " + arg + " (lumivane --help lists them)");
        } else {
            refuse("unexpected argument " + arg + " (lumivane --help lists the options)");
        }
    }
    if (verify && !scriptFile.empty())
        refuse("--verify-chrome runs the self-check on its own; it does not take --script");
    if (haveOut && scriptFile.empty())
        refuse("--out goes with --script: it is the folder a script's snapshots are written to");

    // A script that cannot be read stops everything before the session exists.
    std::vector<sim::ScriptCommand> commands;
    if (!scriptFile.empty()) {
        auto parsed = sim::parseSessionScript(
            readNamedFile(scriptFile, sim::kMostScriptBytes, "--script", "a session script"));
        if (auto* error = std::get_if<sim::ScriptError>(&parsed)) {
            std::fprintf(stderr, "lumivane: %s:%d: %s\n", scriptFile.c_str(), error->line,
                         error->why.c_str());
            std::exit(2);
        }
        commands = std::move(std::get<std::vector<sim::ScriptCommand>>(parsed));
        restoreStopSignals();
        const bool snapshots = std::any_of(commands.begin(), commands.end(), [](const auto& c) {
            return c.kind == sim::ScriptCommand::Kind::snapshot;
        });
        if (haveOut || snapshots) checkWritableFolder(outDir);
    }
    const std::string desktopText =
        desktopFile.empty()
            ? std::string()
            : readNamedFile(desktopFile, sim::kMostDesktopBytes, "--desktop", "a desktop file");
    std::optional<sim::DataFolders> data =
        sim::DataFolders::find(sim::DataFolders::runningExecutable(), LV_SOURCE_DIR);
    if (!data)
        refuse(
            "cannot find its data (share/lumivane beside the installed program, or the "
            "source tree it was built from)");

    sim::SimDesktop::Options options;
    options.mode =
        scriptFile.empty() ? sim::SimDispatch::Mode::realTime : sim::SimDispatch::Mode::virtualTime;
    gDesktop = std::make_unique<sim::SimDesktop>(options);
    gDesktop->recordCalls = false;  // a session of hours would keep every call
    gDesktop->bundleResourceFolders = data->resources;
    // A script's queues run side by side on the virtual clock, as threads do.
    if (!scriptFile.empty()) gDesktop->dispatch().interleaveQueues();
    gDesktop->arguments = std::move(arguments);
    if (desktopFile.empty()) {
        sim::buildDefaultDesktopWithPage(*gDesktop, data->defaultPage);
        // The program's own advice names the page's place in a source tree, as on a Mac; the
        // page this desktop really shows may be an installed copy.
        if (verify)
            std::fprintf(stderr, "lumivane: the browser shows the self-check page %s\n",
                         data->defaultPage.c_str());
    } else {
        std::string error;
        if (!sim::loadDesktopText(*gDesktop, desktopFile, desktopText, error)) refuse(error);
    }
    gDesktop->install();
    if (!scriptFile.empty()) {
        gSession =
            std::make_unique<sim::SessionRunner>(*gDesktop, std::move(commands), outDir, std::cout);
        gDesktop->session = [] { return gSession->run(); };
        return;
    }
    // Real time: Ctrl-C or a termination request, caught since the start, ends the run loop,
    // and the program returns normally (the log's queue drains as the session goes).
    gDesktop->dispatch().stopSignal = &gInterrupted;
    if (!verify)
        std::fputs(
            "lumivane: no --script: the simulated desktop runs in real time until "
            "interrupted (Ctrl-C)\n",
            stderr);
}

}  // namespace lv::platform
