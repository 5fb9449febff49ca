#pragma once

#include "App/AppDelegate.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv::test {

// Hands an event to the program's tap as the system would, with the held modifiers and the
// pointer of the session, without letting queued work run. Answers whether the program
// consumed it.
inline bool deliverToTap(sim::SimDesktop& desktop, AppDelegate* delegate, platform::Event e) {
    if (e.type == platform::EventType::flagsChanged)
        desktop.eventStream().setHeldFlags(e.flags);
    else
        e.flags = desktop.eventStream().heldFlags();
    e.location = desktop.eventStream().pointer();
    return AppDelegate::tapCallback(nullptr, e.type, e, delegate) == nullptr;
}

}  // namespace lv::test
