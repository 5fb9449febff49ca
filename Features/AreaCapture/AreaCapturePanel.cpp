/*
 * Builds the clear, shadowless window that lies over one screen during a capture and joins it to
 * its drawing view. The panel owns both the window and the view, while the view points back only
 * weakly, so the two do not keep each other alive.
 */
#include "Features/AreaCapture/AreaCapturePanel.hpp"

#include "Platform/Platform.hpp"

namespace lv {

std::shared_ptr<AreaCapturePanel> AreaCapturePanel::make(const platform::Screen& screen) {
    auto panel = std::make_shared<AreaCapturePanel>();
    panel->window_ = platform::windows().makePanel(
        screen.frame, platform::WindowStyle::nonactivatingPanel, platform::BackingStore::buffered,
        false, platform::PanelTraits{true, false});
    platform::Window& window = *panel->window_;
    window.setOpaque(false);
    window.setBackgroundColor(platform::Color::clear());
    window.setLevel(level);
    window.setCollectionBehavior(platform::CollectionBehavior::canJoinAllSpaces |
                                 platform::CollectionBehavior::fullScreenAuxiliary);
    window.setIgnoresMouseEvents(false);
    window.setHasShadow(false);
    window.setAnimationBehavior(platform::WindowAnimationBehavior::none);
    // The frame starts at (0, 0), not at the screen's global origin, because the view is placed
    // inside the window.
    panel->captureView = std::make_shared<AreaCaptureView>(
        Rect(0, 0, screen.frame.width(), screen.frame.height()), screen);
    panel->captureView->panel = panel;
    window.setContentView(panel->captureView->view());
    return panel;
}

}  // namespace lv
