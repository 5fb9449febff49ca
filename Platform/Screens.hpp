#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Platform/Geometry.hpp"

namespace lv::platform {

// Screen frames use the window coordinate system: origin at the bottom left of the primary
// screen (the first of the list), y growing upwards.
struct Screen {
    Rect frame;
    Rect visibleFrame;
    // Pixels per point.
    double backingScaleFactor = 2;
    friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    virtual std::vector<Screen> screens() = 0;
    // The screen with the key window, or nothing when the system cannot tell.
    virtual std::optional<Screen> mainScreen() = 0;

    // Where the mouse pointer is now, in window coordinates (bottom-left origin, y up).
    virtual Point mouseLocation() = 0;

    // The screen-parameters notification: posted on the main queue after screens were added,
    // removed or changed their frames or scale.
    virtual int addParametersObserver(std::function<void()> observer) = 0;
    virtual void removeParametersObserver(int token) = 0;
};

}  // namespace lv::platform
