/*
 * Decides which highlight is on screen and on which display, and rebuilds the window, container
 * and controller of each screen when the screen layout changes. A request passes the paste gate,
 * is cleaned and compared with what is already visible, loses page-sized boxes, and is then
 * converted and drawn by a single screen's controller. The visible rectangles stay in top-left
 * coordinates and decide whether anything has to be redrawn.
 */
#include "UI/Overlay/Overlay.hpp"

#include "Core/LVLog.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/OverlayGeometry.hpp"
#include "UI/Overlay/OverlayPanel.hpp"

namespace lv {

namespace {

const char* modeName(ActionMode mode) {
    return mode == ActionMode::cut ? "cut" : "copy";
}

// A global top-left rectangle in window coordinates, against the primary screen's frame.
Rect toBottomLeft(const Rect& r, const Rect& primary) {
    // With a primary top of 900, a line at y 100 and 20 pt high gets y 900 - 120 = 780. Rectangles
    // on other screens use the same reference.
    return Rect(r.minX(), primary.maxY() - r.maxY(), r.width(), r.height());
}

}  // namespace

// The feedback controller holds its view weakly, so this object keeps the view alive in a member
// declared, and so initialised, before the controller.
Overlay::Overlay()
    : feedbackContainerView_(platform::windows().makeView(Rect())),
      feedbackController_(std::make_shared<HighlightOverlayController>(feedbackContainerView_)) {
    setupScreenOverlays();
    screenObserver_ =
        platform::screens().addParametersObserver([this] { screenParametersDidChange(); });
}

Overlay::~Overlay() {
    // The observer captures this object, so it has to be gone before the members it would rebuild
    // are destroyed.
    platform::screens().removeParametersObserver(screenObserver_);
    for (const auto& unit : screenOverlays_) {
        unit->window->orderOut();
        unit->window->close();
    }
}

void Overlay::setupScreenOverlays() {
    for (const auto& unit : screenOverlays_) {
        unit->window->orderOut();
        unit->window->close();
    }
    std::vector<std::unique_ptr<ScreenOverlayUnit>> units;
    for (const platform::Screen& screen : platform::screens().screens()) {
        auto unit = std::make_unique<ScreenOverlayUnit>();
        unit->screen = screen;
        unit->window = OverlayPanel::make(screen.frame);
        unit->window->setAccessibilityElement(false);
        unit->window->setFrame(screen.frame, true);
        unit->containerView =
            platform::windows().makeView(Rect(0, 0, screen.frame.width(), screen.frame.height()));
        unit->containerView->setWantsLayer(true);
        unit->containerView->layer()->setBackgroundColor(platform::Color::clear());
        unit->containerView->layer()->setMasksToBounds(false);
        unit->window->setContentView(unit->containerView);
        unit->window->orderFrontRegardless();
        unit->controller = std::make_shared<HighlightOverlayController>(unit->containerView);
        units.push_back(std::move(unit));
    }
    screenOverlays_ = std::move(units);
    // The new windows show nothing, so the next show must draw even an unchanged selection.
    visibleRects_.clear();
}

void Overlay::screenParametersDidChange() {
    setupScreenOverlays();
}

void Overlay::show(const std::vector<Rect>& rects, const std::string& key, ActionMode mode) {
    if (platform::dispatch().uptime() - lastPastedTime_ < pasteGateSeconds) {
        clear();
        return;
    }
    LVLog::write([&] {
        return "[Overlay.show] key=" + key + ", mode=" + modeName(mode) +
               ", count=" + std::to_string(rects.size());
    });
    const std::vector<Rect> cleaned = OverlayGeometry::cleaned(rects);
    // Compared before the new key is stored. A lookup under the same key that moved by 0.5 pt gets
    // the old rectangles back exactly, so renderRects sees no change and skips drawing.
    const bool sameSelection = selectionKey_ && *selectionKey_ == key;
    const std::vector<Rect> stable =
        OverlayGeometry::stabilized(cleaned, visibleRects_, sameSelection);
    selectionKey_ = key;
    if (stable.empty()) {
        clear();
    } else {
        renderRects(stable, mode);
    }
}

void Overlay::recolourVisibleViews(ActionMode mode) {
    for (const auto& unit : screenOverlays_)
        for (const auto& view : unit->controller->highlightPool())
            if (!view->isHidden()) view->configure(mode);
}

void Overlay::renderRects(const std::vector<Rect>& rects, ActionMode mode) {
    const auto screens = platform::screens().screens();
    if (screens.empty()) return;
    const Rect primary = screens.front().frame;

    // A page- or window-sized box is no selection.
    std::vector<Rect> kept;
    // Both limits must be met: on a 1440 by 900 screen a box of at least 1296 by 585 is dropped,
    // while a full-width line of text stays.
    for (const Rect& r : rects)
        if (!(r.width() >= 0.9 * primary.width() && r.height() >= 0.65 * primary.height()))
            kept.push_back(r);
    if (kept.empty()) {
        clear();
        return;
    }
    // Comes before the equality check, or a mode change on an unchanged selection would return
    // without new colours.
    if (!visibleRects_.empty() && visibleMode_ != mode) {
        visibleMode_ = mode;
        recolourVisibleViews(mode);
    }
    if (kept == visibleRects_) return;
    visibleMode_ = mode;
    visibleRects_ = kept;

    std::vector<Rect> converted;
    for (const Rect& r : kept)
        converted.push_back(toBottomLeft(r, primary));
    // The first rectangle picks the screen for the whole selection.
    const Rect first = converted.front();
    ScreenOverlayUnit* chosen = nullptr;
    for (const auto& unit : screenOverlays_) {
        const Rect frame = unit->screen.frame;
        if (!frame.intersection(first).isNull() || frame.contains(first.origin)) {
            chosen = unit.get();
            break;
        }
    }
    if (!chosen && !screenOverlays_.empty()) chosen = screenOverlays_.front().get();
    if (!chosen) return;

    const Point origin = chosen->screen.frame.origin;
    // Containers start at (0, 0), so on a screen whose origin is at x 1440, a global x of 1500
    // becomes 60.
    for (Rect& r : converted) {
        r.origin.x -= origin.x;
        r.origin.y -= origin.y;
    }
    chosen->controller->showHighlight(converted, mode);
    // A highlight that moved here from another screen would otherwise leave its old views showing
    // there.
    for (const auto& unit : screenOverlays_)
        if (unit.get() != chosen) unit->controller->hideHighlight();
}

void Overlay::clear() {
    selectionKey_.reset();
    visibleRects_.clear();
    for (const auto& unit : screenOverlays_) {
        unit->controller->hideHighlight();
        unit->controller->hidePastePreview();
    }
    feedbackController_->hideHighlight();
    feedbackController_->hidePastePreview();
}

void Overlay::updateMode(ActionMode mode) {
    // With nothing visible the mode isn't stored; renderRects sets it with the next highlight.
    if (visibleRects_.empty() || visibleMode_ == mode) return;
    visibleMode_ = mode;
    recolourVisibleViews(mode);
}

void Overlay::hidePastePreview() {
    feedbackController_->hidePastePreview();
}

void Overlay::hidePastePreviewImmediately() {
    // No window exists before the first preview.
    if (const auto& window = feedbackController_->pastePreviewWindow()) {
        window->setAlphaValue(1);
        window->orderOut();
    }
}

}  // namespace lv
