/*
 * Plays the system's side of the program's life as an application: launching and stopping, status
 * items, the Dock, the screens and the list of running applications. Most of the state sits in
 * SimDesktop, and the services here read and change it. run() queues the launch callback and then
 * hands control to a session, a real-time loop or stepped virtual time. Screen changes reach
 * observers later, through the main queue, while clicks on menus and the Dock call into the
 * program directly.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"

#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lv::sim {

using platform::AXElement;
using platform::AXValue;
using platform::PropertyValue;

// Application, Screens, Workspace

class SimDesktop::Application : public platform::Application {
public:
    explicit Application(SimDesktop& d) : d_(d) {}
    platform::ActivationPolicy activationPolicy() override { return d_.activationPolicy; }
    bool setActivationPolicy(platform::ActivationPolicy policy) override {
        d_.activationPolicy = policy;
        ++d_.activationPolicyChanges;
        return true;
    }
    void activateIgnoringOtherApps() override { d_.activate(d_.ownPid); }
    std::optional<std::string> bundleIdentifier() override { return d_.ownBundleIdentifier; }
    std::vector<std::string> arguments() override { return d_.arguments; }
    void setDelegate(platform::ApplicationDelegate* delegate) override { d_.delegate = delegate; }
    // Returns the status passed to stop(), or the session's own result if there is one. Clearing
    // stopped_ on entry means that, in virtual time, a stop() made before run() does not end the
    // new loop.
    int run() override {
        auto& dispatch = *d_.dispatch_;
        stopped_ = false;
        // The launch is announced once, even if run() is called again. Without a delegate
        // launched_ stays false, so a later run() can still announce it.
        if (!launched_ && d_.delegate) {
            launched_ = true;
            // Queued rather than called, so the callback runs from the main queue once it is being
            // served. The delegate is read again then, because it may have been cleared in
            // between.
            dispatch.mainQueue().async([&d = d_] {
                if (d.delegate) d.delegate->applicationDidFinishLaunching();
            });
        }
        // A session takes the place of both loops, and status_ plays no part in its result.
        if (d_.session) return d_.session();
        if (dispatch.mode() == SimDispatch::Mode::realTime) {
            dispatch.runMainLoop();
        } else {
            // Virtual time: run what is queued and let time pass until the loop is stopped; a
            // loop that nothing stops ends after a simulated hour.
            for (int step = 0; !stopped_ && step < 360000; ++step)
                dispatch.advance(0.01);
        }
        return status_;
    }
    void stop(int status) override {
        // The status is written before the atomic flag, so a loop that sees stopped_ set also sees
        // the new status.
        status_ = status;
        stopped_ = true;
        d_.dispatch_->stopMainLoop();
    }
    void terminate() override {
        ++d_.terminateCount;
        stop(0);
        // A script's run ends with the process: nothing of the program runs after it.
        if (d_.session) d_.dispatch_->halt();
    }
    void setMainMenu(platform::Menu menu) override { d_.mainMenu = std::move(menu); }
    void disableAutomaticTermination(const std::string& reason) override {
        d_.automaticTerminationDisabledReasons.push_back(reason);
    }
    std::shared_ptr<platform::StatusItem> statusItem(double length) override {
        if (d_.refusesStatusItems) return nullptr;
        auto item = std::make_shared<SimStatusItem>();
        item->length = length;
        // The desktop keeps only a weak reference. The caller owns the item, and once it lets go
        // the item drops out of statusItems().
        d_.statusItems_.push_back(item);
        return item;
    }

private:
    SimDesktop& d_;
    std::atomic<bool> stopped_{false};
    int status_ = 0;
    bool launched_ = false;
};

void SimStatusItem::setMenu(std::optional<platform::Menu> newMenu) {
    menu = std::move(newMenu);
    // Each call counts, including one that removes the menu or sets an equal one.
    ++menuChanges;
}

// Picks the first enabled item whose title matches exactly; a disabled item with the same title is
// passed over. The result is true even if the item has no action, and false if nothing could be
// chosen.
bool SimStatusItem::click(std::string_view itemTitle) {
    if (!menu) return false;
    for (const auto& item : menu->items) {
        if (item.isSeparator || !item.enabled || item.title != itemTitle) continue;
        // The action may replace the menu that holds it, so it runs from a copy.
        auto action = item.action;
        // Closed before the action runs, so the action already sees the menu as shut.
        menuOpen = false;
        if (action) action();
        return true;
    }
    return false;
}

// Only a program with the regular policy has a Dock icon, so any other policy gives nullopt. The
// delegate is asked afresh on each call.
std::optional<platform::Menu> SimDesktop::openDockMenu() {
    if (activationPolicy != platform::ActivationPolicy::regular || !delegate) return std::nullopt;
    return delegate->applicationDockMenu();
}

bool SimDesktop::chooseDockMenuItem(std::string_view itemTitle) {
    // The menu is a local value here, so the action can run in place without the copy that click()
    // needs.
    const auto menu = openDockMenu();
    if (!menu) return false;
    for (const auto& item : menu->items) {
        if (item.isSeparator || !item.enabled || item.title != itemTitle) continue;
        if (item.action) item.action();
        return true;
    }
    return false;
}

// Returns the delegate's answer to the reopen request, or nullopt if the program has no Dock icon
// to click.
std::optional<bool> SimDesktop::clickDockIcon() {
    if (activationPolicy != platform::ActivationPolicy::regular || !delegate) return std::nullopt;
    // The click activates the program first, then asks it to reopen.
    if (frontmostPid != ownPid) activate(ownPid);
    bool visible = false;
    // Looked up after the activation, so windows that it showed or hid are taken into account. A
    // visible window at another level, such as a floating one, does not count.
    for (const auto& window : windows().visibleWindowsBackToFront())
        if (window->level() == platform::WindowLevel::normal) visible = true;
    const bool handled = delegate->applicationShouldHandleReopen(visible);
    // A yes with nothing on screen has the system bring a minimised window back from the Dock.
    if (handled && !visible) {
        std::shared_ptr<SimWindow> docked;
        // Takes the minimised window highest in the stack: with stack orders 3 and 7 it is the one
        // with 7.
        for (const auto& window : windows().windows())
            if (window->isMiniaturized() &&
                (!docked || window->stackOrder() > docked->stackOrder()))
                docked = window;
        if (docked) {
            docked->orderFrontRegardless();
            docked->makeKeyWindow();
        }
    }
    return handled;
}

std::vector<std::shared_ptr<SimStatusItem>> SimDesktop::statusItems() const {
    std::vector<std::shared_ptr<SimStatusItem>> out;
    for (const auto& weak : statusItems_)
        if (auto item = weak.lock()) out.push_back(std::move(item));
    return out;
}

class SimDesktop::Screens : public platform::Screens {
public:
    explicit Screens(SimDesktop& d) : d_(d) {}
    std::vector<platform::Screen> screens() override { return d_.screens_; }
    std::optional<platform::Screen> mainScreen() override {
        // The index is checked on each call because the list of screens can shrink under it. With
        // two screens, an index of 2 gives nullopt.
        if (!d_.mainScreenIndex || *d_.mainScreenIndex >= d_.screens_.size()) return std::nullopt;
        return d_.screens_[*d_.mainScreenIndex];
    }
    Point mouseLocation() override {
        // Events carry the stored location as it is; this interface wants it with the vertical
        // axis flipped about the primary screen.
        return ScreenSpace::ofPrimary(d_.screens_).flipped(d_.mouseLocation);
    }
    int addParametersObserver(std::function<void()> observer) override {
        // Tokens start at 1 and are not reused, so an old token cannot remove a later observer.
        observers_[++nextToken_] = std::move(observer);
        return nextToken_;
    }
    void removeParametersObserver(int token) override { observers_.erase(token); }

    // Delivers one notification to the observers that were registered when it was posted and
    // still are.
    void post() {
        std::vector<int> tokens;
        for (const auto& [token, observer] : observers_)
            tokens.push_back(token);
        d_.dispatch_->mainQueue().async([this, tokens, alive = std::weak_ptr<bool>(alive_)] {
            // The block can outlive this object. alive_ is destroyed with it, so a failed lock
            // means that neither this nor observers_ may be touched.
            if (!alive.lock()) return;
            for (int token : tokens) {
                auto it = observers_.find(token);
                if (it == observers_.end()) continue;
                // Called through a copy, because an observer that removes itself would otherwise
                // destroy the function while it is running.
                auto observer = it->second;
                observer();
            }
        });
    }

private:
    SimDesktop& d_;
    std::map<int, std::function<void()>> observers_;
    int nextToken_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SimDesktop::Workspace : public platform::Workspace {
public:
    explicit Workspace(SimDesktop& d) : d_(d) {}
    std::vector<platform::RunningApplication> runningApplications() override {
        std::vector<platform::RunningApplication> out;
        for (auto& a : d_.apps_)
            if (!a->terminated) out.push_back(describe(*a));
        return out;
    }
    std::optional<platform::RunningApplication> runningApplication(pid_t pid) override {
        if (SimApp* a = d_.app(pid); a && !a->terminated) return describe(*a);
        return std::nullopt;
    }
    bool isActive(pid_t pid) override {
        return !isTerminated(pid) && d_.frontmostPid && *d_.frontmostPid == pid;
    }
    bool isTerminated(pid_t pid) override {
        // The program itself counts as running without a lookup among the simulated applications.
        // Any other pid that is not found counts as terminated.
        if (pid == d_.ownPid) return false;
        SimApp* a = d_.app(pid);
        return !a || a->terminated;
    }
    int addActivationObserver(ActivationObserver observer) override {
        std::lock_guard lock(d_.activationMutex_);
        d_.activationObservers_[d_.nextActivationToken_] = std::move(observer);
        // The old value is returned and the counter advanced while the lock is still held, so two
        // threads cannot get the same token.
        return d_.nextActivationToken_++;
    }
    void removeActivationObserver(int token) override {
        std::lock_guard lock(d_.activationMutex_);
        d_.activationObservers_.erase(token);
    }
    std::optional<platform::RunningApplication> frontmostApplication() override {
        if (!d_.frontmostPid) return std::nullopt;
        // The program's own entry is built by hand, since describe() needs a SimApp. Any other pid
        // goes through runningApplication(), which gives nullopt for a terminated one.
        if (*d_.frontmostPid == d_.ownPid)
            return platform::RunningApplication{d_.ownPid,
                                                d_.ownBundleIdentifier,
                                                "Lumivane",
                                                platform::ActivationPolicy::regular,
                                                {}};
        return runningApplication(*d_.frontmostPid);
    }
    bool activate(pid_t pid) override {
        if (pid != d_.ownPid && isTerminated(pid)) return false;
        d_.activate(pid);
        return true;
    }
    pid_t currentProcessIdentifier() override { return d_.ownPid; }
    bool openURL(const std::string& url) override { return d_.openURL(url); }
    std::optional<std::filesystem::path> urlForApplication(const std::string& id) override {
        for (const auto& a : d_.installedApps)
            if (a.bundleIdentifier == id) return a.url;
        return std::nullopt;
    }
    std::optional<std::string> localizedName(const std::filesystem::path& url) override {
        const InstalledApp* a = d_.installedApp(url);
        return a ? a->localizedName : std::nullopt;
    }
    std::optional<std::string> bundleIdentifier(const std::filesystem::path& url) override {
        const InstalledApp* a = d_.installedApp(url);
        return a ? a->bundleIdentifier : std::nullopt;
    }

private:
    platform::RunningApplication describe(const SimApp& a) const {
        platform::RunningApplication out{a.pid, a.bundleIdentifier, a.name, a.activationPolicy, {}};
        // Without this check, an application that has no identifier would match an installed one
        // that has none either. If several installed applications share the identifier, the last
        // one supplies the URL, whereas urlForApplication() returns the first.
        if (a.bundleIdentifier)
            for (const auto& installed : d_.installedApps)
                if (installed.bundleIdentifier == a.bundleIdentifier) out.bundleURL = installed.url;
        return out;
    }
    SimDesktop& d_;
};

std::unique_ptr<platform::Application> SimDesktop::makeApplication(SimDesktop& d) {
    return std::make_unique<Application>(d);
}

std::unique_ptr<platform::Screens> SimDesktop::makeScreens(SimDesktop& d) {
    return std::make_unique<Screens>(d);
}

std::unique_ptr<platform::Workspace> SimDesktop::makeWorkspace(SimDesktop& d) {
    return std::make_unique<Workspace>(d);
}

void SimDesktop::postScreenParametersChange() {
    // The cast relies on screensService_ being the object made by makeScreens(). The call only
    // queues the notification; observers run later.
    static_cast<Screens&>(*screensService_).post();
}

}  // namespace lv::sim
