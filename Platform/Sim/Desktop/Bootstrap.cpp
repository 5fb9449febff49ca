#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "Platform/Application.hpp"
#include "Platform/Sim/Desktop/DesktopFile.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Session/SessionRunner.hpp"

#ifndef LV_SOURCE_DIR
#define LV_SOURCE_DIR "."
#endif

namespace lv::platform {

namespace {
std::unique_ptr<sim::SimDesktop> gDesktop;
std::unique_ptr<sim::SessionRunner> gSession;

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "lumivane: %s\n", message.c_str());
    std::exit(2);
}

std::string valueAfter(int& i, int argc, char** argv, const char* what) {
    if (i + 1 >= argc) refuse(std::string(argv[i]) + " needs " + what);
    return argv[++i];
}
}  // namespace

// The executable runs on a simulated session: the one described by the file after "--desktop",
// or the default one. With "--script" a session script plays the person, on the virtual clock;
// without one the session runs in real time.
void bootstrap(int argc, char** argv) {
    std::string desktopFile, scriptFile, outDir = ".";
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--desktop")
            desktopFile = valueAfter(i, argc, argv, "a file");
        else if (arg == "--script")
            scriptFile = valueAfter(i, argc, argv, "a file");
        else if (arg == "--out")
            outDir = valueAfter(i, argc, argv, "a folder");
        else
            arguments.push_back(arg);
    }

    // A script that cannot be read stops everything before the session exists.
    std::vector<sim::ScriptCommand> commands;
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) refuse("cannot open " + scriptFile);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = sim::parseSessionScript(text.str());
        if (auto* error = std::get_if<sim::ScriptError>(&parsed)) {
            std::fprintf(stderr, "%s:%d: %s\n", scriptFile.c_str(), error->line,
                         error->why.c_str());
            std::exit(2);
        }
        commands = std::move(std::get<std::vector<sim::ScriptCommand>>(parsed));
    }

    sim::SimDesktop::Options options;
    options.mode =
        scriptFile.empty() ? sim::SimDispatch::Mode::realTime : sim::SimDispatch::Mode::virtualTime;
    gDesktop = std::make_unique<sim::SimDesktop>(options);
    gDesktop->recordCalls = false;  // a session of hours would keep every call
    // A script's queues run side by side on the virtual clock, as threads do.
    if (!scriptFile.empty()) gDesktop->dispatch().interleaveQueues();
    gDesktop->arguments = std::move(arguments);
    if (desktopFile.empty()) {
        sim::buildDefaultDesktop(*gDesktop, LV_SOURCE_DIR);
    } else {
        std::string error;
        if (!sim::loadDesktopFile(*gDesktop, desktopFile, error)) refuse(error);
    }
    gDesktop->install();
    if (!scriptFile.empty()) {
        gSession =
            std::make_unique<sim::SessionRunner>(*gDesktop, std::move(commands), outDir, std::cout);
        gDesktop->session = [] { return gSession->run(); };
    }
}

}  // namespace lv::platform
