#include "Platform/Sim/Desktop/SimDesktop.hpp"

#include "Platform/Sim/Desktop/AudioFile.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>

namespace lv::sim {

using platform::AXElement;
using platform::AXValue;
using platform::PropertyValue;

void SimApp::focus(const std::shared_ptr<SimElement>& target) {
    auto old = focused_.lock();
    if (old)
        if (auto* text = dynamic_cast<SimTextElement*>(old.get())) text->focused = false;
    focused_ = target;
    if (!target) {
        element->values.erase("AXFocusedUIElement");
        // Its window no longer answers it either.
        for (auto up = old; up; up = up->parentElement())
            if (up->role == "AXWindow") up->values.erase("AXFocusedUIElement");
        return;
    }
    if (auto* text = dynamic_cast<SimTextElement*>(target.get())) text->focused = true;
    element->values.insert_or_assign("AXFocusedUIElement", AXValue(target->handle()));
    // The window that holds the element answers it too, and becomes the focused window.
    for (auto up = target; up; up = up->parentElement()) {
        if (up->role == "AXWindow") {
            // A focused window keeps no handle to itself, which would keep it alive forever.
            if (up != target)
                up->values.insert_or_assign("AXFocusedUIElement", AXValue(target->handle()));
            element->values.insert_or_assign("AXFocusedWindow", AXValue(up->handle()));
            break;
        }
    }
}

std::shared_ptr<SimElement> SimApp::addWindow(const std::string& title, Rect frame) {
    auto window = makeElement("AXWindow", frame);
    window->values.insert_or_assign("AXTitle", AXValue(toUtf16(title)));
    return element->add(window);
}

// ---------------------------------------------------------------------------------------------
// Accessibility

class SimDesktop::Accessibility : public platform::Accessibility {
public:
    explicit Accessibility(SimDesktop& d) : d_(d) {}

    AXElement systemWide() override { return d_.systemWide_->handle(); }

    AXElement application(pid_t pid) override {
        std::lock_guard lock(mutex_);
        if (SimApp* app = d_.app(pid)) return app->element->handle();
        // A process that does not exist still gets an element; every message to it fails.
        auto ghost = makeElement("AXApplication");
        ghost->hasFrame = false;
        ghost->pid = pid;
        ghosts_.push_back(ghost);
        return ghost->handle();
    }

    bool setMessagingTimeout(const AXElement& element, float seconds) override {
        auto e = simElement(element);
        if (!e) return false;
        std::lock_guard lock(mutex_);
        d_.timeouts_[e.get()] = seconds;
        return true;
    }

    std::optional<AXValue> attribute(const AXElement& element, std::string_view name) override {
        std::lock_guard lock(mutex_);
        auto e = begin(element, std::string(name));
        if (!e) return std::nullopt;
        if (auto fault = faultFor(*e, name)) return faulted(*e, *fault, std::nullopt);
        return e->attribute(name);
    }

    std::optional<std::vector<std::string>> attributeNames(const AXElement& element) override {
        std::lock_guard lock(mutex_);
        auto e = begin(element, "attributeNames");
        if (!e) return std::nullopt;
        return e->attributeNames();
    }

    std::optional<AXValue> parameterizedAttribute(const AXElement& element, std::string_view name,
                                                  const AXValue& parameter) override {
        std::lock_guard lock(mutex_);
        auto e = begin(element, std::string(name));
        if (!e) return std::nullopt;
        if (auto fault = faultFor(*e, name)) return faulted(*e, *fault, parameter);
        return e->parameterized(name, parameter);
    }

    std::optional<std::vector<std::string>> parameterizedAttributeNames(
        const AXElement& element) override {
        std::lock_guard lock(mutex_);
        auto e = begin(element, "parameterizedAttributeNames");
        if (!e) return std::nullopt;
        if (auto fault = faultFor(*e, "parameterizedAttributeNames");
            fault && *fault == Fault::fail)
            return std::nullopt;
        return e->parameterizedNames();
    }

    std::optional<bool> isAttributeSettable(const AXElement& element,
                                            std::string_view name) override {
        std::lock_guard lock(mutex_);
        auto e = begin(element, "settable:" + std::string(name));
        if (!e) return std::nullopt;
        if (auto fault = faultFor(*e, "settable:" + std::string(name))) {
            if (*fault == Fault::fail) return std::nullopt;
            return false;
        }
        return e->isSettable(name);
    }

