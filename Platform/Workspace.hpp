#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lv::platform {

struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::string localizedName;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> runningApplication(pid_t pid) = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Brings a running application to the front, ignoring other applications; false when it
    // cannot be activated (it has ended).
    virtual bool activate(pid_t pid) = 0;
    // This program's own process.
    virtual pid_t currentProcessIdentifier() = 0;

    // Live state of a running application: a process that has ended is not active, and is
    // terminated (so is a process the system does not know).
    virtual bool isActive(pid_t pid) = 0;
    virtual bool isTerminated(pid_t pid) = 0;

    // Application activations, delivered on the main queue with the application the
    // notification names (nothing when it names none).
    using ActivationObserver = std::function<void(const std::optional<RunningApplication>&)>;
    virtual int addActivationObserver(ActivationObserver observer) = 0;
    virtual void removeActivationObserver(int token) = 0;
};

}  // namespace lv::platform
