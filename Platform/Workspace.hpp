#pragma once

#include <sys/types.h>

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
    // This program's own process.
    virtual pid_t currentProcessIdentifier() = 0;
};

}  // namespace lv::platform
