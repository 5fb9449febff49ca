#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Features/Selection/ActionMode.hpp"
#include "Platform/DispatchWorkItem.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"
#include "UI/Views/BlueGlassHighlightView.hpp"
#include "UI/Views/CopiedPillView.hpp"

namespace lv {

// The drawing work behind the overlay. On a screen's container view it keeps a pool of highlight
// views, one per line, whose glows all live in one shared layer behind every view. As the
// overlay's feedback controller it owns the one pill window and the one paste-preview window,
// placed in global coordinates. Main thread only. Made through std::make_shared: the pill's
// dismissal holds the controller weakly.
class HighlightOverlayController : public std::enable_shared_from_this<HighlightOverlayController> {
public:
    static constexpr double pillScale = 1.1;
    static constexpr std::size_t poolLimit = 24;
    static constexpr double pillDuration = 0.9;
    static constexpr double loadingPillDuration = 5.0;
    static constexpr double pillFadeDuration = 0.18;
    static constexpr double previewFadeDuration = 0.15;
    static constexpr const char* pastePrefix = "Paste: ";

    explicit HighlightOverlayController(const std::shared_ptr<platform::View>& containerView);
    ~HighlightOverlayController();
    HighlightOverlayController(const HighlightOverlayController&) = delete;
    HighlightOverlayController& operator=(const HighlightOverlayController&) = delete;

    // One visible view per rectangle (container coordinates), the rest of the pool hidden.
    void showHighlight(const std::vector<Rect>& rects, ActionMode mode);
    // Hides every pool view and trims the pool to its first 24 views.
    void hideHighlight();

    // Shows or replaces the pill beside `screenRect` (global, bottom-left) and schedules its
    // dismissal.
    void showPillAtScreen(Rect screenRect, const std::string& text, PillStyle style,
                          bool isLoading);
    // Removes the pill at once and cancels its dismissal.
    void hideCopiedPill();

    // Shows or moves the paste preview above the caret, or above the pointer without one (both
    // global, top-left).
    void showPastePreview(const std::string& text, Point point, std::optional<Rect> caretRect);
    // Fades the preview out.
    void hidePastePreview();

    const std::vector<std::unique_ptr<BlueGlassHighlightView>>& highlightPool() const {
        return highlightPool_;
    }
    const std::shared_ptr<platform::Layer>& glowContainerLayer() const {
        return glowContainerLayer_;
    }
    CopiedPillView* copiedPill() const { return copiedPill_.get(); }
    const std::shared_ptr<platform::Window>& pillWindow() const { return pillWindow_; }
    std::int64_t pillGeneration() const { return pillGeneration_; }
    const std::shared_ptr<platform::DispatchWorkItem>& copiedDismissWorkItem() const {
        return copiedDismissWorkItem_;
    }
    const std::shared_ptr<platform::Window>& pastePreviewWindow() const {
        return pastePreviewWindow_;
    }
    CopiedPillView* pastePreviewPill() const { return pastePreviewPill_.get(); }
    std::optional<Point> lastPreviewPoint() const { return lastPreviewPoint_; }

private:
    void ensureGlowContainer();
    void ensureHighlightPool(std::size_t count);
    void schedulePillDismiss(std::int64_t generation, double delay);
    std::shared_ptr<platform::Window> windowFor(std::shared_ptr<platform::Window>& window,
                                                const CopiedPillView& pill);

    std::weak_ptr<platform::View> containerView_;
    std::vector<std::unique_ptr<BlueGlassHighlightView>> highlightPool_;
    std::shared_ptr<platform::Layer> glowContainerLayer_;
    std::unique_ptr<CopiedPillView> copiedPill_;
    std::shared_ptr<platform::Window> pillWindow_;
    std::shared_ptr<platform::DispatchWorkItem> copiedDismissWorkItem_;
    std::int64_t pillGeneration_ = 0;
    std::shared_ptr<platform::Window> pastePreviewWindow_;
    std::unique_ptr<CopiedPillView> pastePreviewPill_;
    std::optional<Point> lastPreviewPoint_;  // global, bottom-left
    double lastPreviewTime_ = -std::numeric_limits<double>::infinity();
};

}  // namespace lv
