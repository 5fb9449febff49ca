#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Platform.hpp"
#include "Platform/Sim/IcuText.hpp"
#include "Platform/Sim/SimDispatch.hpp"
#include "Platform/Sim/SimElement.hpp"

namespace lv::sim {

class SimDesktop;

// One running application of the simulated session.
struct SimApp {
    pid_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::string name;
    std::shared_ptr<SimElement> element;  // the application element, parent of its windows

    std::shared_ptr<SimElement> addWindow(const std::string& title, Rect frame);
    std::vector<std::shared_ptr<SimElement>> windows() const { return element->children; }
};

// One accessibility message the program sent, for tests that count or forbid calls.
struct AXCall {
    std::string element;  // SimElement::describe() of the receiver
    std::string name;     // attribute or parameterised attribute; "elementAtPosition", "set:<name>"
    const SimElement* receiver = nullptr;
};

// An in-memory macOS session: screens, running applications with their accessibility trees, the
// frontmost application, the permission, preferred languages, user defaults persisted in a folder,
// and a clock that tests step by hand.
class SimDesktop {
public:
    struct Options {
        SimDispatch::Mode mode = SimDispatch::Mode::virtualTime;
        std::filesystem::path defaultsFolder;  // empty: defaults live in memory only
    };
    SimDesktop();
    explicit SimDesktop(Options options);
    ~SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // Makes this desktop the platform the program talks to.
    void install();
    platform::Services services();

    SimDispatch& dispatch() { return *dispatch_; }

    // Screens, in window coordinates (origin bottom left of the first screen).
    void addScreen(Rect frame, std::optional<Rect> visibleFrame = std::nullopt);
    void clearScreens();
    std::optional<std::size_t> mainScreenIndex = 0;

    SimApp& addApplication(std::optional<std::string> bundleIdentifier, std::string name);
    SimApp* app(pid_t pid);
    void activate(pid_t pid);
    std::optional<pid_t> frontmostPid;
    pid_t ownPid = 4242;

    bool trusted = true;
    std::vector<std::string> arguments;
    std::vector<std::string> preferredLanguages{"en-US"};

    // Each accessibility call moves the virtual clock on by this many seconds.
    double axLatency = 0;
    std::vector<AXCall> calls() const;
    void clearCalls();
    std::size_t callCount(std::string_view name) const;
    float messagingTimeout(const AXElement& element) const;
    float systemWideTimeout() const;

    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::regular;
    int activationPolicyChanges = 0;

    // Defaults stored in the application's own domain, as written by the program.
    std::optional<platform::PropertyValue> storedDefault(const std::string& key);

    void setGlobalDefault(const std::string& key, platform::PropertyValue value);

    std::shared_ptr<SimElement> systemWideElement() const { return systemWide_; }

private:
    class Accessibility;
    class Application;
    class Defaults;
    class Screens;
    class Workspace;
    friend class Accessibility;
    friend class Application;
    friend class Defaults;
    friend class Screens;
    friend class Workspace;

    void record(const SimElement* receiver, std::string name);
    std::shared_ptr<SimElement> hitTest(Point point);

    std::unique_ptr<SimDispatch> dispatch_;
    std::vector<platform::Screen> screens_;
    std::vector<std::unique_ptr<SimApp>> apps_;
    std::vector<std::shared_ptr<SimElement>> zOrder_;  // windows, front first
    std::shared_ptr<SimElement> systemWide_;
    pid_t nextPid_ = 501;
    mutable std::mutex callsMutex_;
    std::vector<AXCall> calls_;
    std::map<const SimElement*, float> timeouts_;

    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<Defaults> defaults_;
    std::unique_ptr<Screens> screensService_;
    std::unique_ptr<Workspace> workspace_;
    IcuText text_;
};

}  // namespace lv::sim
