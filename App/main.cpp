#include <algorithm>
#include <cstdio>
#include <string>

#include "Accessibility/ChromeVerification.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"

using namespace lv;

int main(int argc, char** argv) {
    platform::bootstrap(argc, argv);
    auto& app = platform::application();

    app.setActivationPolicy(PreferencesManager::dockPolicy());

    const auto args = app.arguments();
    if (std::find(args.begin(), args.end(), "--verify-chrome") != args.end()) {
        platform::dispatch().mainQueue().async([&app] { app.stop(ChromeVerification::run()); });
        const int status = app.run();
        std::fflush(stdout);
        return status;
    }

    // A menu-bar program runs until it is quit; on the simulated desktop a session script plays
    // the person and ends the run.
    return app.run();
}
