#pragma once

#include <string>
#include <vector>

namespace lv::platform {

enum class ActivationPolicy { regular, accessory, prohibited };

// The shared application object of this process.
class Application {
public:
    virtual ~Application() = default;
    virtual ActivationPolicy activationPolicy() = 0;
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;

    virtual std::vector<std::string> arguments() = 0;
    // Runs the main run loop until stop() is called; answers the status given to stop().
    virtual int run() = 0;
    virtual void stop(int status) = 0;
};

// Starts the backend this executable was built with and installs its services. Called once by
// the entry point before anything else touches the platform.
void bootstrap(int argc, char** argv);

}  // namespace lv::platform
