#include <cstdio>
#include <memory>

#include "Platform/Application.hpp"
#include "Platform/Sim/SimDesktop.hpp"

namespace lv::platform {

namespace {
std::unique_ptr<sim::SimDesktop> gDesktop;
}

// The executable runs on a simulated session in real time.
void bootstrap(int argc, char** argv) {
    sim::SimDesktop::Options options;
    options.mode = sim::SimDispatch::Mode::realTime;
    gDesktop = std::make_unique<sim::SimDesktop>(options);
    for (int i = 0; i < argc; ++i) gDesktop->arguments.emplace_back(argv[i]);
    gDesktop->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    gDesktop->install();
}

}  // namespace lv::platform
