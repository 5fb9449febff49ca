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

    std::printf(
        "Lumivane: started on the simulated desktop (%zu screen(s)); run with "
        "--verify-chrome for the self-check.\n",
        platform::screens().screens().size());
    return 0;
}
