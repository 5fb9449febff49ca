/*
 * Makes keyboard and mouse events, posts them and translates scroll events into the form
 * applications receive. An event posted without a pid goes into the simulated stream, where taps
 * can see it. One posted to a pid skips the stream and acts on that application directly, where
 * Command-X is the one key that has an effect. Both ways first add the event to the shared log.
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

// Events: the tap's stream and what the program posts

class SimDesktop::Events : public platform::Events {
public:
    explicit Events(SimDesktop& d) : d_(d) {}
    std::optional<platform::Event> makeKeyboardEvent(std::uint16_t keyCode, bool keyDown) override {
        // Either switch makes this fail, while makeEvent() heeds only the general one, so keyboard
        // events can be made to fail alone.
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
        // Logged before delivery, so events that are posted in response to this one come after it
        // in the log. The missing pid marks a post to the stream.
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
        // A continuous device reports points, others whole lines. A continuous event of 25 points
        // gives 25 and a deltaY of 2.5; a wheel event of 3 lines gives 3 for both.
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
        // The event is already in the log at this point, even if the pid is unknown. Ignoring
        // key-up makes a press and release cut once.
        if (!app || event.type != platform::EventType::keyDown) return;
        // Only the Command bit is tested, so other modifiers held with it do not prevent the
        // match.
        const bool commandX = event.field(platform::EventField::keyboardEventKeycode) == 7 &&
                              (event.flags & platform::EventFlags::command);
        if (!commandX || app->cutBehaviour.ignoreKey) return;
        // The target is chosen when the key arrives, so a delayed cut still goes to that element
        // if the focus has moved since. The weak reference turns the cut into nothing if the
        // element is gone by then.
        std::weak_ptr<SimElement> target = app->keyTarget();
        const bool other = app->cutBehaviour.deleteOtherText;
        auto cut = [this, target, other] {
            auto e = target.lock();
            if (!e) return;
            if (other) {
                if (auto* text = dynamic_cast<SimTextElement*>(e.get());
                    text && !text->value().empty()) {
                    // Moves the selection to the start of the text, so the cut takes something
                    // other than what was selected. Empty text is left alone, as it has nothing to
                    // select.
                    text->selectedRange = Range{0, 1};
                }
            }
            // The pasteboard changes only if the element gave up some text; otherwise it keeps its
            // contents.
            if (auto text = e->cutSelection()) d_.setPasteboardString(toUtf8(*text));
        };
        // With no delay the cut is done before this call returns. A delayed one captures this
        // object, which must therefore still exist when it runs.
        if (app->cutBehaviour.deleteDelay > 0)
            d_.after(app->cutBehaviour.deleteDelay, cut);
        else
            cut();
    }

private:
    void record(std::optional<pid_t> pid, const platform::Event& event) {
        // The lock covers only the append and is released before the event is delivered, so
        // handling an event can post another without deadlock.
        std::lock_guard lock(d_.eventsMutex_);
        d_.posted_.push_back(PostedEvent{pid, event});
    }
    SimDesktop& d_;
};

std::unique_ptr<platform::Events> SimDesktop::makeEvents(SimDesktop& d) {
    return std::make_unique<Events>(d);
}

}  // namespace lv::sim
