// What a left-button press does: paste, copy a paragraph, collect a sentence or cut.

#include "Accessibility/LogFormat.hpp"
#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

using platform::Event;
using platform::EventFlags::alternate;

namespace {

// A negative inset grows each rectangle by dx on the left and right and dy above and below. A
// point in a gap between two lines still misses when the grown rectangles do not meet;
// inUnionGrown covers that case.
bool inAnyGrown(const std::vector<Rect>& rects, Point p, double dx, double dy) {
    for (const auto& r : rects)
        if (r.insetBy(-dx, -dy).contains(p)) return true;
    return false;
}

bool inUnionGrown(const std::vector<Rect>& rects, Point p, double dx, double dy) {
    // With no rectangles there is nothing to be near, so the null seed of the union is never grown
    // or tested.
    if (rects.empty()) return false;
    Rect u = Rect::null();
    for (const auto& r : rects)
        u = u.unionWith(r);
    return u.insetBy(-dx, -dy).contains(p);
}

}  // namespace

bool AppDelegate::writePasteboard(const std::u16string& text) {
    auto& pasteboard = platform::pasteboard();
    // The old contents go before the new text is written, so a failed write leaves the earlier
    // clipboard lost. Both callers then return false and let the press through.
    pasteboard.clearContents();
    return pasteboard.setString(toUtf8(text));
}

// True means the press was used up: handle then drops it and marks its release to be dropped too.
// False hands the click to the application underneath.
bool AppDelegate::handleLeftMouseDown(const Event& event) {
    const Point location = event.location;
    const auto front = frontmostApp();
    const pid_t frontPID = front ? front->processIdentifier : 0;
    // This compares the whole modifier set, not one bit. Option with Command is therefore no paste
    // click; it goes on to unit and becomes a cut.
    const bool isOptionClick = (event.flags & ModifierMask::all) == alternate;
    // The element query stands last in the chain, so it runs only for a plain Option press with
    // pasting switched on.
    const bool isFieldEditable = isOptionClick && preferences.cachedOptionPasteEnabled &&
                                 reader->isEditableElement(location, frontPID);
    LVLog::write([&] {
        return "[eventTap] leftMouseDown flags=" + std::to_string(event.flags) +
               ", isOptionClick=" + logfmt::boolean(isOptionClick) +
               ", isFieldEditable=" + logfmt::boolean(isFieldEditable);
    });
    if (isOptionClick && preferences.cachedOptionPasteEnabled && isFieldEditable)
        return optionClickPaste(location, frontPID);
    LVLog::write(
        [&] { return "[eventTap] leftMouseDown isOptionClick=" + logfmt::boolean(isOptionClick); });

    // Further presses are swallowed until the completion in cutTarget lowers the flag, so a second
    // cut cannot start over the first.
    if (cutInProgress) return true;

    // Besides choosing the unit, this call usually sets currentMode, which the cut test further
    // down reads. It has to run before that test.
    auto chosenUnit = unit(event.flags, location);
    if (!chosenUnit) {
        // During an expansion the last unit stands in when the keys give none, so the expanded
        // text can still be clicked.
        if ((scrollExpansion.isExpanding || scrollExpansion.sentenceCount >= 2) && lastUnit) {
            chosenUnit = lastUnit;
        } else {
            // With collected items the reset is skipped altogether, since invalidate would keep
            // them but still make pending lookups stale.
            if (multiCollect.targets.empty()) invalidate();
            return false;
        }
    }

    // Tells a deliberate refusal from an empty lookup: both come back without a target, but only
    // the empty one resets the hover state.
    bool suppressed = false;
    auto clicked = clickTarget(location, *chosenUnit, frontPID, suppressed);
    if (suppressed) return false;
    if (!clicked) {
        if (multiCollect.targets.empty()) invalidate();
        return false;
    }

    // The front application is read again because it may have changed since the press. A target
    // passes if its process matches either reading, and a pid of 0 skips the check.
    if (clicked->pid != 0) {
        const auto now = frontmostApp();
        if (!(now && now->processIdentifier == clicked->pid) && clicked->pid != frontPID) {
            if (multiCollect.targets.empty()) invalidate();
            return false;
        }
    }

    if (currentMode == ActionMode::cut) {
        if (!clicked->isEditable) return false;
        return cutTarget(*clicked, location);
    }
    if (chosenUnit->isParagraph()) return copyParagraph(*clicked, location);
    return collect(*clicked, location);
}

std::optional<TextTarget> AppDelegate::clickTarget(Point location, const SelectionUnit& chosenUnit,
                                                   pid_t frontPID, bool& suppressed) {
    // With two or more sentences the pointer position is not tested: the current target wins, then
    // the cached one for this count. If neither exists, a fresh lookup follows.
    if (scrollExpansion.sentenceCount >= 2) {
        if (target) return target;
        auto cached = scrollExpansion.sentenceCache.find(scrollExpansion.sentenceCount);
        if (cached != scrollExpansion.sentenceCache.end()) return cached->second;
    } else if (target && (inAnyGrown(target->rects, location, 8, 6) ||
                          inUnionGrown(target->rects, location, 12, 10))) {
        // The highlight on screen is reused without a lookup. For one rectangle from x = 100 to
        // 200, with y inside, x = 207 passes the first test (8) and x = 211 only the union test
        // (12).
        return target;
    }

    const auto previous = target;
    // Unlike the hover's lookup, which goes to the worker, this one runs inside the press handler,
    // because the answer decides whether the press is dropped.
    if (auto found = reader->target(location, chosenUnit, frontPID)) {
        // A Shift press in a native text control is left to that control. Web areas and cut mode
        // are not held back.
        if (chosenUnit.isParagraph() && found->isEditable && !found->webArea &&
            currentMode == ActionMode::copy) {
            LVLog::write([&] {
                return "[leftMouseDown] Suppressed direct Shift+Click in native editable "
                       "control: " +
                       toUtf8(logfmt::firstCharacters(found->text, 30));
            });
            suppressed = true;
            return std::nullopt;
        }
        target = found;
        targetUpdatedAt = platform::dispatch().uptime();
        return found;
    }
    if (!previous) return std::nullopt;
    const bool expanding = scrollExpansion.isExpanding || scrollExpansion.sentenceCount >= 2;
    // The lookup found nothing, so the earlier target is kept if the press is close to it. The
    // margins are wider than above, and the 40-point union margin applies only to an expansion.
    if (inAnyGrown(previous->rects, location, 16, 12) ||
        (expanding && inUnionGrown(previous->rects, location, 40, 40)))
        return previous;
    return std::nullopt;
}

