// The screen capture's two ends on the delegate: the start from the shortcut and the result.

#include "Accessibility/TextRange.hpp"
#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/Utf16.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

void AppDelegate::startAreaCapture() {
    if (!preferences.cachedEnabled.load(std::memory_order_relaxed)) return;
    // A hover lookup in flight is dropped when it returns.
    generation->fetch_add(1);
    copySuppressHover = false;
    scrollExpansion.reset();
    multiCollect.targets.clear();
    overlay->clear();
    target.reset();
    lastUnit.reset();
    AreaCaptureManager::shared().startInteractive(areaCaptureCompletion());
}

std::function<void(std::optional<AreaCaptureResult>)> AppDelegate::areaCaptureCompletion() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    return [weak](std::optional<AreaCaptureResult> result) {
        if (auto self = weak.lock()) self->handleAreaCaptureResult(result);
    };
}

void AppDelegate::cancelAreaCapture(Point location) {
    AreaCaptureManager::shared().cancel();
    if (preferences.cachedFeedbackEnabled) overlay->cancelled(location);
}

void AppDelegate::handleAreaCaptureResult(const std::optional<AreaCaptureResult>& result) {
    auto& feedback = overlay->feedbackController();
    if (!result) {
        // Takes a loading pill away.
        feedback.hideCopiedPill();
        return;
    }
    const std::vector<Rect> selection{result->quartzRect};
    const std::u16string text = TextRange::trimmedText(toUtf16(result->text));
    if (!text.empty() && !writePasteboard(text)) {
        // Nothing was copied: no pill may say otherwise.
        feedback.hideCopiedPill();
        platform::sound().beep();
    } else if (!text.empty()) {
        if (preferences.cachedFeedbackEnabled)
            overlay->copied(result->endPoint, selection);
        else
            feedback.hideCopiedPill();
        FeedbackManager::shared().playCopy();
    } else {
        if (preferences.cachedFeedbackEnabled)
            overlay->noTextFound(result->endPoint, selection);
        else
            feedback.hideCopiedPill();
        platform::sound().beep();
    }
}

}  // namespace lv
