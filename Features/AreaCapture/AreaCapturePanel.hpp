#pragma once

#include <memory>

#include "Features/AreaCapture/AreaCaptureView.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

namespace lv {

// A borderless, non-activating panel over one screen that can become the key window but never
// the main one. It takes no mouse events itself: the event tap routes them to the capture.
class AreaCapturePanel {
public:
    static constexpr int level = platform::WindowLevel::screenSaver;

    // A panel over a screen's frame (global, bottom-left), with its capture view.
    static std::shared_ptr<AreaCapturePanel> make(const platform::Screen& screen);

    const std::shared_ptr<platform::Window>& window() const { return window_; }
    std::shared_ptr<AreaCaptureView> captureView;

private:
    std::shared_ptr<platform::Window> window_;
};

}  // namespace lv
