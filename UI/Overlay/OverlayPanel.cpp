/*
 * Makes the platform panel and passes it through one shared setup step, kept separate so that a
 * window built elsewhere can be given the same setup.
 */
#include "UI/Overlay/OverlayPanel.hpp"

#include "Platform/Platform.hpp"

namespace lv {

std::shared_ptr<platform::Window> OverlayPanel::make(Rect contentRect) {
    auto window = platform::windows().makePanel(
        contentRect, platform::WindowStyle::nonactivatingPanel, platform::BackingStore::buffered,
        false, platform::PanelTraits{false, false});
    configure(*window);
    return window;
}

void OverlayPanel::configure(platform::Window& window) {
    window.setOpaque(false);
    window.setBackgroundColor(platform::Color::clear());
    window.setIgnoresMouseEvents(true);
    window.setLevel(platform::WindowLevel::floating);
    window.setCollectionBehavior(platform::CollectionBehavior::canJoinAllSpaces |
                                 platform::CollectionBehavior::fullScreenAuxiliary);
    window.setHasShadow(false);
    window.setAnimationBehavior(platform::WindowAnimationBehavior::none);
    // A panel would otherwise vanish as soon as another app becomes active.
    window.setHidesOnDeactivate(false);
    // Closing does not free the window, so its lifetime stays with the shared_ptr holders.
    window.setReleasedWhenClosed(false);
    window.setSharingType(platform::WindowSharingType::readOnly);
}

}  // namespace lv
