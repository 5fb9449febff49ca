#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Features/Selection/ActionMode.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Screens.hpp"
#include "Platform/Windows.hpp"
#include "UI/Overlay/HighlightOverlayController.hpp"
#include "UI/Views/CopiedPillView.hpp"

namespace lv {

// The one object through which the program puts feedback on the screen: a click-through window
// per screen with its pool of highlight views, and one feedback controller with the pill and
// paste-preview windows shared by all screens. Rectangles and points passed in are global with
// the origin at the top left of the primary screen, y growing downwards. Main thread only.
class Overlay {
public:
    // After a paste pill, highlights stay off for this long.
    static constexpr double pasteGateSeconds = 0.8;

    Overlay();
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Shows the highlight of a selection (its line rectangles) under an identity key in a mode.
    void show(const std::vector<Rect>& rects, const std::string& key, ActionMode mode);
    // Removes the highlight and fades the paste preview out; the pill stays.
    void clear();
    // Recolours the visible highlight without moving it.
    void updateMode(ActionMode mode);
    void hidePastePreview();
    // Removes the paste preview at once, without a fade.
    void hidePastePreviewImmediately();

    // Pills. A point of exactly (0, 0) stands for the mouse location; a selection's first usable
    // rectangle anchors the pill when there is one.
    void copied(Point at, const std::vector<Rect>& selection);
    void cut(Point at, const std::vector<Rect>& selection);
    void noTextFound(Point at, const std::vector<Rect>& selection);
    void collected(Point at, std::int64_t count, const std::vector<Rect>& selection);
    void showLoading(Point at, const std::vector<Rect>& selection);
    void cancelled(Point at);
    void alreadyCollected(Point at);
    // The paste pills also clear the highlight and the preview and start the paste gate.
    void pasted(Rect caretRect);
    void pasted(Point at);

    HighlightOverlayController& feedbackController() { return *feedbackController_; }

    const std::optional<std::string>& selectionKey() const { return selectionKey_; }
    const std::vector<Rect>& visibleRects() const { return visibleRects_; }
    ActionMode visibleMode() const { return visibleMode_; }
    double lastPastedTime() const { return lastPastedTime_; }

    // One click-through window per screen, in screen order.
    struct ScreenOverlayUnit {
        platform::Screen screen;
        std::shared_ptr<platform::Window> window;
        std::shared_ptr<platform::View> containerView;
        std::shared_ptr<HighlightOverlayController> controller;
    };
    const std::vector<std::unique_ptr<ScreenOverlayUnit>>& screenOverlays() const {
        return screenOverlays_;
    }

private:
    void renderRects(const std::vector<Rect>& rects, ActionMode mode);
    void recolourVisibleViews(ActionMode mode);
    void setupScreenOverlays();
    void screenParametersDidChange();
    void showPillFeedback(Point at, const std::vector<Rect>& selection, const std::string& text,
                          PillStyle style, bool isLoading);
    void showPastedPill(std::optional<Rect> caretRect, Point at);

    std::vector<std::unique_ptr<ScreenOverlayUnit>> screenOverlays_;
    std::shared_ptr<platform::View> feedbackContainerView_;
    std::shared_ptr<HighlightOverlayController> feedbackController_;
    std::optional<std::string> selectionKey_;
    std::vector<Rect> visibleRects_;
    ActionMode visibleMode_ = ActionMode::copy;
    double lastPastedTime_ = -std::numeric_limits<double>::infinity();  // uptime seconds
    int screenObserver_ = -1;
};

}  // namespace lv
