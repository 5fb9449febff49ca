#pragma once

#include <optional>
#include <vector>

#include "Platform/Geometry.hpp"

namespace lv::platform {

// Screen frames use the window coordinate system: origin at the bottom left of the primary
// screen (the first of the list), y growing upwards.
struct Screen {
    Rect frame;
    Rect visibleFrame;
    friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    virtual std::vector<Screen> screens() = 0;
    // The screen with the key window, or nothing when the system cannot tell.
    virtual std::optional<Screen> mainScreen() = 0;
};

}  // namespace lv::platform