bool AppDelegate::copyParagraph(const TextTarget& clicked, Point location) {
    // A paragraph replaces whatever was collected. The list is emptied before the write and stays
    // empty even if the write fails.
    multiCollect.targets.clear();
    target.reset();
    if (!writePasteboard(clicked.text)) return false;
    if (preferences.cachedFeedbackEnabled) overlay->copied(location, clicked.rects);
    FeedbackManager::shared().playCopy();
    copySuppressHover = false;
    scrollExpansion.isExpanding = false;
    return true;
}

bool AppDelegate::collect(const TextTarget& clicked, Point location) {
    const bool already = multiCollect.contains(clicked);
    LVLog::write([&] {
        return "[leftMouseDown] clickTarget text=\"" +
               toUtf8(logfmt::firstCharacters(clicked.text, 35)) +
               "\", isAlreadyCollected=" + logfmt::boolean(already) +
               ", collectedCount=" + std::to_string(multiCollect.targets.size());
    });
    // A repeated click adds nothing and leaves the pasteboard as it is, but the press is still
    // consumed.
    if (already) {
        if (preferences.cachedFeedbackEnabled) overlay->alreadyCollected(location);
        FeedbackManager::shared().playCut();
        return true;
    }
    multiCollect.append(clicked);
    // A copied expansion stays on screen, frozen, while the pointer is over it: it keeps its
    // target, so that leaving it can be told and the hover can take over again.
    const bool frozen = scrollExpansion.sentenceCount >= 2;
    if (frozen)
        target = clicked;
    else
        target.reset();
    // The pasteboard gets the whole collection each time, not just the new piece, so the append
    // must come first. After a failed write the new piece stays in the list.
    if (!writePasteboard(multiCollect.combinedText())) return false;
    if (preferences.cachedFeedbackEnabled) {
        const auto count = multiCollect.targets.size();
        if (count < 2)
            overlay->copied(location, clicked.rects);
        else
            overlay->collected(location, std::int64_t(count), clicked.rects);
    }
    FeedbackManager::shared().playCopy();
    // With three sentences expanded this becomes true and the target stays, which freezes the
    // hover. With one sentence it becomes false and the next tick can look up again.
    copySuppressHover = frozen;
    scrollExpansion.isExpanding = false;
    return true;
}

bool AppDelegate::cutTarget(const TextTarget& clicked, Point location) {
    // Raised before anything else: while it is set, tick does nothing and new presses are
    // swallowed.
    cutInProgress = true;
    multiCollect.targets.clear();
    // The cut ends the expansion before the reset, which leaves everything standing while an
    // expansion or a frozen copy is held: the highlight over the removed text must go with it.
    scrollExpansion.reset();
    copySuppressHover = false;
    invalidate();
    // Read after invalidate, which advances the counter. If it stood at 7, the reset makes it 8
    // and the cut carries 8; a number read earlier would make the cut stale at once.
    const std::int64_t cutGeneration = generation->load();
    if (preferences.cachedFeedbackEnabled) overlay->cut(location, clicked.rects);
    FeedbackManager::shared().playCut();

    // The job holds what it needs, never the delegate; the completion finds the delegate again
    // on the main queue.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto cutReader = reader;
    auto counter = generation;
    auto* prefs = &preferences;
    worker->async([weak, cutReader, counter, prefs, cutGeneration, clicked] {
        const pid_t pid = clicked.pid;
        // Handed to the reader so that it can ask again during the cut. Any later reset, switching
        // the program off or leaving the target's application turns the answer to false.
        auto stillValid = [counter, prefs, cutGeneration, pid] {
            return counter->load() == cutGeneration && prefs->cachedEnabled.load() &&
                   platform::workspace().isActive(pid);
        };
        const bool ok = cutReader->cut(clicked, stillValid);
        const std::string reason = cutReader->cutFailureReason;
        platform::dispatch().mainQueue().async([weak, ok, counter, cutGeneration] {
            auto self = weak.lock();
            if (!self) return;
            // Lowered on success and failure alike, whatever the generation; otherwise hover and
            // clicks would stay blocked.
            self->cutInProgress = false;
            // A failure is signalled only if nothing has moved on since, so a newer highlight is
            // not cleared by an old cut.
            if (!ok && counter->load() == cutGeneration) {
                self->overlay->clear();
                platform::sound().beep();
            }
        });
        LVLog::write([ok, reason] {
            return ok ? std::string("[Cut] Succeeded") : "[Cut] Failed: " + reason;
        });
    });
    // The press is consumed before the result is known, because the cut itself runs later on the
    // worker.
    return true;
}

}  // namespace lv
