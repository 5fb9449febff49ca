#pragma once

#include <memory>

#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

namespace lv {

// The panel behind every overlay, pill and paste-preview window: it never becomes key or main,
// floats on every space, lets clicks through and casts no shadow.
class OverlayPanel {
public:
    OverlayPanel() = delete;

    // A new panel with this content rectangle (global, bottom-left), set up as below.
    static std::shared_ptr<platform::Window> make(Rect contentRect);
    // The overlay panel configuration.
    static void configure(platform::Window& window);
};

}  // namespace lv