    bool setAttribute(const AXElement& element, std::string_view name,
                      const AXValue& value) override {
        std::lock_guard lock(mutex_);
        auto e = begin(element, "set:" + std::string(name));
        if (!e) return false;
        if (faultFor(*e, "set:" + std::string(name))) return false;
        if (!e->setAttribute(name, value)) return false;
        SimApp* app = d_.app(e->pid);
        if (app && name == "AXFocused" && value.asBool() == true) app->focus(e);
        if (app && name == "AXSelectedTextRange" && app->cutBehaviour.moveFocusOnSelect)
            for (auto up = e->parentElement(); up; up = up->parentElement())
                if (up->role == "AXWindow") {
                    app->focus(up);
                    break;
                }
        return true;
    }

    std::optional<AXElement> elementAtPosition(const AXElement& root, float x, float y) override {
        std::lock_guard lock(mutex_);
        auto e = begin(root, "elementAtPosition");
        if (!e) return std::nullopt;
        if (faultFor(*e, "elementAtPosition")) return std::nullopt;
        auto hit = d_.hitTest(Point{double(x), double(y)});
        if (!hit) return std::nullopt;
        return hit->handle();
    }

    std::optional<pid_t> pid(const AXElement& element) override {
        auto e = simElement(element);
        if (!e) return std::nullopt;
        std::lock_guard lock(mutex_);
        if (faultFor(*e, "pid")) return std::nullopt;
        return e->pid;
    }

    bool isProcessTrusted(bool prompt) override {
        if (prompt) ++d_.trustPrompts;
        return d_.trusted;
    }

private:
    // Every message: the permission, the receiver's existence, the call log and the latency.
    std::shared_ptr<SimElement> begin(const AXElement& element, std::string name) {
        d_.runDueActions();
        auto e = simElement(element);
        d_.record(e.get(), std::move(name));
        d_.dispatch_->sleep(d_.axLatency);
        if (!e || !d_.trusted) return nullptr;
        if (e != d_.systemWide_ && e->role == "AXApplication" && !d_.app(e->pid)) return nullptr;
        return e;
    }

    static std::optional<Fault> faultFor(const SimElement& e, std::string_view name) {
        auto it = e.faults.find(name);
        if (it == e.faults.end()) return std::nullopt;
        return it->second;
    }

    static std::optional<AXValue> faulted(const SimElement& e, Fault fault,
                                          std::optional<AXValue>) {
        switch (fault) {
            case Fault::fail:
            case Fault::noValue:
                return std::nullopt;
            case Fault::wrongType:
                return AXValue(u"wrong type");
            case Fault::wholeFrame:
                return AXValue(e.frame);
        }
        return std::nullopt;
    }

