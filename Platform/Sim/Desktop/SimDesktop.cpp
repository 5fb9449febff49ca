/*
 * Builds a simulated desktop session and hands its services to the program. The constructor makes
 * the dispatcher, the services and the event stream, install() publishes them as raw pointers
 * through services(), and the destructor stops the queues before it withdraws them. In between,
 * callers change screens, applications and focus on the same object, and screen changes and
 * activations are announced as they happen. Logged accessibility calls, posted events and delayed
 * actions each have their own mutex, while the lists of screens and applications are used here
 * without one.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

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

// The old element loses its flag before the new one gains it, so focusing the element that already
// has the focus leaves it focused. A null target clears the focused element but leaves
// "AXFocusedWindow" as it was.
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

SimDesktop::SimDesktop() : SimDesktop(Options{}) {}

// Members are initialised in the order the class declares them, not the order of this list.
// windows_ dereferences dispatch_ and screensService_, so both must stay declared before it.
SimDesktop::SimDesktop(Options options)
    : dispatch_(std::make_unique<SimDispatch>(options.mode)),
      systemWide_(makeElement("AXSystemWide")),
      accessibility_(makeAccessibility(*this)),
      events_(makeEvents(*this)),
      pasteboardService_(makePasteboard(*this)),
      application_(makeApplication(*this)),
      defaults_(makeDefaults(*this, options.defaultsFolder)),
      screensService_(makeScreens(*this)),
      workspace_(makeWorkspace(*this)),
      soundService_(makeSound(*this)),
      hapticsService_(makeHaptics()),
      windows_(std::make_unique<SimWindows>(*dispatch_, *screensService_)),
      capture_(std::make_unique<SimCapture>(*this)),
      loginItem_(makeSimLoginItem(*this)),
      permissions_(makeSimPermissions(*this)) {
    // The permission is read through a lambda at each query, so a later change of `trusted` takes
    // effect without rebuilding the stream.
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
    // An open menu leaves with the session, while the services its views read still stand.
    windows().closeMenu();
    platform::uninstall(services());
}

// The pointers are borrowed and hold only while this desktop lives. One SimCapture object serves
// both capture and cursors.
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

// The first language is read once, here; changing preferredLanguages afterwards does not update
// the text language until install() runs again.
void SimDesktop::install() {
    platform::install(services());
    // Text that names no language takes the CJK forms of the user's first language.
    setSystemTextLanguage(preferredLanguages.empty() ? std::string() : preferredLanguages.front());
}

void SimDesktop::addScreen(Rect frame, std::optional<Rect> visibleFrame,
                           double backingScaleFactor) {
    screens_.push_back(platform::Screen{frame, visibleFrame.value_or(frame), backingScaleFactor});
    postScreenParametersChange();
}

// An index out of range changes nothing and posts nothing. Later screens move down by one: after
// removing 0 of three, the former 1 and 2 are 0 and 1.
void SimDesktop::removeScreen(std::size_t index) {
    if (index >= screens_.size()) return;
    screens_.erase(screens_.begin() + static_cast<std::ptrdiff_t>(index));
    postScreenParametersChange();
}

// Leaving out visibleFrame makes the whole new frame visible; the previous visible frame is not
// kept.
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

// Process ids count up from 501 and are not reused. Each SimApp is held by its own pointer, so the
// returned reference stays valid when apps_ grows. The new application is not brought to the
// front.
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

// frontmostPid is set before the notification, so an observer that reads it finds the new
// application.
void SimDesktop::activate(pid_t pid) {
    frontmostPid = pid;
    notifyActivation(pid);
}

// The entry is only marked and stays in apps_, so references to it remain valid and app() still
// finds it. No other application takes the front.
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

// A window that answers nothing at the point lets the search go on to the one behind it.
std::shared_ptr<SimElement> SimDesktop::hitTest(Point point) {
    for (const auto& w : windowsFrontToBack())
        if (auto hit = w->hitTest(point)) return hit;
    return nullptr;
}

// The total grows even when recordCalls is off. The log stores the receiver's description beside a
// pointer that does not keep the element alive.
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

// Counts only what the log holds: calls made while recordCalls was on, since the last
// clearCalls().
std::size_t SimDesktop::callCount(std::string_view name) const {
    std::lock_guard lock(callsMutex_);
    return std::size_t(std::count_if(calls_.begin(), calls_.end(),
                                     [&](const AXCall& c) { return c.name == name; }));
}

// Zero means that no timeout is stored for this element.
float SimDesktop::messagingTimeout(const AXElement& element) const {
    auto e = simElement(element);
    auto it = timeouts_.find(e.get());
    return it == timeouts_.end() ? 0 : it->second;
}

float SimDesktop::systemWideTimeout() const {
    auto it = timeouts_.find(systemWide_.get());
    return it == timeouts_.end() ? 0 : it->second;
}

std::vector<PostedEvent> SimDesktop::postedEvents() const {
    std::lock_guard lock(eventsMutex_);
    return posted_;
}

// The due time is fixed now: a delay of 2 asked for at uptime 10 is stored as 12.
void SimDesktop::after(double delay, std::function<void()> action) {
    std::lock_guard lock(actionsMutex_);
    actions_.emplace_back(dispatch_->uptime() + delay, std::move(action));
}

// Due actions are taken out under the lock and run after it is released, so an action may call
// after() without deadlocking. What it adds waits for the next call, even with no delay. Actions
// run in the order they were added, not by due time: at uptime 5, one due at 4 and added first
// runs before one due at 3.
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

}  // namespace lv::sim
