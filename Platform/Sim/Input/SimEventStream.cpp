/*
 * Carries input events through a chain of taps and then to a delivery callback. Hardware and
 * posted events both enter one pending queue; drain takes them out one at a time, and route lets
 * the taps watch, change or drop each before deliver_ gets the result. A mutex guards the queue,
 * the tap list and the records, and is released before callbacks run, so a callback may call the
 * stream again. The stream holds taps weakly, so the caller of createTap must keep the returned
 * pointer.
 */
#include "Platform/Sim/Input/SimEventStream.hpp"

#include <algorithm>

namespace lv::sim {

using platform::Event;
using platform::EventType;

SimEventTap::SimEventTap(SimEventStream&, platform::EventTapLocation location,
                         platform::EventTapPlacement placement, platform::EventTapOptions options,
                         platform::EventMask mask, platform::EventTapCallback callback,
                         void* userInfo)
    : location_(location),
      placement_(placement),
      options_(options),
      mask_(mask),
      callback_(callback),
      userInfo_(userInfo) {}

SimEventStream::SimEventStream(SimDispatch& dispatch, std::uint64_t& heldFlags, Point& pointer,
                               std::function<bool()> permissionGranted,
                               std::function<void(const Event&)> deliver)
    : dispatch_(dispatch),
      permissionGranted_(std::move(permissionGranted)),
      deliver_(std::move(deliver)),
      heldFlags_(heldFlags),
      pointer_(pointer) {}

std::shared_ptr<platform::EventTap> SimEventStream::createTap(platform::EventTapLocation location,
                                                              platform::EventTapPlacement placement,
                                                              platform::EventTapOptions options,
                                                              platform::EventMask mask,
                                                              platform::EventTapCallback callback,
                                                              void* userInfo) {
    if (refusesTaps || !callback) return nullptr;
    // Only a listener may watch the stream without the permission; one that can drop events
    // needs it.
    if (options == platform::EventTapOptions::defaultTap && !permissionGranted_()) return nullptr;
    auto tap = std::make_shared<SimEventTap>(*this, location, placement, options, mask, callback,
                                             userInfo);
    // A new tap is live at once, as the system creates it enabled.
    tap->enabled_ = true;
    std::lock_guard lock(mutex_);
    // Entries of destroyed taps are cleared here; until then taps() skips them.
    std::erase_if(taps_, [](const auto& weak) { return weak.expired(); });
    // List order is calling order: if A is appended and B is then inserted at the head, B sees
    // events first and can drop them before A.
    if (placement == platform::EventTapPlacement::headInsert)
        taps_.insert(taps_.begin(), tap);
    else
        taps_.push_back(tap);
    return tap;
}

// Stamps the event with the shared flags and pointer, except that a flags change keeps its own
// flags and the disabled notices keep their location. It is routed before this returns, unless a
// drain is already running.
void SimEventStream::hardwareEvent(Event event) {
    {
        std::lock_guard lock(mutex_);
        if (event.type != EventType::flagsChanged) event.flags = heldFlags_;
        if (event.type != EventType::tapDisabledByTimeout &&
            event.type != EventType::tapDisabledByUserInput)
            event.location = pointer_;
        pending_.push_back(Passage{std::move(event)});
    }
    drain();
}

// A posted event keeps the flags and location it was given. It is routed later from the main
// queue, so the stream must still exist when that work runs.
void SimEventStream::post(const Event& event) {
    {
        std::lock_guard lock(mutex_);
        Passage passage{event};
        passage.posted = true;
        pending_.push_back(std::move(passage));
    }
    dispatch_.mainQueue().async([this] { drain(); });
}

std::uint64_t SimEventStream::heldFlags() const {
    std::lock_guard lock(mutex_);
    return heldFlags_;
}

void SimEventStream::setHeldFlags(std::uint64_t flags) {
    std::lock_guard lock(mutex_);
    heldFlags_ = flags;
}

Point SimEventStream::pointer() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

void SimEventStream::setPointer(Point point) {
    std::lock_guard lock(mutex_);
    pointer_ = point;
}

// The strong pointers keep the taps alive while a caller loops over them, and taps added or
// removed by a callback do not disturb that loop.
std::vector<std::shared_ptr<SimEventTap>> SimEventStream::taps() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimEventTap>> out;
    for (const auto& weak : taps_)
        if (auto tap = weak.lock()) out.push_back(std::move(tap));
    return out;
}

std::vector<SimEventStream::Passage> SimEventStream::passages() const {
    std::lock_guard lock(mutex_);
    return passages_;
}

void SimEventStream::disableTaps(EventType reason) {
    for (auto& tap : taps()) {
        if (!tap->enabled_) continue;
        tap->enabled_ = false;
        ++tap->timesDisabled;
        notifyDisabled(tap, reason);
    }
}

void SimEventStream::notifyDisabled(const std::shared_ptr<SimEventTap>& tap, EventType reason) {
    // The notice comes through the tap's run-loop source, after the current callout.
    std::weak_ptr<SimEventTap> weak = tap;
    dispatch_.mainQueue().async([weak, reason] {
        auto t = weak.lock();
        if (!t || !t->inRunLoop_) return;
        // Taken before the callback, so timesEnabled counts only a tap that the notice itself led
        // to switch back on.
        const bool wasDisabled = !t->enabled_;
        Event notice;
        notice.type = reason;
        t->callback_(nullptr, reason, notice, t->userInfo_);
        if (wasDisabled && t->enabled_) ++t->timesEnabled;
    });
}

void SimEventStream::drain() {
    {
        std::lock_guard lock(mutex_);
        if (draining_) return;  // the outer drain delivers it in order
        draining_ = true;
    }
    for (;;) {
        Passage passage;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                // Cleared under the same lock that found the queue empty. An event added
                // afterwards therefore finds no drain running and starts its own, and none is left
                // behind.
                draining_ = false;
                return;
            }
            passage = std::move(pending_.front());
            pending_.pop_front();
        }
        route(std::move(passage));
    }
}

void SimEventStream::route(Passage passage) {
    // Computed once from the original type, so a tap that changes the type does not change which
    // later taps are asked.
    const auto bit = platform::eventMaskBit(passage.event.type);
    for (auto& tap : taps()) {
        if (!tap->inRunLoop_ || !tap->enabled_ || !(tap->mask_ & bit)) continue;
        const double start = dispatch_.uptime();
        const Event* answer =
            tap->callback_(nullptr, passage.event.type, passage.event, tap->userInfo_);
        if (dispatch_.uptime() - start > tapTimeout) {
            // The system stopped waiting long ago: the event went on untouched.
            passage.timedOut = true;
            // The callback may have switched its own tap off already; then it is neither counted
            // nor notified again.
            if (tap->enabled_) {
                tap->enabled_ = false;
                ++tap->timesDisabled;
                notifyDisabled(tap, EventType::tapDisabledByTimeout);
            }
            continue;
        }
        // A listener's answer is ignored, but the time limit above still applies to it.
        if (tap->options_ == platform::EventTapOptions::listenOnly) continue;
        // Dropping ends the walk: taps further down never see the event, and it is not delivered.
        if (!answer) {
            passage.consumed = true;
            break;
        }
        // A tap may answer with a different event, which is copied at once and becomes what later
        // taps and the delivery see.
        if (answer != &passage.event) passage.event = *answer;
    }
    {
        std::lock_guard lock(mutex_);
        // Dropped events are recorded too, in the form they had when the walk ended.
        passages_.push_back(passage);
    }
    if (!passage.consumed && deliver_) deliver_(passage.event);
}

}  // namespace lv::sim
