#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/Application.hpp"
#include "Platform/Sim/DesktopFile.hpp"
#include "Platform/Sim/SimDesktop.hpp"

#ifndef LV_SOURCE_DIR
#define LV_SOURCE_DIR "."
#endif

namespace lv::platform {

namespace {
std::unique_ptr<sim::SimDesktop> gDesktop;
}

// The executable runs on a simulated session in real time: the one described by the file after
// "--desktop", or the default one.
void bootstrap(int argc, char** argv) {
    sim::SimDesktop::Options options;
    options.mode = sim::SimDispatch::Mode::realTime;
    gDesktop = std::make_unique<sim::SimDesktop>(options);
    gDesktop->recordCalls = false;  // a session of hours would keep every call
    std::string desktopFile;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--desktop") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumivane: --desktop needs a file\n");
                std::exit(2);
            }
            desktopFile = argv[++i];
        } else {
            gDesktop->arguments.push_back(arg);
        }
    }
    if (desktopFile.empty()) {
        sim::buildDefaultDesktop(*gDesktop, LV_SOURCE_DIR);
    } else {
        std::string error;
        if (!sim::loadDesktopFile(*gDesktop, desktopFile, error)) {
            std::fprintf(stderr, "lumivane: %s\n", error.c_str());
            std::exit(2);
        }
    }
    gDesktop->install();
}

}  // namespace lv::platform
