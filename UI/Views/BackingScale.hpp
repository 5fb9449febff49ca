#pragma once

#include "Platform/Platform.hpp"

namespace lv {

// The scale a view's layers draw at: its window's, else the main screen's, else 2.
inline double backingScaleFactor(const platform::View& view) {
    if (platform::Window* window = view.window()) return window->backingScaleFactor();
    if (auto main = platform::screens().mainScreen()) return main->backingScaleFactor;
    return 2.0;
}

}  // namespace lv