    SimDesktop& d_;
    std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<SimElement>> ghosts_;
};

// ---------------------------------------------------------------------------------------------
// Events and the pasteboard

class SimDesktop::Events : public platform::Events {
public:
    explicit Events(SimDesktop& d) : d_(d) {}
    std::optional<platform::Event> makeKeyboardEvent(std::uint16_t keyCode, bool keyDown) override {
        if (d_.keyboardEventsUnavailable || d_.eventsUnavailable) return std::nullopt;
        platform::Event e;
        e.type = keyDown ? platform::EventType::keyDown : platform::EventType::keyUp;
        e.fields[platform::EventField::keyboardEventKeycode] = keyCode;
        return e;
    }
    std::optional<platform::Event> makeEvent(platform::EventType type) override {
        if (d_.eventsUnavailable) return std::nullopt;
        platform::Event e;
        e.type = type;
        e.location = d_.mouseLocation;
        return e;
    }
    std::uint64_t combinedFlagsState() override { return d_.modifierFlags; }
    std::optional<Point> pointerLocation() override {
        if (d_.eventsUnavailable) return std::nullopt;
        return d_.mouseLocation;
    }
    // Into the stream at its head: the taps see it, then the applications (a Command-V makes
    // the frontmost one paste).
    void post(const platform::Event& event) override {
        record(std::nullopt, event);
        d_.eventStream_->post(event);
    }
    std::shared_ptr<platform::EventTap> createTap(platform::EventTapLocation location,
                                                  platform::EventTapPlacement placement,
                                                  platform::EventTapOptions options,
                                                  platform::EventMask mask,
                                                  platform::EventTapCallback callback,
                                                  void* userInfo) override {
        return d_.eventStream_->createTap(location, placement, options, mask, callback, userInfo);
    }
    std::optional<platform::ApplicationScrollEvent> applicationScrollEvent(
        const platform::Event& event) override {
        if (d_.applicationScrollEventsUnavailable || event.type != platform::EventType::scrollWheel)
            return std::nullopt;
        using platform::EventField::scrollWheelEventDeltaAxis1;
        using platform::EventField::scrollWheelEventPointDeltaAxis1;
        platform::ApplicationScrollEvent out;
        out.hasPreciseScrollingDeltas =
            event.field(platform::EventField::scrollWheelEventIsContinuous) != 0;
        const auto lines = double(event.field(scrollWheelEventDeltaAxis1));
        const auto points = double(event.field(scrollWheelEventPointDeltaAxis1));
        out.scrollingDeltaY = out.hasPreciseScrollingDeltas ? points : lines;
        out.deltaY = out.hasPreciseScrollingDeltas ? points / 10 : lines;
        return out;
    }
    void postToPid(pid_t pid, const platform::Event& event) override {
        record(pid, event);
        SimApp* app = d_.app(pid);
        if (!app || event.type != platform::EventType::keyDown) return;
        const bool commandX = event.field(platform::EventField::keyboardEventKeycode) == 7 &&
                              (event.flags & platform::EventFlags::command);
        if (!commandX || app->cutBehaviour.ignoreKey) return;
        std::weak_ptr<SimElement> target = app->keyTarget();
        const bool other = app->cutBehaviour.deleteOtherText;
        auto cut = [this, target, other] {
            auto e = target.lock();
            if (!e) return;
            if (other) {
                if (auto* text = dynamic_cast<SimTextElement*>(e.get());
                    text && !text->value().empty()) {
                    text->selectedRange = Range{0, 1};
                }
            }
            if (auto text = e->cutSelection()) d_.setPasteboardString(toUtf8(*text));
        };
        if (app->cutBehaviour.deleteDelay > 0)
            d_.after(app->cutBehaviour.deleteDelay, cut);
        else
            cut();
    }

private:
    void record(std::optional<pid_t> pid, const platform::Event& event) {
        std::lock_guard lock(d_.eventsMutex_);
        d_.posted_.push_back(PostedEvent{pid, event});
    }
    SimDesktop& d_;
};

class SimDesktop::Pasteboard : public platform::Pasteboard {
public:
    explicit Pasteboard(SimDesktop& d) : d_(d) {}
    std::int64_t clearContents() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        d_.pasteboard_.clear();
        return ++d_.pasteboardChangeCount_;
    }
    // Like the real one, a string written after other contents joins the first item.
    bool setString(const std::string& text) override {
        std::lock_guard lock(d_.pasteboardMutex_);
        if (d_.pasteboardRefusesWrites) return false;
        if (d_.pasteboard_.empty()) d_.pasteboard_.emplace_back();
        d_.pasteboard_.front().data[platform::PasteboardType::string] = text;
        ++d_.pasteboardChangeCount_;
        return true;
    }
    std::optional<std::string> string() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        return stringOf(d_.pasteboard_);
    }
    std::vector<platform::PasteboardItem> items() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        return d_.pasteboard_;
    }
    bool writeItems(const std::vector<platform::PasteboardItem>& items) override {
        std::lock_guard lock(d_.pasteboardMutex_);
        if (d_.pasteboardRefusesWrites) return false;
        d_.pasteboard_.insert(d_.pasteboard_.end(), items.begin(), items.end());
        ++d_.pasteboardChangeCount_;
        return true;
    }
    static std::optional<std::string> stringOf(const std::vector<platform::PasteboardItem>& items) {
        for (const auto& item : items)
            if (auto it = item.data.find(platform::PasteboardType::string); it != item.data.end())
                return it->second;
        return std::nullopt;
    }
    std::int64_t changeCount() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        return d_.pasteboardChangeCount_;
    }

private:
    SimDesktop& d_;
};

// ---------------------------------------------------------------------------------------------
// Sound and haptics

