#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Application.hpp"

namespace lv::platform {

struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::string localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // The application's bundle on disk, whose icon is the application's; none when unknown.
    std::optional<std::filesystem::path> bundleURL;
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

    // Opens a URL with its default handler (a "mailto:" link in the mail application, a
    // System Settings link in System Settings); false when the string forms no URL or nothing
    // handles it.
    virtual bool openURL(const std::string& url) = 0;
    // The installed application with a bundle identifier; none when the system finds none.
    virtual std::optional<std::filesystem::path> urlForApplication(const std::string& bundleID) = 0;
    // The localized name of a file (an application's display name); none when unreadable.
    virtual std::optional<std::string> localizedName(const std::filesystem::path& url) = 0;
    // The identifier of the bundle at a URL; none when it is no bundle or has none.
    virtual std::optional<std::string> bundleIdentifier(const std::filesystem::path& url) = 0;
};

}  // namespace lv::platform
