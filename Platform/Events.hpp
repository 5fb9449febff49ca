#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Geometry.hpp"

namespace lv::platform {

// Event types with the system's own numbers, so a type's mask bit is 1 shifted by its number.
enum class EventType : std::uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    // Notifications a tap's callback receives without asking for them.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

namespace EventFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t alternate = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t secondaryFn = 0x800000;
}  // namespace EventFlags

namespace EventField {
inline constexpr int mouseEventClickState = 1;
inline constexpr int keyboardEventAutorepeat = 8;
inline constexpr int keyboardEventKeycode = 9;
inline constexpr int scrollWheelEventDeltaAxis1 = 11;
inline constexpr int eventSourceUserData = 42;
inline constexpr int scrollWheelEventIsContinuous = 88;
inline constexpr int scrollWheelEventPointDeltaAxis1 = 96;
}  // namespace EventField

// One input event as the event system carries it: type, modifier flags, global location
// (top-left origin) and integer fields.
struct Event {
    EventType type = EventType::null;
    std::uint64_t flags = 0;
    Point location;
    std::map<int, std::int64_t> fields;

    std::int64_t field(int f) const {
        auto it = fields.find(f);
        return it == fields.end() ? 0 : it->second;
    }
    friend bool operator==(const Event&, const Event&) = default;
};

using EventMask = std::uint64_t;
constexpr EventMask eventMaskBit(EventType type) {
    return static_cast<std::uint32_t>(type) < 64 ? EventMask{1} << static_cast<std::uint32_t>(type)
                                                 : EventMask{0};
}

enum class EventTapLocation { hid, session, annotatedSession };
enum class EventTapPlacement { headInsert, tailAppend };
enum class EventTapOptions { defaultTap, listenOnly };

// The system's handle on the place in the stream where a tap sits; passed to the callback.
struct EventTapProxy;

// Answers the event to pass on (the event it was given, to pass it unchanged) or null to drop
// it. Runs on the main thread and must answer quickly: the system disables a slow tap.
using EventTapCallback = const Event* (*)(EventTapProxy* proxy, EventType type, const Event& event,
                                          void* userInfo);

// A tap on the event stream. Events reach its callback once it is in the main run loop and
// enabled; the system may disable it and then tells the callback so.
class EventTap {
public:
    virtual ~EventTap() = default;
    // Adds the tap's run-loop source to the main run loop in the common modes.
    virtual void addToMainRunLoop() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// What the application framework's event object made from a scroll event reports.
struct ApplicationScrollEvent {
    bool hasPreciseScrollingDeltas = false;
    double scrollingDeltaY = 0;
    double deltaY = 0;
};

class Events {
public:
    virtual ~Events() = default;
    // A key event from a private event source; nothing when the system cannot make one.
    virtual std::optional<Event> makeKeyboardEvent(std::uint16_t keyCode, bool keyDown) = 0;
    // An event of any type from a private event source, with no flags and no fields.
    virtual std::optional<Event> makeEvent(EventType type) = 0;
    // The modifier flags held now, all event sources of the session combined.
    virtual std::uint64_t combinedFlagsState() = 0;
    // Where the pointer is now (the location of a fresh event made without a source), global
    // top-left coordinates; nothing when the system cannot make an event.
    virtual std::optional<Point> pointerLocation() = 0;
    // Into the system's event stream, where the event tap sees it.
    virtual void post(const Event& event) = 0;
    // Straight to one process.
    virtual void postToPid(pid_t pid, const Event& event) = 0;

    // A tap for the event types in `mask`; nothing when the system refuses one (an active tap
    // needs the Accessibility permission).
    virtual std::shared_ptr<EventTap> createTap(EventTapLocation location,
                                                EventTapPlacement placement,
                                                EventTapOptions options, EventMask mask,
                                                EventTapCallback callback, void* userInfo) = 0;
    // The application framework's view of a scroll event; nothing when it cannot make one.
    virtual std::optional<ApplicationScrollEvent> applicationScrollEvent(const Event& event) = 0;
};

}  // namespace lv::platform
