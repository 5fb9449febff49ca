/*
 * Turns the outcome of an action into a short localized pill and works out where on screen it
 * belongs. Copy, cut, collect, loading and cancel feedback runs through showPillFeedback, which
 * takes the first usable selection rectangle or falls back to the action's point. Paste feedback
 * has its own path, which first clears what the overlay is showing. Both paths convert from
 * top-left to bottom-left coordinates using the first screen and hand the result to
 * feedbackController_; without a screen no pill is shown.
 */
#include <cmath>

#include "Core/Localization.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

// The pill entry points of the overlay: each picks its text, style and anchor.

namespace lv {

namespace {

std::string copiedText(AppLanguage l) {
    return L10n::pick({"복사됨", "Copied", "コピー完了", "已复制", "Kopiert"}, l);
}
std::string cutText(AppLanguage l) {
    return L10n::pick({"잘라냄", "Cut", "切り取り完了", "已剪切", "Ausgeschnitten"}, l);
}
std::string pastedText(AppLanguage l) {
    return L10n::pick({"붙여넣음", "Pasted", "貼り付け完了", "已粘贴", "Eingefügt"}, l);
}
std::string noTextText(AppLanguage l) {
    return L10n::pick({"텍스트 없음", "No Text", "テキストなし", "无文本", "Kein Text"}, l);
}
std::string cancelledText(AppLanguage l) {
    return L10n::pick({"취소됨", "Cancelled", "キャンセル", "已取消", "Abgebrochen"}, l);
}
std::string alreadyCollectedText(AppLanguage l) {
    return L10n::pick(
        {"이미 복사됨", "Already Copied", "すでにコピー済み", "已复制过", "Bereits kopiert"}, l);
}

// Exactly (0, 0) is the marker for "use the mouse", so a real action at that very corner is also
// placed at the mouse.
bool isMouseLocation(Point p) {
    return p.x == 0 && p.y == 0;
}

// A rectangle with real geometry that can anchor a pill: not missing (empty, a sliver, at the
// origin, not finite) and not the size of the screen.
bool isUsable(const Rect& r, const Rect& primary) {
    if (r.isNull() || r.isEmpty() || r == Rect()) return false;
    // Written as a negated "greater than" so that a NaN width or height is rejected too, since
    // every comparison with NaN is false.
    if (!(r.width() > 2 && r.height() > 2)) return false;
    if (!std::isfinite(r.minX()) || !std::isfinite(r.minY())) return false;
    // Both coordinates must be near zero to count as missing: (1, 1) is rejected, while a text
    // flush with the left edge at (0, 300) passes.
    if (std::abs(r.minX()) < 2 && std::abs(r.minY()) < 2) return false;
    // Both sides must be large: on a 1440 x 900 screen a 1400 x 850 rectangle is rejected, but a
    // full-width line of 1440 x 30 is kept.
    return !(r.width() >= 0.95 * primary.width() && r.height() >= 0.9 * primary.height());
}

// A point (global, top-left) as a zero-size screen rectangle; (0, 0) is the mouse location.
Rect pointRect(Point at, const Rect& primary) {
    if (isMouseLocation(at)) {
        // The mouse location already comes in bottom-left screen coordinates, so it is not flipped
        // as the point below is.
        const Point mouse = platform::screens().mouseLocation();
        return Rect(mouse.x, mouse.y, 0, 0);
    }
    return Rect(at.x, primary.maxY() - at.y, 0, 0);
}

}  // namespace

void Overlay::showPillFeedback(Point at, const std::vector<Rect>& selection,
                               const std::string& text, PillStyle style, bool isLoading) {
    const auto screens = platform::screens().screens();
    if (screens.empty()) return;
    const Rect primary = screens.front().frame;
    std::optional<Rect> anchor;
    for (const Rect& r : selection)
        if (isUsable(r, primary)) {
            anchor = r;
            break;
        }
    // A selection far from where the action happened is stale; the point is the better anchor.
    if (anchor && !isMouseLocation(at) &&
        std::hypot(anchor->midX() - at.x, anchor->midY() - at.y) > 2000)
        anchor.reset();
    // The flipped origin is the rectangle's bottom edge, hence maxY: on a 900 pt high screen at
    // the origin, y 100 with height 20 becomes 900 - 120 = 780.
    const Rect screenRect = anchor ? Rect(anchor->minX(), primary.maxY() - anchor->maxY(),
                                          anchor->width(), anchor->height())
                                   : pointRect(at, primary);
    feedbackController_->showPillAtScreen(screenRect, text, style, isLoading);
}

void Overlay::copied(Point at, const std::vector<Rect>& selection) {
    showPillFeedback(at, selection, copiedText(L10n::current()), PillStyle::standard, false);
}

void Overlay::cut(Point at, const std::vector<Rect>& selection) {
    showPillFeedback(at, selection, cutText(L10n::current()), PillStyle::cut, false);
}

// Borrows the cut style, which CopiedPillView draws in red, to set this apart from a successful
// copy.
void Overlay::noTextFound(Point at, const std::vector<Rect>& selection) {
    showPillFeedback(at, selection, noTextText(L10n::current()), PillStyle::cut, false);
}

void Overlay::collected(Point at, std::int64_t count, const std::vector<Rect>& selection) {
    showPillFeedback(at, selection, L10n::pillCollected(count, L10n::current()),
                     PillStyle::standard, false);
}

void Overlay::showLoading(Point at, const std::vector<Rect>& selection) {
    showPillFeedback(at, selection, "", PillStyle::standard, true);
}

// With no selection to offer, the pill is placed at the point, or at the mouse for (0, 0).
void Overlay::cancelled(Point at) {
    showPillFeedback(at, {}, cancelledText(L10n::current()), PillStyle::cut, false);
}

void Overlay::alreadyCollected(Point at) {
    showPillFeedback(at, {}, alreadyCollectedText(L10n::current()), PillStyle::cut, false);
}

void Overlay::pasted(Rect caretRect) {
    // The point is only a filler here; it is not read when a caret rectangle is present.
    showPastedPill(caretRect, Point{});
}

void Overlay::pasted(Point at) {
    showPastedPill(std::nullopt, at);
}

void Overlay::showPastedPill(std::optional<Rect> caretRect, Point at) {
    // The time is recorded and the old feedback removed before the screen check, so both happen
    // even when no pill can be shown.
    lastPastedTime_ = platform::dispatch().uptime();
    clear();
    hidePastePreviewImmediately();
    const auto screens = platform::screens().screens();
    if (screens.empty()) return;
    const Rect primary = screens.front().frame;
    // The caret skips the isUsable test, whose width rule would turn down a caret 1 pt wide.
    const Rect screenRect = caretRect ? Rect(caretRect->minX(), primary.maxY() - caretRect->maxY(),
                                             caretRect->width(), caretRect->height())
                                      : pointRect(at, primary);
    feedbackController_->showPillAtScreen(screenRect, pastedText(L10n::current()), PillStyle::paste,
                                          false);
}

}  // namespace lv
