/*
 * Draws selection highlights from a reusable pool of views and places two floating pill windows,
 * one for feedback and one for the paste preview. Both pills follow one path: configure the view,
 * get or create its window, work out an anchor, clamp the window into a screen's visible frame and
 * bring it forward. A generation counter ties a delayed pill dismissal to the pill it was
 * scheduled for. The preview also records its position and time, which a paste pill arriving soon
 * after can use as its anchor.
 */
#include "UI/Overlay/HighlightOverlayController.hpp"

#include <algorithm>

#include "Platform/Platform.hpp"
#include "UI/Overlay/OverlayPanel.hpp"

namespace lv {

namespace {

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

double now() {
    return platform::dispatch().uptime();
}

// Keeps a pill window's visible body inside a screen's visible frame: 8 pt from the left and
// right edges, its top 4 pt below the top edge, the window's bottom 4 pt above the bottom edge.
// The lower bound wins when the bounds cross.
Point clampIntoVisibleFrame(Point desired, Size window, Rect visible, double s) {
    // The 24 * s terms let the window's outer margin hang past the screen edge, since the limits
    // are meant for the body inside it. At s = 1.1, a 200 pt wide window on a visible frame from 0
    // to 1440 may have x from -18.4 to 1258.4.
    const double x = std::max(visible.minX() - 24 * s + 8,
                              std::min(visible.maxX() - window.width + 24 * s - 8, desired.x));
    const double y = std::max(visible.minY() + 4,
                              std::min(visible.maxY() - window.height + 24 * s - 4, desired.y));
    return {x, y};
}

// The window a pill view needs, with its glow margin included.
Size pillWindowSize(const CopiedPillView& pill) {
    const double s = pill.scale();
    return {(pill.baseWidth() + 2 * CopiedPillView::glowMargin) * s, 76 * s};
}

}  // namespace

HighlightOverlayController::HighlightOverlayController(
    const std::shared_ptr<platform::View>& containerView)
    : containerView_(containerView), glowContainerLayer_(platform::windows().makeLayer()) {
    ensureGlowContainer();
}

HighlightOverlayController::~HighlightOverlayController() = default;

void HighlightOverlayController::ensureGlowContainer() {
    auto container = containerView_.lock();
    if (!container) return;
    if (!container->wantsLayer()) container->setWantsLayer(true);
    const auto layer = container->layer();
    layer->setMasksToBounds(false);
    // A zero frame keeps the glows in the container's own coordinates; z −100 keeps them under
    // every highlight body.
    glowContainerLayer_->setMasksToBounds(false);
    glowContainerLayer_->setZPosition(-100);
    // This method runs again with each showHighlight, so the layer is inserted only while it has
    // no parent.
    if (!glowContainerLayer_->superlayer()) layer->insertSublayer(glowContainerLayer_, 0);
}

void HighlightOverlayController::ensureHighlightPool(std::size_t count) {
    auto container = containerView_.lock();
    if (!container) return;
    ensureGlowContainer();
    // Grows the pool and never shrinks it; trimming is left to hideHighlight. New views start
    // hidden, so nothing shows until showHighlight gives them a frame.
    while (highlightPool_.size() < count) {
        auto view = std::make_unique<BlueGlassHighlightView>(Rect());
        view->setHidden(true);
        container->addSubview(view->view());
        // The glow leaves its present parent for the shared layer and takes over the view's
        // current frame and hidden state, so the two start out in step.
        if (view->glowHostLayer() != glowContainerLayer_) {
            view->setGlowHostLayer(glowContainerLayer_);
            const auto& glow = view->gradientGlowLayer();
            glow->removeFromSuperlayer();
            glowContainerLayer_->addSublayer(glow);
            glow->setFrame(view->view()->frame());
            glow->setHidden(view->isHidden());
        }
        highlightPool_.push_back(std::move(view));
    }
}

void HighlightOverlayController::showHighlight(const std::vector<Rect>& rects, ActionMode mode) {
    if (containerView_.expired()) return;
    ensureHighlightPool(rects.size());
    ensureGlowContainer();
    // Goes through the whole pool, not just the given rectangles, so views left from a longer
    // selection get hidden. An empty list hides them all.
    for (std::size_t i = 0; i < highlightPool_.size(); ++i) {
        BlueGlassHighlightView& view = *highlightPool_[i];
        if (i < rects.size()) {
            // Negative insets grow the line box by 4 pt at each side and 2 pt above and below. A
            // 20 pt high line becomes 24 pt with radius 10, the cap; a 14 pt line becomes 18 pt
            // with radius 9.
            const Rect frame = rects[i].insetBy(-4, -2);
            const double radius = std::min(frame.height() / 2, 10.0);
            view.configure(mode);
            if (view.isHidden()) view.setHidden(false);
            view.setMotion(frame, radius);
        } else if (!view.isHidden()) {
            view.setHidden(true);
        }
    }
}

void HighlightOverlayController::hideHighlight() {
    for (const auto& view : highlightPool_)
        if (!view->isHidden()) view->setHidden(true);
    // With 30 views, the last 6 are detached from the container first and then destroyed by the
    // resize.
    if (highlightPool_.size() > poolLimit) {
        for (std::size_t i = poolLimit; i < highlightPool_.size(); ++i)
            highlightPool_[i]->removeFromSuperview();
        highlightPool_.resize(poolLimit);
    }
}

// Fills the caller's window slot on first use and afterwards reuses that window, swapping the
// content view only when it differs. The size given here is just a start: both callers set the
// real frame later.
std::shared_ptr<platform::Window> HighlightOverlayController::windowFor(
    std::shared_ptr<platform::Window>& window, const CopiedPillView& pill) {
    if (window) {
        if (window->contentView() != pill.view()) window->setContentView(pill.view());
    } else {
        const Size size = pillWindowSize(pill);
        window = OverlayPanel::make(Rect(0, 0, size.width, size.height));
        window->setContentView(pill.view());
    }
    return window;
}

void HighlightOverlayController::showPillAtScreen(Rect screenRect, const std::string& text,
                                                  PillStyle style, bool isLoading) {
    // A new generation makes an earlier dismissal stale, even one whose fade is already running
    // and is past cancelling through the work item.
    ++pillGeneration_;
    if (copiedDismissWorkItem_) copiedDismissWorkItem_->cancel();
    copiedDismissWorkItem_.reset();

    if (!copiedPill_) copiedPill_ = std::make_unique<CopiedPillView>(pillScale);
    CopiedPillView& pill = *copiedPill_;
    const bool isCut = style == PillStyle::cut || contains(text, "Cut");
    pill.configure(text, style, isCut, isLoading);
    if (style == PillStyle::paste || contains(text, "Paste")) hideHighlight();

    const auto window = windowFor(pillWindow_, pill);
    const double s = pill.scale();
    const Size size = pillWindowSize(pill);

    auto& screens = platform::screens();
    const auto all = screens.screens();
    std::optional<platform::Screen> screen;
    // A zero-size rectangle inside or on the edge of a frame still intersects it.
    for (const auto& candidate : all)
        if (!candidate.frame.intersection(screenRect).isNull()) {
            screen = candidate;
            break;
        }
    if (!screen) screen = screens.mainScreen();
    if (!screen && !all.empty()) screen = all.front();
    if (!screen) return;

    Point anchor;
    // A paste pill given a thin rectangle at exactly (0, 0) takes the point recorded by a preview
    // less than a second old. Otherwise a rectangle starting within 2 pt of the origin uses the
    // mouse location, and the rest use their top-left corner, maxY being the top because y grows
    // upwards here.
    if (contains(text, "Paste") && now() - lastPreviewTime_ < 1.0 && lastPreviewPoint_ &&
        screenRect.width() <= 4 && screenRect.origin == Point{0, 0}) {
        anchor = *lastPreviewPoint_;
    } else if (std::abs(screenRect.minX()) < 2 && std::abs(screenRect.minY()) < 2) {
        anchor = screens.mouseLocation();
    } else {
        anchor = Point{screenRect.minX(), screenRect.maxY()};
    }
    // The body's bottom-right corner 8 pt left of and above the anchor.
    const Point desired{anchor.x - size.width + 24 * s - 8, anchor.y - 24 * s + 8};
    const Point origin = clampIntoVisibleFrame(desired, size, screen->visibleFrame, s);

    window->setFrame(Rect(origin, size), true);
    window->animateAlphaValue(1);
    window->setAlphaValue(1);
    if (!window->isVisible()) window->orderFrontRegardless();
    schedulePillDismiss(pillGeneration_, isLoading ? loadingPillDuration : pillDuration);
}

// The work item holds the controller weakly: the controller owns the item, so a strong capture
// would form a cycle.
void HighlightOverlayController::schedulePillDismiss(std::int64_t generation, double delay) {
    std::weak_ptr<HighlightOverlayController> weak = weak_from_this();
    copiedDismissWorkItem_ = std::make_shared<platform::DispatchWorkItem>([weak, generation] {
        auto self = weak.lock();
        if (!self || self->pillGeneration_ != generation || !self->pillWindow_) return;
        auto window = self->pillWindow_;
        platform::windows().runAnimationGroup(
            pillFadeDuration, platform::TimingFunction::easeInEaseOut,
            [&] { window->animateAlphaValue(0); },
            [weak, generation] {
                auto self = weak.lock();
                // Checked again because a new pill can arrive during the 0.18 s fade; without this
                // the old completion would order out the window the new pill is using.
                if (!self || self->pillGeneration_ != generation || !self->pillWindow_) return;
                self->pillWindow_->orderOut();
                self->pillWindow_->setAlphaValue(1);
                self->copiedDismissWorkItem_.reset();
            });
    });
    platform::DispatchWorkItem::asyncAfter(platform::dispatch().mainQueue(), delay,
                                           copiedDismissWorkItem_);
}

void HighlightOverlayController::hideCopiedPill() {
    ++pillGeneration_;
    if (copiedDismissWorkItem_) copiedDismissWorkItem_->cancel();
    copiedDismissWorkItem_.reset();
    if (pillWindow_) {
        pillWindow_->setAlphaValue(1);
        pillWindow_->orderOut();
    }
}

void HighlightOverlayController::showPastePreview(const std::string& text, Point point,
                                                  std::optional<Rect> caretRect) {
    hideHighlight();
    auto& screens = platform::screens();
    const auto all = screens.screens();
    if (all.empty()) return;
    const Rect primary = all.front().frame;

    if (!pastePreviewPill_) pastePreviewPill_ = std::make_unique<CopiedPillView>(pillScale);
    CopiedPillView& pill = *pastePreviewPill_;
    const std::string label = text.starts_with(pastePrefix) ? text : pastePrefix + text;
    pill.configure(label, PillStyle::standard, false, false);

    const auto window = windowFor(pastePreviewWindow_, pill);
    const double s = pill.scale();
    const Size size = pillWindowSize(pill);

    Point anchor, desired, recorded;
    if (caretRect) {
        // With a primary top of 900 and a caret at y 300, top is 600. At s = 1.1 the window's y
        // becomes 587.6, which puts the body 14 pt above the caret once the 26.4 pt margin is
        // added.
        const double top = primary.maxY() - caretRect->minY();
        anchor = Point{caretRect->midX(), top};
        desired = Point{caretRect->midX() - size.width / 2, top - 24 * s + 14};
        // A later paste pill anchors at the caret's left edge, not at the centre used to place the
        // preview.
        recorded = Point{caretRect->minX(), top};
    } else {
        anchor = Point{point.x, primary.maxY() - point.y};
        desired = Point{anchor.x - size.width / 2, anchor.y - 24 * s + 16};
        recorded = anchor;
    }
    platform::Screen screen = all.front();
    for (const auto& candidate : all)
        if (candidate.frame.contains(anchor)) {
            screen = candidate;
            break;
        }
    const Point origin = clampIntoVisibleFrame(desired, size, screen.visibleFrame, s);
    lastPreviewPoint_ = recorded;
    lastPreviewTime_ = now();

    if (window->isVisible()) {
        window->setFrame(Rect(origin, size), true);
        if (window->alphaValue() < 1) window->animateAlphaValue(1);
    } else {
        window->setFrame(Rect(origin, size), true);
        window->setAlphaValue(1);
        window->orderFrontRegardless();
    }
}

void HighlightOverlayController::hidePastePreview() {
    if (!pastePreviewWindow_ || !pastePreviewWindow_->isVisible()) return;
    auto window = pastePreviewWindow_;
    // The completion holds the window itself, so the fade can finish after the controller is gone.
    platform::windows().runAnimationGroup(
        previewFadeDuration, platform::TimingFunction::easeInEaseOut,
        [&] { window->animateAlphaValue(0); },
        [window] {
            window->orderOut();
            window->setAlphaValue(1);
        });
}

}  // namespace lv
