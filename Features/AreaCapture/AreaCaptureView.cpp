/*
 * Draws one screen's share of a capture by changing a single dim layer and a highlight view. The
 * constructor builds both hidden; showDim, showFullDim and updateDrag then rewrite the layer's
 * path, opacity and visibility, and reset puts them back to the hidden state. Drag points arrive
 * in global coordinates and are converted for this view's own screen, so the same two points can
 * be given to the view of each screen.
 */
#include "Features/AreaCapture/AreaCaptureView.hpp"

#include <algorithm>
#include <cmath>

#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Platform.hpp"

namespace lv {

AreaCaptureView::AreaCaptureView(Rect frame, platform::Screen screen)
    : screen(screen),
      dimLayer(platform::windows().makeShapeLayer()),
      highlightView(std::make_unique<BlueGlassHighlightView>(Rect(0, 0, 0, 0))),
      view_(platform::windows().makeView(frame)) {
    view_->setWantsLayer(true);
    const auto layer = view_->layer();
    layer->setBackgroundColor(platform::Color::clear());
    layer->setMasksToBounds(false);

    const Rect bounds = view_->bounds();
    dimLayer->setFrame(Rect(0, 0, bounds.width(), bounds.height()));
    dimLayer->setFillColor(dimColor);
    // Under the even-odd rule an area enclosed by both the outer rectangle and a second shape
    // stays unfilled, which is how updateDrag cuts the hole without a mask.
    dimLayer->setFillRule(platform::FillRule::evenOdd);
    dimLayer->setOpacity(0);
    dimLayer->setHidden(true);
    dimLayer->setPath(boundsPath());
    layer->addSublayer(dimLayer);

    highlightView->setHidden(true);
    view_->addSubview(highlightView->view());

    // The whole view shows the crosshair.
    platform::cursors().setCursorRect(*view_, bounds, platform::Cursor::crosshair);
    view_->setLayoutHandler([this] { layout(); });
    view_->setWindowChangeHandler([this] { updateContentsScale(); });
}

// The handlers hold a bare this, and the view is shared with the window that shows it, so it can
// outlive this object. Clearing them keeps a late layout or window change from calling into a
// destroyed object.
AreaCaptureView::~AreaCaptureView() {
    view_->setLayoutHandler(nullptr);
    view_->setWindowChangeHandler(nullptr);
}

platform::Path AreaCaptureView::boundsPath() const {
    return platform::Path::rect(view_->bounds());
}

void AreaCaptureView::layout() {
    const Rect bounds = view_->bounds();
    platform::Transaction transaction(platform::windows(), true);
    dimLayer->setFrame(Rect(0, 0, bounds.width(), bounds.height()));
    platform::cursors().setCursorRect(*view_, bounds, platform::Cursor::crosshair);
}

void AreaCaptureView::updateContentsScale() {
    const platform::Window* window = view_->window();
    // Before the view is in a window, or after it leaves one, the scale of the screen given at
    // construction stands in.
    dimLayer->setContentsScale(window ? window->backingScaleFactor() : screen.backingScaleFactor);
}

void AreaCaptureView::showDim() {
    dimLayer->setHidden(false);
    dimLayer->setPath(boundsPath());
    dimLayer->setFillRule(platform::FillRule::evenOdd);
    platform::Transaction transaction(platform::windows(), false);
    platform::BasicAnimation fade;
    fade.keyPath = "opacity";
    // Read before the opacity is set below: after reset the fade runs from 0 to 1, while a dim
    // already at 1 stays there and does not flash.
    fade.fromValue = dimLayer->opacity();
    fade.toValue = 1.0;
    fade.duration = dimFadeSeconds;
    fade.timing = platform::TimingFunction::easeOut;
    dimLayer->addAnimation(fade, "fadeDim");
    // The animation changes only what is shown while it runs; the layer's own value must be 1 as
    // well, or the dim would drop back when it ends.
    dimLayer->setOpacity(1);
}

void AreaCaptureView::showFullDim() {
    platform::Transaction transaction(platform::windows(), true);
    dimLayer->setHidden(false);
    dimLayer->setOpacity(1);
    dimLayer->setPath(boundsPath());
    dimLayer->setFillRule(platform::FillRule::evenOdd);
    highlightView->setHidden(true);
}

void AreaCaptureView::updateDrag(Point startQuartz, Point currentQuartz) {
    const Point a = AreaCaptureManager::quartzToScreenViewPoint(startQuartz, screen);
    const Point b = AreaCaptureManager::quartzToScreenViewPoint(currentQuartz, screen);
    // The drag may go in any direction, so the smaller coordinates give the origin: view points
    // (300, 200) and (100, 260) make a rectangle at (100, 200), 200 wide and 60 high.
    const Rect rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x),
                    std::abs(a.y - b.y));
    const Rect bounds = view_->bounds();
    platform::Transaction transaction(platform::windows(), true);
    // The rectangle is tested against the bounds but not clipped to them, so a drag across two
    // screens gets rounded corners only at its real corners, not at the screen edge.
    if (rect.intersects(bounds) && rect.width() > 2 && rect.height() > 2) {
        dimLayer->setHidden(false);
        dimLayer->setOpacity(1);
        platform::Path path = boundsPath();
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
        dimLayer->setPath(path);
        dimLayer->setFillRule(platform::FillRule::evenOdd);
        highlightView->setHidden(false);
        highlightView->configure(ActionMode::copy);
        highlightView->setMotion(rect, cornerRadius);
    } else {
        // The dim keeps its visibility and opacity; only the hole goes.
        dimLayer->setPath(boundsPath());
        dimLayer->setFillRule(platform::FillRule::evenOdd);
        highlightView->setHidden(true);
    }
}

void AreaCaptureView::reset() {
    highlightView->setHidden(true);
    // A dim that is already hidden was left with opacity 0 and a plain path by the constructor or
    // an earlier reset, so there is nothing to undo.
    if (!dimLayer->isHidden()) {
        platform::Transaction transaction(platform::windows(), true);
        dimLayer->setOpacity(0);
        dimLayer->setHidden(true);
        dimLayer->setPath(boundsPath());
        dimLayer->setFillRule(platform::FillRule::evenOdd);
    }
}

}  // namespace lv
