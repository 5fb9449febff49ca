#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>

#include "Platform/Geometry.hpp"

namespace lv::platform {

enum class EventType {
    null,
    leftMouseDown,
    leftMouseUp,
    rightMouseDown,
    rightMouseUp,
    mouseMoved,
    leftMouseDragged,
    keyDown,
    keyUp,
    flagsChanged,
    scrollWheel,
    tapDisabledByTimeout,
    tapDisabledByUserInput,
};

namespace EventFlags {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t alternate = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace EventFlags

namespace EventField {
inline constexpr int keyboardEventKeycode = 9;
inline constexpr int eventSourceUserData = 42;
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
};

}  // namespace lv::platform