namespace {

// What the sound service has done. Players share it with the desktop, so a player that outlives
// its desktop (held by a process-wide cache) records into this instead of freed memory.
struct SoundLog {
    std::mutex mutex;
    std::function<double()> clock;  // the desktop's uptime; cleared when the desktop goes
    std::vector<PlayedSound> played;
    std::vector<std::filesystem::path> opened;
    int beeps = 0;
    double now() const { return clock ? clock() : 0; }
};

// Plays nothing audible; keeps the position a real player would have as virtual time passes.
class SimSoundPlayer : public platform::SoundPlayer {
public:
    SimSoundPlayer(std::shared_ptr<SoundLog> log, std::filesystem::path file, double duration)
        : log_(std::move(log)), file_(std::move(file)), duration_(duration) {}

    bool prepareToPlay() override { return true; }
    void setVolume(float volume) override { volume_ = volume; }
    float volume() const override { return volume_; }
    void setCurrentTime(double seconds) override {
        std::lock_guard lock(log_->mutex);
        position_ = std::clamp(seconds, 0.0, duration_);
        startedAt_ = log_->now();
    }
    double currentTime() const override {
        std::lock_guard lock(log_->mutex);
        return positionAt(log_->now());
    }
    bool play() override {
        std::lock_guard lock(log_->mutex);
        const double now = log_->now();
        position_ = positionAt(now);
        startedAt_ = now;
        playing_ = true;
        log_->played.push_back(PlayedSound{file_, volume_, position_});
        return true;
    }

private:
    double positionAt(double now) const {
        if (!playing_) return position_;
        const double at = position_ + (now - startedAt_);
        return at >= duration_ ? 0 : at;  // a finished sound rewinds to its start
    }

    std::shared_ptr<SoundLog> log_;
    std::filesystem::path file_;
    double duration_;
    float volume_ = 1;
    double position_ = 0;
    double startedAt_ = 0;
    bool playing_ = false;
};

}  // namespace

class SimDesktop::Sound : public platform::Sound {
public:
    explicit Sound(SimDesktop& d) : d_(d), log_(std::make_shared<SoundLog>()) {
        log_->clock = [&dispatch = *d.dispatch_] { return dispatch.uptime(); };
    }
    ~Sound() override {
        std::lock_guard lock(log_->mutex);
        log_->clock = nullptr;
    }

    std::shared_ptr<platform::SoundPlayer> makePlayer(const std::filesystem::path& file) override {
        const auto duration = audioFileDuration(file);
        if (!duration) return nullptr;
        {
            std::lock_guard lock(log_->mutex);
            log_->opened.push_back(file);
        }
        return std::make_shared<SimSoundPlayer>(log_, file, *duration);
    }
    std::optional<std::filesystem::path> urlForResource(std::string_view name,
                                                        std::string_view extension) override {
        std::string file(name);
        if (!extension.empty()) file += "." + std::string(extension);
        for (const auto& folder : d_.bundleResourceFolders) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(folder / file, ec)) return folder / file;
        }
        return std::nullopt;
    }
    std::optional<std::filesystem::path> bundleURL() override { return d_.bundleFolder; }
    std::filesystem::path currentDirectoryPath() override {
        if (d_.currentDirectory) return *d_.currentDirectory;
        std::error_code ec;
        return std::filesystem::current_path(ec);
    }
    std::filesystem::path systemSoundsFolder() override { return d_.systemSoundsFolder; }
    void beep() override {
        std::lock_guard lock(log_->mutex);
        ++log_->beeps;
    }

    SoundLog& log() { return *log_; }

private:
    SimDesktop& d_;
    std::shared_ptr<SoundLog> log_;
};

