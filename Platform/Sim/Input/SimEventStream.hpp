#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Events.hpp"
#include "Platform/Sim/Desktop/SimDispatch.hpp"

namespace lv::sim {

class SimEventStream;

// A tap as the system keeps it: where it sits, what it asks for, and whether it is live.
class SimEventTap : public platform::EventTap {
public:
    SimEventTap(SimEventStream& stream, platform::EventTapLocation location,
                platform::EventTapPlacement placement, platform::EventTapOptions options,
                platform::EventMask mask, platform::EventTapCallback callback, void* userInfo);

    void addToMainRunLoop() override { inRunLoop_ = true; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

    bool inRunLoop() const { return inRunLoop_; }
    platform::EventMask mask() const { return mask_; }
    platform::EventTapLocation location() const { return location_; }
    platform::EventTapPlacement placement() const { return placement_; }
    platform::EventTapOptions options() const { return options_; }
    int timesDisabled = 0;  // by the system
    int timesEnabled = 0;   // re-enabled by its owner after the system disabled it

private:
    friend class SimEventStream;
    platform::EventTapLocation location_;
    platform::EventTapPlacement placement_;
    platform::EventTapOptions options_;
    platform::EventMask mask_;
    platform::EventTapCallback callback_;
    void* userInfo_;
    bool inRunLoop_ = false;
    bool enabled_ = false;
};

// The session's event stream: what the hardware and the program put in goes through the taps in
// their order, and what the taps let through reaches the applications. Everything runs on the
// thread that drives the main queue, as the system calls taps from the main run loop.
class SimEventStream {
public:
    // What an event met on its way.
    struct Passage {
        platform::Event event;
        bool posted = false;    // by the program, not by the hardware
        bool consumed = false;  // a tap dropped it
        bool timedOut = false;  // a tap took too long; the system passed it on
    };

    // The keys held and the pointer are the session's own, which the stream reads and sets.
    SimEventStream(SimDispatch& dispatch, std::uint64_t& heldFlags, Point& pointer,
                   std::function<bool()> permissionGranted,
                   std::function<void(const platform::Event&)> deliver);

    std::shared_ptr<platform::EventTap> createTap(platform::EventTapLocation location,
                                                  platform::EventTapPlacement placement,
                                                  platform::EventTapOptions options,
                                                  platform::EventMask mask,
                                                  platform::EventTapCallback callback,
                                                  void* userInfo);

    // The person's hand: the event carries the keys held now and the pointer position (except a
    // key's own flags change, which carries the new state). Runs through the taps at once.
    void hardwareEvent(platform::Event event);
    // An event the program posts at the head of the stream: it comes through the taps (its own
    // too) from the main run loop, after whatever the main thread is doing now.
    void post(const platform::Event& event);

    // The hardware state the system reports.
    std::uint64_t heldFlags() const;
    void setHeldFlags(std::uint64_t flags);
    Point pointer() const;
    void setPointer(Point point);

    // The system disables every live tap and tells each (user input such as secure entry).
    void disableTaps(platform::EventType reason);
    // A callback that runs longer than this, in seconds of the session's clock, gets its tap
    // disabled and its event passed on untouched.
    double tapTimeout = 1.0;
    bool refusesTaps = false;

    std::vector<std::shared_ptr<SimEventTap>> taps() const;
    std::vector<Passage> passages() const;

private:
    void drain();
    void route(Passage passage);
    void notifyDisabled(const std::shared_ptr<SimEventTap>& tap, platform::EventType reason);

    SimDispatch& dispatch_;
    std::function<bool()> permissionGranted_;
    std::function<void(const platform::Event&)> deliver_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<SimEventTap>> taps_;  // in stream order
    std::deque<Passage> pending_;
    bool draining_ = false;
    std::vector<Passage> passages_;
    std::uint64_t& heldFlags_;
    Point& pointer_;
};

}  // namespace lv::sim
