/*
 * Answers the program's accessibility calls from simulated elements instead of real processes. A
 * message such as reading or setting an attribute first spends simulated time, then takes the
 * mutex, then goes through begin(), which logs it and may refuse it. A fault planted on the
 * element can then replace the normal answer; otherwise the element itself replies. Setting an
 * attribute can also move the focus of the application that owns the element.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"

#include "Platform/Sim/Text/Unicode.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lv::sim {

using platform::AXElement;
using platform::AXValue;
using platform::PropertyValue;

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
        // Holds a strong reference for the life of this service. Entries are not removed, and
        // asking again for the same unknown pid makes another element.
        ghosts_.push_back(ghost);
        return ghost->handle();
    }

    bool setMessagingTimeout(const AXElement& element, float seconds) override {
        auto e = simElement(element);
        if (!e) return false;
        std::lock_guard lock(mutex_);
        // The key is the element's address, so a second call for the same element replaces the
        // first value.
        d_.timeouts_[e.get()] = seconds;
        return true;
    }

    std::optional<AXValue> attribute(const AXElement& element, std::string_view name) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(element, std::string(name));
        if (!e) return std::nullopt;
        // Reads look faults up under the bare attribute name, while settable and set messages add
        // a prefix. A fault under "AXValue" therefore breaks reading, and one under "set:AXValue"
        // breaks only writing.
        if (auto fault = faultFor(*e, name)) return faulted(*e, *fault, std::nullopt);
        return e->attribute(name);
    }

    std::optional<std::vector<std::string>> attributeNames(const AXElement& element) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(element, "attributeNames");
        if (!e) return std::nullopt;
        return e->attributeNames();
    }

    std::optional<AXValue> parameterizedAttribute(const AXElement& element, std::string_view name,
                                                  const AXValue& parameter) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(element, std::string(name));
        if (!e) return std::nullopt;
        if (auto fault = faultFor(*e, name)) return faulted(*e, *fault, parameter);
        return e->parameterized(name, parameter);
    }

    std::optional<std::vector<std::string>> parameterizedAttributeNames(
        const AXElement& element) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(element, "parameterizedAttributeNames");
        if (!e) return std::nullopt;
        // Only Fault::fail hides the list; the other kinds leave it as the element gives it.
        if (auto fault = faultFor(*e, "parameterizedAttributeNames");
            fault && *fault == Fault::fail)
            return std::nullopt;
        return e->parameterizedNames();
    }

    std::optional<bool> isAttributeSettable(const AXElement& element,
                                            std::string_view name) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(element, "settable:" + std::string(name));
        if (!e) return std::nullopt;
        // Fault::fail gives no answer at all, while any other fault answers that the attribute is
        // not settable.
        if (auto fault = faultFor(*e, "settable:" + std::string(name))) {
            if (*fault == Fault::fail) return std::nullopt;
            return false;
        }
        return e->isSettable(name);
    }

    bool setAttribute(const AXElement& element, std::string_view name,
                      const AXValue& value) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(element, "set:" + std::string(name));
        if (!e) return false;
        // Any kind of fault refuses the write before the element is touched, so its value stays as
        // it was.
        if (faultFor(*e, "set:" + std::string(name))) return false;
        if (!e->setAttribute(name, value)) return false;
        SimApp* app = d_.app(e->pid);
        // Focus moves only after the element has accepted the value. Setting AXFocused to false
        // does not take focus away here.
        if (app && name == "AXFocused" && value.asBool() == true) app->focus(e);
        // The climb starts at the parent and stops at the nearest AXWindow. If no ancestor has
        // that role, the focus stays where it was.
        if (app && name == "AXSelectedTextRange" && app->cutBehaviour.moveFocusOnSelect)
            for (auto up = e->parentElement(); up; up = up->parentElement())
                if (up->role == "AXWindow") {
                    app->focus(up);
                    break;
                }
        return true;
    }

    std::optional<AXElement> elementAtPosition(const AXElement& root, float x, float y) override {
        spend();
        std::lock_guard lock(mutex_);
        auto e = begin(root, "elementAtPosition");
        if (!e) return std::nullopt;
        if (faultFor(*e, "elementAtPosition")) return std::nullopt;
        // The root decides only whether the message gets through; the search itself is given the
        // point alone and is not limited to the root's subtree.
        auto hit = d_.hitTest(Point{double(x), double(y)});
        if (!hit) return std::nullopt;
        return hit->handle();
    }

    // Unlike the messages above, this neither spends time nor goes through begin(), so it is not
    // logged and answers even without the permission.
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
    // Every message takes the round trip's time, outside the lock: on interleaved queues other
    // threads' messages go on meanwhile.
    void spend() {
        d_.runDueActions();
        d_.dispatch_->sleep(d_.axLatency);
    }

    // Every message: the permission, the receiver's existence and the call log.
    std::shared_ptr<SimElement> begin(const AXElement& element, std::string name) {
        auto e = simElement(element);
        // Logged before the checks, so a refused message still shows up in the log, with a null
        // element if the handle names none.
        d_.record(e.get(), std::move(name));
        if (!e || !d_.trusted) return nullptr;
        // An application element needs a process behind it, which is where messages to a ghost
        // fail. The system-wide element is exempt because it belongs to no single process.
        if (e != d_.systemWide_ && e->role == "AXApplication" && !d_.app(e->pid)) return nullptr;
        return e;
    }

    static std::optional<Fault> faultFor(const SimElement& e, std::string_view name) {
        auto it = e.faults.find(name);
        if (it == e.faults.end()) return std::nullopt;
        return it->second;
    }

    // Fault::fail and Fault::noValue look the same to the caller. Fault::wrongType yields text
    // whatever the attribute, and Fault::wholeFrame yields the element's own frame, for instance
    // in place of the bounds of a text range.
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
    // Recursive, so code that runs while a message is being handled can call back into this
    // service on the same thread without deadlock.
    std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<SimElement>> ghosts_;
};

std::unique_ptr<platform::Accessibility> SimDesktop::makeAccessibility(SimDesktop& d) {
    return std::make_unique<Accessibility>(d);
}

}  // namespace lv::sim
