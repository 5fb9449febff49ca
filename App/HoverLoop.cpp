/*
 * Runs the hover highlight: while modifiers are held, a repeating timer and the event handlers
 * call tick, which turns the keys into a unit and sends a lookup to the worker. finish takes the
 * answer on the main queue and shows, keeps or removes the highlight. Steps that make a lookup
 * stale advance the shared generation counter, and finish ignores an answer carrying another
 * number. lastPoint is where the pointer was last seen and resolvedPoint the spot last answered;
 * if they differ, finish ticks again. A frozen selection stops lookups and keeps invalidate from
 * resetting.
 */
#include <string>
#include <vector>

#include "Accessibility/LogFormat.hpp"
#include "App/AppDelegate.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

namespace {

constexpr double kTimerInterval = 0.08;
constexpr double kPasteQuiet = 0.8;   // no highlight this long after a paste
constexpr double kTypingQuiet = 0.8;  // nor this long after a typed key
// A resting pointer with no target asks again on the first tick more than this long after the last
// answer.
constexpr double kRetryWithoutTarget = 0.1;
constexpr double kPreviewDelay = 0.1;  // Option held this long shows the paste preview
constexpr double kKeepStale = 0.4;     // an unconfirmed highlight stays this long

constexpr std::uint64_t kShift = platform::EventFlags::shift;
constexpr std::uint64_t kControl = platform::EventFlags::control;
constexpr std::uint64_t kOption = platform::EventFlags::alternate;
constexpr std::uint64_t kCommand = platform::EventFlags::command;

double now() {
    return platform::dispatch().uptime();
}

// Whether the point lies in one of the rectangles, or in their union, each grown by dx and dy.
bool isNear(const std::vector<Rect>& rects, Point point, double dx, double dy) {
    // The union catches points between lines. With lines at y 0 to 10 and 30 to 40 and dy = 6, y =
    // 20 is in neither grown line (up to 16, from 24) but lies in the union.
    Rect all = Rect::null();
    for (const Rect& r : rects) {
        if (r.insetBy(-dx, -dy).contains(point)) return true;
        all = all.unionWith(r);
    }
    return !rects.empty() && all.insetBy(-dx, -dy).contains(point);
}

bool isNewline(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The second loop stops at begin, so a text of nothing but blanks gives an empty string. Each
// UTF-16 unit is tested by itself.
std::u16string trimmed(const std::u16string& text, bool (*blank)(char16_t)) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// --- Timer -------------------------------------------------------------------------------------

void AppDelegate::startActiveTimer() {
    // At most one timer runs, so this may be called on every modifier change. The timer holds a
    // weak pointer and does not keep the delegate alive.
    if (timer) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    timer = platform::dispatch().scheduledTimer(kTimerInterval, true, [weak] {
        if (auto self = weak.lock()) self->tick(std::nullopt);
    });
}

void AppDelegate::stopActiveTimer() {
    if (!timer) return;
    timer->invalidate();
    timer.reset();
}

// --- Small steps -------------------------------------------------------------------------------

bool AppDelegate::isSelectionFrozen() const {
    return scrollExpansion.isExpanding || scrollExpansion.sentenceCount > 1 || copySuppressHover;
}

bool AppDelegate::pasteSuppressed(double at) const {
    // The time test covers the first 0.8 seconds; the flag can last longer, as long as Option
    // stays down after the paste.
    return pasteSuppressHover || at - lastPasteTime < kPasteQuiet;
}

ActionMode AppDelegate::displayMode(const TextTarget& t) const {
    // Text that cannot be edited is shown in the copy style even with Option held; currentMode
    // itself stays at cut.
    return currentMode == ActionMode::cut && t.isEditable ? ActionMode::cut : ActionMode::copy;
}

void AppDelegate::clearSelection() {
    // tick comes here many times a second, so nothing is redrawn when there is nothing to remove.
    if (!target && overlay->visibleRects().empty()) return;
    target.reset();
    overlay->clear();
}

void AppDelegate::recolour() {
    if (!target) return;
    const auto front = frontmostApp();
    if (front && front->processIdentifier == target->pid) overlay->updateMode(displayMode(*target));
}

void AppDelegate::hidePastePreview() {
    overlay->hidePastePreview();
}

// --- The tick ----------------------------------------------------------------------------------

void AppDelegate::tick(std::optional<Point> at) {
    if (cutInProgress) return;
    if (isSelectionFrozen()) {
        recolour();
        return;
    }
    auto& events = platform::events();
    // The keys are read from the system, not from the last event, so a release the tap missed is
    // noticed here and stops the timer.
    const std::uint64_t flags = events.combinedFlagsState();
    const std::uint64_t held = flags & ModifierMask::all;
    if (held == 0) {
        stopActiveTimer();
        clearSelection();
        if (optionHoldStart) {
            optionHoldStart.reset();
            hidePastePreview();
        }
        return;
    }
    const double t = now();
    if (pasteSuppressHover) {
        if ((flags & kOption) || t - lastPasteTime < kPasteQuiet) {
            clearSelection();
            return;
        }
        pasteSuppressHover = false;
    }
    // Covers a recent paste for which the flag is not set or was already lowered.
    if (t - lastPasteTime < kPasteQuiet) {
        clearSelection();
        return;
    }
    if ((held == kCommand || held == kShift) && t - lastTypingTime < kTypingQuiet) {
        clearSelection();
        return;
    }

    // Timer ticks do not pass through the gate in handle, so the enabled, permission and exclusion
    // tests are made again here.
    const auto front = frontmostApp();
    const bool excluded = front && front->bundleIdentifier &&
                          preferences.cachedExcludedAppBundleIDs.count(*front->bundleIdentifier);
    if (!preferences.cachedEnabled || !platform::accessibility().isProcessTrusted(false) ||
        !front || front->processIdentifier == platform::workspace().currentProcessIdentifier() ||
        excluded) {
        invalidate();
        return;
    }

    // Events bring their own position; timer ticks bring none and use the current pointer
    // location.
    const std::optional<Point> where = at ? at : events.pointerLocation();
    if (!where) return;
    const Point point = *where;

    if (held == kOption && preferences.cachedOptionPasteEnabled &&
        preferences.cachedPastePreviewEnabled) {
        // Only the first tick with Option alone sets the start, so the delay counts from there.
        // Another key joining in resets it and hides the preview.
        if (!optionHoldStart) optionHoldStart = t;
        if (t - *optionHoldStart >= kPreviewDelay) {
            const auto text = currentClipboardPreviewText();
            if (!text) {
                hidePastePreview();
            } else if (reader->isEditableElement(point, front->processIdentifier)) {
                const auto caret = reader->caretPosition(front->processIdentifier, point);
                overlay->feedbackController().showPastePreview(*text, point, caret);
            } else {
                hidePastePreview();
            }
        }
    } else if (optionHoldStart) {
        optionHoldStart.reset();
        hidePastePreview();
    }

    // This also sets currentMode, which recolour and finish use later. Option alone gives no unit,
    // so the paste preview appears without a highlight.
    const auto selected = unit(flags, point);
    if (!selected) {
        // A lookup sent for another combination (Command before Shift joined it) must not land.
        ++*generation;
        copySuppressHover = false;
        clearSelection();
        return;
    }
    // Going from Command to Shift, for example, makes the sentence lookup in flight stale. Putting
    // lastSelectionCheck in the distant past lets a new lookup go out even if the pointer has not
    // moved.
    if (!lastUnit || !(*lastUnit == *selected)) {
        ++*generation;
        target.reset();
        overlay->clear();
        lastUnit = selected;
        lastSelectionCheck = kDistantPast;
    }
    lastPoint = point;
    // Only the target is dropped; the drawn highlight stays until finish replaces it or finds it
    // older than 0.4 seconds. This avoids a flicker between neighbouring sentences.
    if (target && !isNear(target->rects, point, 16, 6)) target.reset();
    recolour();

    const bool moved = !(point == resolvedPoint);
    // While a lookup is out, pointer moves only update lastPoint, so jobs do not pile up behind a
    // slow application.
    if (!busy && (moved || (!target && t - lastSelectionCheck > kRetryWithoutTarget)))
        sendLookup(point, *selected, *front);
}

void AppDelegate::sendLookup(Point point, const SelectionUnit& selected,
                             const platform::RunningApplication& app) {
    busy = true;
    LookupResult request;
    // The number is taken when the lookup is sent; finish compares it with the counter at that
    // later time.
    request.generation = generation->load();
    request.pid = app.processIdentifier;
    request.point = point;
    // The job owns the reader and the values it needs, never the delegate: the delegate is only
    // looked at again on the main queue.
    worker->async([reader = reader, weak = weak_from_this(), request = std::move(request),
                   bundle = app.bundleIdentifier, selected]() mutable {
        if (weak.expired()) return;
        reader->prepare(request.pid, bundle);
        request.target = reader->targetLookup(request.point, selected, request.pid).target();
        platform::dispatch().mainQueue().async(
            [weak = std::move(weak), request = std::move(request)]() mutable {
                if (auto self = weak.lock()) self->finish(std::move(request));
            });
    });
}

void AppDelegate::finish(LookupResult result) {
    // Lowered before any early return, because a discarded answer must not block the lookups after
    // it.
    busy = false;
    if (isSelectionFrozen()) return;
    // A lookup sent at generation 5 is dropped if a key change has made it 6. resolvedPoint is not
    // updated then, so a moved pointer still counts as moved.
    if (generation->load() != result.generation) return;
    const auto front = frontmostApp();
    if (!front || front->processIdentifier != result.pid) return;
    // The hover modifiers went up while the lookup ran: what it found must not appear on a
    // screen where nothing is held any more.
    if ((platform::events().combinedFlagsState() & ModifierMask::hover) == 0) return;
    const double t = now();
    if (pasteSuppressed(t)) {
        target.reset();
        overlay->clear();
        return;
    }
    resolvedPoint = result.point;
    lastSelectionCheck = t;

    // Tested against where the pointer is now, not where the lookup was asked, since it may have
    // moved meanwhile. The margin is wide sideways (36) and narrow vertically (6).
    if (result.target && isNear(result.target->rects, lastPoint, 36, 6)) {
        const TextTarget& found = *result.target;
        if (found.isEditable && !found.webArea && currentMode == ActionMode::copy && lastUnit &&
            lastUnit->isParagraph()) {
            // A Shift hover over a native text field would only get in the way of editing it.
            LVLog::write([&found] {
                return "[finish] Suppressed Shift paragraph hover in editable target: " +
                       toUtf8(found.text);
            });
            target.reset();
            overlay->clear();
            return;
        }
        LVLog::write(
            [&found] { return "[finish] -> SHOWING HIGHLIGHT: text=" + toUtf8(found.text); });
        // found refers into result.target, so it must not be used after this move; the lines below
        // read target instead.
        target = std::move(result.target);
        targetUpdatedAt = t;
        overlay->show(target->rects, selectionKey(*target), displayMode(*target));
    } else {
        // No usable answer came. An existing target is confirmed if the pointer lies inside a
        // rectangle shrunk by 4: for x from 100 to 200, 150 confirms it and 102 does not.
        // Otherwise the highlight goes once it is over 0.4 seconds old.
        bool confirmed = false;
        if (target)
            for (const Rect& r : target->rects)
                if (r.insetBy(4, 4).contains(lastPoint)) confirmed = true;
        if (confirmed) {
            targetUpdatedAt = t;
        } else if (t - targetUpdatedAt > kKeepStale) {
            target.reset();
            overlay->clear();
        }
    }
    // The pointer moved while the lookup ran, so the next one starts now instead of at the next
    // timer tick.
    if (!(lastPoint == resolvedPoint) && lastUnit) tick(lastPoint);
}

// --- Modifiers to unit -------------------------------------------------------------------------

std::optional<SelectionUnit> AppDelegate::unit(std::uint64_t flags, std::optional<Point>) {
    // Leaves before currentMode is touched, so the mode in force before a paste is kept.
    if (pasteSuppressed(now())) return std::nullopt;
    if ((flags & ModifierMask::all) == kOption) {
        currentMode = ActionMode::copy;
        return std::nullopt;
    }
    // Option decides the mode and is left out of the switch below: Command gives a sentence to
    // copy, Option with Command the same unit to cut. Command with Shift, or anything with
    // Control, gives no unit.
    currentMode = (flags & kOption) ? ActionMode::cut : ActionMode::copy;
    std::optional<SelectionUnit> chosen;
    switch (flags & (kShift | kControl | kCommand)) {
        case kCommand:
            chosen = SelectionUnit::sentence();
            break;
        case kShift:
            chosen = SelectionUnit::paragraph();
            break;
        default:
            return std::nullopt;
    }
    LVLog::write([&chosen, flags] {
        return std::string("[unit] HoverShortcut matched! unit=") + chosen->caseName() +
               ", cuts=" + logfmt::boolean(flags & kOption) +
               ", allModifiers=" + std::to_string(flags);
    });
    return chosen;
}

// --- Reset -------------------------------------------------------------------------------------

void AppDelegate::invalidate() {
    // Advanced even when the reset below is refused, so lookups in flight, and a cut that is still
    // checking, become stale in either case.
    ++*generation;
    // Expansions, frozen copies and collections survive. A caller that wants them gone must end
    // them first, as cutTarget does.
    if (scrollExpansion.isExpanding || scrollExpansion.sentenceCount > 1 || copySuppressHover ||
        !multiCollect.targets.empty()) {
        LVLog::write([count = scrollExpansion.sentenceCount] {
            return "[invalidate] Ignored during active collection / wheel expanding (count=" +
                   std::to_string(count) + ") / copySuppressHover";
        });
        return;
    }
    LVLog::write([] { return std::string("[invalidate] Resetting state"); });
    target.reset();
    lastUnit.reset();
    // A lookup may still be running, but its number is now old, so a new one may start without
    // waiting for it.
    busy = false;
    copySuppressHover = false;
    scrollExpansion.reset();
    multiCollect.targets.clear();
    lastSelectionCheck = kDistantPast;
    targetUpdatedAt = kDistantPast;
    overlay->clear();
    optionHoldStart.reset();
    hidePastePreview();
    // With keys still held the timer goes on, so the hover can come back by itself.
    if ((platform::events().combinedFlagsState() & ModifierMask::hover) == 0) stopActiveTimer();
}

// --- Paste preview text ------------------------------------------------------------------------

std::optional<std::string> AppDelegate::currentClipboardPreviewText() {
    auto& pasteboard = platform::pasteboard();
    const std::int64_t count = pasteboard.changeCount();
    if (count == cachedClipboardChangeCount) return cachedClipboardPreview;
    // Stored before the text is read, so that "nothing to show" is remembered as well and an
    // unchanged pasteboard is not read on each tick.
    cachedClipboardChangeCount = count;
    cachedClipboardPreview.reset();
    const auto string = pasteboard.string();
    if (!string) return std::nullopt;
    auto& text = platform::text();
    const std::u16string whole =
        trimmed(toUtf16(*string), [](char16_t c) { return platform::text().isBlank(c); });
    if (whole.empty()) return std::nullopt;

    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // The loop goes one step past the end so that the last line is closed too. Blank lines are
    // dropped: "a", an empty line and "b" give two lines.
    for (std::size_t i = 0; i <= whole.size(); ++i) {
        if (i < whole.size() && !isNewline(whole[i])) continue;
        auto line = trimmed(whole.substr(start, i - start),
                            [](char16_t c) { return c == u' ' || c == u'\t'; });
        if (!line.empty()) lines.push_back(std::move(line));
        start = i + 1;
    }
    if (lines.empty()) return std::nullopt;
    const std::u16string& first = lines.front();
    std::u16string preview;
    // A first line of 30 characters is cut to 24 plus an ellipsis, while one of 24 is shown whole.
    // The prefix length is in UTF-16 units, as substr needs. A short first line gets the ellipsis
    // only if more lines follow.
    if (text.characterCount(first) >= 25)
        preview = first.substr(0, std::size_t(text.characterPrefixLength(first, 24))) + u"…";
    else
        preview = lines.size() > 1 ? first + u"…" : first;
    cachedClipboardPreview = toUtf8(preview);
    return cachedClipboardPreview;
}

}  // namespace lv