class SimDesktop::Haptics : public platform::Haptics {
public:
    void performFeedbackPattern(platform::HapticPattern pattern,
                                platform::HapticPerformanceTime time) override {
        std::lock_guard lock(mutex_);
        performed_.push_back(PerformedHaptic{pattern, time});
    }
    std::vector<PerformedHaptic> performed() const {
        std::lock_guard lock(mutex_);
        return performed_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<PerformedHaptic> performed_;
};

// ---------------------------------------------------------------------------------------------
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
    int run() override {
        auto& dispatch = *d_.dispatch_;
        stopped_ = false;
        if (!launched_ && d_.delegate) {
            launched_ = true;
            dispatch.mainQueue().async([&d = d_] {
                if (d.delegate) d.delegate->applicationDidFinishLaunching();
            });
        }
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
        status_ = status;
        stopped_ = true;
        d_.dispatch_->stopMainLoop();
    }
    void terminate() override {
        ++d_.terminateCount;
        stop(0);
    }
    void setMainMenu(platform::Menu menu) override { d_.mainMenu = std::move(menu); }
    void disableAutomaticTermination(const std::string& reason) override {
        d_.automaticTerminationDisabledReasons.push_back(reason);
    }
    std::shared_ptr<platform::StatusItem> statusItem(double length) override {
        if (d_.refusesStatusItems) return nullptr;
        auto item = std::make_shared<SimStatusItem>();
        item->length = length;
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
    ++menuChanges;
}

bool SimStatusItem::click(std::string_view itemTitle) {
    if (!menu) return false;
    for (const auto& item : menu->items) {
        if (item.isSeparator || !item.enabled || item.title != itemTitle) continue;
        // The action may replace the menu that holds it, so it runs from a copy.
        auto action = item.action;
        if (action) action();
        return true;
    }
    return false;
}

std::optional<platform::Menu> SimDesktop::openDockMenu() {
    if (activationPolicy != platform::ActivationPolicy::regular || !delegate) return std::nullopt;
    return delegate->applicationDockMenu();
}

bool SimDesktop::chooseDockMenuItem(std::string_view itemTitle) {
    const auto menu = openDockMenu();
    if (!menu) return false;
    for (const auto& item : menu->items) {
        if (item.isSeparator || !item.enabled || item.title != itemTitle) continue;
        if (item.action) item.action();
        return true;
    }
    return false;
}

std::optional<bool> SimDesktop::clickDockIcon() {
    if (activationPolicy != platform::ActivationPolicy::regular || !delegate) return std::nullopt;
    bool visible = false;
    for (const auto& window : windows().visibleWindowsBackToFront())
        if (window->level() == platform::WindowLevel::normal) visible = true;
    return delegate->applicationShouldHandleReopen(visible);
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
        if (!d_.mainScreenIndex || *d_.mainScreenIndex >= d_.screens_.size()) return std::nullopt;
        return d_.screens_[*d_.mainScreenIndex];
    }
    Point mouseLocation() override {
        const double top = d_.screens_.empty() ? 0 : d_.screens_.front().frame.maxY();
        return Point{d_.mouseLocation.x, top - d_.mouseLocation.y};
    }
    int addParametersObserver(std::function<void()> observer) override {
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
            if (!alive.lock()) return;
            for (int token : tokens) {
                auto it = observers_.find(token);
                if (it == observers_.end()) continue;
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
        if (pid == d_.ownPid) return false;
        SimApp* a = d_.app(pid);
        return !a || a->terminated;
    }
    int addActivationObserver(ActivationObserver observer) override {
        std::lock_guard lock(d_.activationMutex_);
        d_.activationObservers_[d_.nextActivationToken_] = std::move(observer);
        return d_.nextActivationToken_++;
    }
    void removeActivationObserver(int token) override {
        std::lock_guard lock(d_.activationMutex_);
        d_.activationObservers_.erase(token);
    }
    std::optional<platform::RunningApplication> frontmostApplication() override {
        if (!d_.frontmostPid) return std::nullopt;
        if (*d_.frontmostPid == d_.ownPid)
            return platform::RunningApplication{d_.ownPid, d_.ownBundleIdentifier, "Lumivane"};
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
    static platform::RunningApplication describe(const SimApp& a) {
        return {a.pid, a.bundleIdentifier, a.name, a.activationPolicy};
    }
    SimDesktop& d_;
};

// ---------------------------------------------------------------------------------------------
// Defaults: the application's domain and the global domain, each a JSON file in the folder.

namespace {

nlohmann::json toJson(const PropertyValue& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, PropertyValue::Array>) {
                nlohmann::json a = nlohmann::json::array();
                for (auto& e : x)
                    a.push_back(toJson(e));
                return a;
            } else if constexpr (std::is_same_v<T, PropertyValue::Dictionary>) {
                nlohmann::json o = nlohmann::json::object();
                for (auto& [k, e] : x)
                    o[k] = toJson(e);
                return o;
            } else {
                return nlohmann::json(x);
            }
        },
        v.storage());
}

std::optional<PropertyValue> fromJson(const nlohmann::json& j) {
    if (j.is_boolean()) return PropertyValue(j.get<bool>());
    if (j.is_number_integer()) return PropertyValue(j.get<std::int64_t>());
    if (j.is_number()) return PropertyValue(j.get<double>());
    if (j.is_string()) return PropertyValue(j.get<std::string>());
    if (j.is_array()) {
        PropertyValue::Array a;
        for (auto& e : j)
            if (auto v = fromJson(e)) a.push_back(*v);
        return PropertyValue(std::move(a));
    }
    if (j.is_object()) {
        PropertyValue::Dictionary d;
        for (auto& [k, e] : j.items())
            if (auto v = fromJson(e)) d.insert_or_assign(k, *v);
        return PropertyValue(std::move(d));
    }
    return std::nullopt;
}

struct Domain {
    std::filesystem::path file;
    PropertyValue::Dictionary values;

    void load() {
        if (file.empty()) return;
        std::ifstream in(file);
        if (!in) return;
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return;
        for (auto& [k, e] : j.items())
            if (auto v = fromJson(e)) values.insert_or_assign(k, *v);
    }
    void save() const {
        if (file.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // Text that is not UTF-8 is stored with replacement characters rather than throwing;
        // the file is replaced whole so an interrupted save never leaves half a domain.
        const std::string text = toJson(PropertyValue(values))
                                     .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        std::filesystem::path temp = file;
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << text << '\n';
            if (!out.flush()) return;
        }
        std::filesystem::rename(temp, file, ec);
    }
};

}  // namespace

class SimDesktop::Defaults : public platform::Defaults {
public:
    Defaults(SimDesktop& d, const std::filesystem::path& folder) : d_(d) {
        if (!folder.empty()) {
            app_.file = folder / "com.lumivane.app.json";
            global_.file = folder / "NSGlobalDomain.json";
        }
        app_.load();
        global_.load();
    }

    std::optional<PropertyValue> object(std::string_view key) override {
        std::lock_guard lock(mutex_);
        for (const Domain* domain : {&app_, &global_, &registration_}) {
            auto it = domain->values.find(std::string(key));
            if (it != domain->values.end()) return it->second;
        }
        return std::nullopt;
    }
    void set(std::string_view key, PropertyValue value) override {
        {
            std::lock_guard lock(mutex_);
            app_.values.insert_or_assign(std::string(key), std::move(value));
            app_.save();
        }
        notify();
    }
    void removeObject(std::string_view key) override {
        {
            std::lock_guard lock(mutex_);
            app_.values.erase(std::string(key));
            app_.save();
        }
        notify();
    }
    void registerDefaults(const PropertyValue::Dictionary& defaults) override {
        std::lock_guard lock(mutex_);
        for (auto& [k, v] : defaults)
            registration_.values.insert_or_assign(k, v);
    }
    std::optional<PropertyValue> globalObject(std::string_view key) override {
        std::lock_guard lock(mutex_);
        auto it = global_.values.find(std::string(key));
        if (it == global_.values.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> preferredLanguages() override { return d_.preferredLanguages; }
    int addChangeObserver(std::function<void()> observer) override {
        std::lock_guard lock(mutex_);
        observers_.emplace(++nextToken_, std::move(observer));
        return nextToken_;
    }
    void removeChangeObserver(int token) override {
        std::lock_guard lock(mutex_);
        observers_.erase(token);
    }

    void setGlobal(const std::string& key, PropertyValue value) {
        std::lock_guard lock(mutex_);
        global_.values.insert_or_assign(key, std::move(value));
        global_.save();
    }
    std::optional<PropertyValue> stored(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = app_.values.find(key);
        if (it == app_.values.end()) return std::nullopt;
        return it->second;
    }

private:
    void notify() {
        std::vector<std::function<void()>> observers;
        {
            std::lock_guard lock(mutex_);
            for (auto& [t, o] : observers_)
                observers.push_back(o);
        }
        for (auto& o : observers)
            o();
    }

    SimDesktop& d_;
    std::mutex mutex_;
    Domain app_, global_, registration_;
    std::map<int, std::function<void()>> observers_;
    int nextToken_ = 0;
};

// ---------------------------------------------------------------------------------------------

SimDesktop::SimDesktop() : SimDesktop(Options{}) {}

SimDesktop::SimDesktop(Options options)
    : dispatch_(std::make_unique<SimDispatch>(options.mode)),
      systemWide_(makeElement("AXSystemWide")),
      accessibility_(std::make_unique<Accessibility>(*this)),
      events_(std::make_unique<Events>(*this)),
      pasteboardService_(std::make_unique<Pasteboard>(*this)),
      application_(std::make_unique<Application>(*this)),
      defaults_(std::make_unique<Defaults>(*this, options.defaultsFolder)),
      screensService_(std::make_unique<Screens>(*this)),
      workspace_(std::make_unique<Workspace>(*this)),
      soundService_(std::make_unique<Sound>(*this)),
      hapticsService_(std::make_unique<Haptics>()),
      windows_(std::make_unique<SimWindows>(*dispatch_, *screensService_)),
      capture_(std::make_unique<SimCapture>(*this)),
      loginItem_(makeSimLoginItem(*this)),
      permissions_(makeSimPermissions(*this)) {
    eventStream_ = std::make_unique<SimEventStream>(
        *dispatch_, modifierFlags, mouseLocation, [this] { return trusted; },
        [this](const platform::Event& event) { receive(event); });
    systemWide_->hasFrame = false;
    bundleResourceFolders = {std::filesystem::path(LV_SOURCE_DIR) / "Resources",
                             std::filesystem::path(LV_SOURCE_DIR) / "Resources" / "sounds"};
}

// Queue threads may still run blocks that reach the services: they stop before any service goes.
SimDesktop::~SimDesktop() {
    dispatch_->stopQueues();
}

platform::Services SimDesktop::services() {
    platform::Services s;
    s.accessibility = accessibility_.get();
    s.application = application_.get();
    s.defaults = defaults_.get();
    s.dispatch = dispatch_.get();
    s.events = events_.get();
    s.pasteboard = pasteboardService_.get();
    s.screens = screensService_.get();
    s.text = &text_;
    s.workspace = workspace_.get();
    s.sound = soundService_.get();
    s.haptics = hapticsService_.get();
    s.windows = windows_.get();
    s.loginItem = loginItem_.get();
    s.permissions = permissions_.get();
    s.capture = capture_.get();
    s.cursors = capture_.get();
    return s;
}

void SimDesktop::install() {
    platform::install(services());
}

void SimDesktop::addScreen(Rect frame, std::optional<Rect> visibleFrame,
                           double backingScaleFactor) {
    screens_.push_back(platform::Screen{frame, visibleFrame.value_or(frame), backingScaleFactor});
    postScreenParametersChange();
}

void SimDesktop::removeScreen(std::size_t index) {
    if (index >= screens_.size()) return;
    screens_.erase(screens_.begin() + static_cast<std::ptrdiff_t>(index));
    postScreenParametersChange();
}

void SimDesktop::setScreenFrame(std::size_t index, Rect frame, std::optional<Rect> visibleFrame) {
    if (index >= screens_.size()) return;
    screens_[index].frame = frame;
    screens_[index].visibleFrame = visibleFrame.value_or(frame);
    postScreenParametersChange();
}

void SimDesktop::clearScreens() {
    screens_.clear();
    postScreenParametersChange();
}

void SimDesktop::postScreenParametersChange() {
    screensService_->post();
}

SimApp& SimDesktop::addApplication(std::optional<std::string> bundleIdentifier, std::string name) {
    auto app = std::make_unique<SimApp>();
    app->pid = nextPid_++;
    app->bundleIdentifier = std::move(bundleIdentifier);
    app->name = std::move(name);
    app->element = makeElement("AXApplication");
    app->element->hasFrame = false;
    app->element->pid = app->pid;
    app->element->values.insert_or_assign("AXTitle", AXValue(toUtf16(app->name)));
    app->element->settableAttributes.insert({"AXEnhancedUserInterface", "AXManualAccessibility"});
    apps_.push_back(std::move(app));
    return *apps_.back();
}

SimApp* SimDesktop::app(pid_t pid) {
    for (auto& a : apps_)
        if (a->pid == pid) return a.get();
    return nullptr;
}

void SimDesktop::activate(pid_t pid) {
    frontmostPid = pid;
    notifyActivation(pid);
}

void SimDesktop::terminate(pid_t pid) {
    if (SimApp* a = app(pid)) a->terminated = true;
    if (frontmostPid == pid) frontmostPid.reset();
}

std::vector<std::shared_ptr<SimElement>> SimDesktop::windowsFrontToBack() {
    std::vector<std::shared_ptr<SimElement>> out;
    for (SimApp* a : applicationsFrontFirst())
        for (auto& w : a->element->children)
            out.push_back(w);
    return out;
}

std::shared_ptr<SimElement> SimDesktop::hitTest(Point point) {
    for (const auto& w : windowsFrontToBack())
        if (auto hit = w->hitTest(point)) return hit;
    return nullptr;
}

void SimDesktop::record(const SimElement* receiver, std::string name) {
    callTotal_.fetch_add(1);
    if (!recordCalls) return;
    std::lock_guard lock(callsMutex_);
    calls_.push_back(AXCall{receiver ? receiver->describe() : "?", std::move(name), receiver});
}

std::vector<AXCall> SimDesktop::calls() const {
    std::lock_guard lock(callsMutex_);
    return calls_;
}

void SimDesktop::clearCalls() {
    std::lock_guard lock(callsMutex_);
    calls_.clear();
}

std::size_t SimDesktop::callCount(std::string_view name) const {
    std::lock_guard lock(callsMutex_);
    return std::size_t(std::count_if(calls_.begin(), calls_.end(),
                                     [&](const AXCall& c) { return c.name == name; }));
}

float SimDesktop::messagingTimeout(const AXElement& element) const {
    auto e = simElement(element);
    auto it = timeouts_.find(e.get());
    return it == timeouts_.end() ? 0 : it->second;
}

float SimDesktop::systemWideTimeout() const {
    auto it = timeouts_.find(systemWide_.get());
    return it == timeouts_.end() ? 0 : it->second;
}

std::optional<std::string> SimDesktop::pasteboardString() const {
    std::lock_guard lock(pasteboardMutex_);
    return Pasteboard::stringOf(pasteboard_);
}

void SimDesktop::setPasteboardString(std::optional<std::string> text) {
    std::vector<platform::PasteboardItem> items;
    if (text) items.push_back({{{platform::PasteboardType::string, std::move(*text)}}});
    setPasteboardItems(std::move(items));
}

std::vector<platform::PasteboardItem> SimDesktop::pasteboardItems() const {
    std::lock_guard lock(pasteboardMutex_);
    return pasteboard_;
}

void SimDesktop::setPasteboardItems(std::vector<platform::PasteboardItem> items) {
    std::lock_guard lock(pasteboardMutex_);
    pasteboard_ = std::move(items);
    ++pasteboardChangeCount_;
}

std::int64_t SimDesktop::pasteboardChangeCount() const {
    std::lock_guard lock(pasteboardMutex_);
    return pasteboardChangeCount_;
}

std::vector<PostedEvent> SimDesktop::postedEvents() const {
    std::lock_guard lock(eventsMutex_);
    return posted_;
}

void SimDesktop::after(double delay, std::function<void()> action) {
    std::lock_guard lock(actionsMutex_);
    actions_.emplace_back(dispatch_->uptime() + delay, std::move(action));
}

void SimDesktop::runDueActions() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(actionsMutex_);
        const double now = dispatch_->uptime();
        for (auto it = actions_.begin(); it != actions_.end();) {
            if (it->first <= now) {
                due.push_back(std::move(it->second));
                it = actions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& action : due)
        action();
}

void SimDesktop::setGlobalDefault(const std::string& key, PropertyValue value) {
    defaults_->setGlobal(key, std::move(value));
}

std::optional<PropertyValue> SimDesktop::storedDefault(const std::string& key) {
    return defaults_->stored(key);
}

std::vector<PlayedSound> SimDesktop::playedSounds() const {
    std::lock_guard lock(soundService_->log().mutex);
    return soundService_->log().played;
}

std::vector<std::filesystem::path> SimDesktop::openedSoundFiles() const {
    std::lock_guard lock(soundService_->log().mutex);
    return soundService_->log().opened;
}

int SimDesktop::beepCount() const {
    std::lock_guard lock(soundService_->log().mutex);
    return soundService_->log().beeps;
}

std::vector<PerformedHaptic> SimDesktop::performedHaptics() const {
    return hapticsService_->performed();
}

}  // namespace lv::sim
