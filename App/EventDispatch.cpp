// The event tap and the dispatcher that decides, for every event of the session, whether it is
// dropped or passed on.

#include <cstdio>

#include "Accessibility/LogFormat.hpp"
#include "App/AppDelegate.hpp"
#include "Core/LVLog.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/KeyCodes.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

using platform::Event;
using platform::EventType;
using platform::EventFlags::alternate;
using platform::EventFlags::command;
using platform::EventFlags::shift;

namespace {

// After typing, Command or Shift alone selects nothing for this long.
constexpr double kTypingPause = 0.8;
// Used here only to lift pasteSuppressHover when the modifiers change; tick has its own test for
// the same flag.
constexpr double kPasteSuppression = 0.8;

// Any type that is not a right press or release counts as left, so callers must pass only button
// presses and releases.
MouseButton buttonOf(EventType type) {
    return type == EventType::rightMouseDown || type == EventType::rightMouseUp ? MouseButton::right
                                                                                : MouseButton::left;
}

}  // namespace

// Lists what the tap asks for. The two "tap disabled" notices are not requested here, yet the
// system delivers them to the callback, and handle answers them. Right-button drags are not listed
// and pass unseen.
platform::EventMask AppDelegate::tapMask() {
    platform::EventMask mask = 0;
    for (auto type : {EventType::flagsChanged, EventType::mouseMoved, EventType::leftMouseDown,
                      EventType::leftMouseUp, EventType::rightMouseDown, EventType::rightMouseUp,
                      EventType::scrollWheel, EventType::keyDown, EventType::leftMouseDragged})
        mask |= platform::eventMaskBit(type);
    return mask;
}

void AppDelegate::startTap() {
    // Does nothing if a tap exists or the accessibility permission is missing, so it can be called
    // again once the permission is granted.
    if (tap || !platform::accessibility().isProcessTrusted(false)) return;
    // A default tap may drop events, which a listen-only one could not, and head insertion puts it
    // before taps already there. It gets a bare pointer to the delegate, so the delegate must
    // outlive the tap.
    tap = platform::events().createTap(
        platform::EventTapLocation::session, platform::EventTapPlacement::headInsert,
        platform::EventTapOptions::defaultTap, tapMask(), &AppDelegate::tapCallback, this);
    // Creation can fail; the menu is rebuilt either way.
    if (tap) {
        tap->addToMainRunLoop();
        tap->setEnabled(true);
    }
    rebuildStatusMenu();
}

const Event* AppDelegate::tapCallback(platform::EventTapProxy*, EventType type, const Event& event,
                                      void* userInfo) {
    if (!userInfo) return &event;
    // True from handle becomes a null event, which the system discards. False returns the same
    // event unchanged.
    return static_cast<AppDelegate*>(userInfo)->handle(type, event) ? nullptr : &event;
}

bool AppDelegate::handle(EventType type, const Event& event) {
    // 1. The program's own events go through untouched, whatever they are.
    if (event.field(platform::EventField::eventSourceUserData) == PreferencesManager::syntheticTag)
        return false;

    // 2. Before the gate.
    auto& capture = AreaCaptureManager::shared();
    // This switch comes before the enabled test so that work already begun can end. If the program
    // is switched off between a consumed press and its release, that release is still dropped.
    switch (type) {
        case EventType::tapDisabledByTimeout:
        case EventType::tapDisabledByUserInput:
            LVLog::write([type] {
                return std::string("[CGEventTap] Re-enabling tap after ") +
                       (type == EventType::tapDisabledByTimeout ? "timeout" : "user input");
            });
            // The system has stopped the tap by now; without this call no further event would
            // arrive.
            if (tap) tap->setEnabled(true);
            return false;
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
            // A release that never came (it went to a capture, or the tap was off) must not
            // take this click's release with it.
            consumeUp.take(buttonOf(type));
            break;
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
            // Ending a capture also removes a pending left mark. If the mark stayed, it would
            // outlive the release it was meant for.
            if (type == EventType::leftMouseUp && capture.isCapturing) {
                consumeUp.take(MouseButton::left);
                capture.finishDrag(event.location);
                return true;
            }
            // The mark is removed as it is read, so one consumed press drops one release.
            if (consumeUp.take(buttonOf(type))) return true;
            break;
        // A drag is kept from other applications only during a capture; at other times it passes
        // on.
        case EventType::leftMouseDragged:
            if (capture.isCapturing) {
                capture.updateDrag(event.location);
                return true;
            }
            break;
        default:
            break;
    }

    // 3. The gate: the program is on and the front application is not excluded.
    if (!preferences.cachedEnabled.load(std::memory_order_relaxed)) return false;
    // This program is frontmost during a capture: listing it as excluded must not let Esc, the
    // shortcut and the drag through to nobody.
    if (!preferences.cachedExcludedAppBundleIDs.empty()) {
        const auto front = frontmostApp();
        if (front && front->bundleIdentifier &&
            preferences.cachedExcludedAppBundleIDs.count(*front->bundleIdentifier) &&
            front->bundleIdentifier != platform::application().bundleIdentifier())
            return false;
    }

    // 4. By type.
    switch (type) {
        // Pointer moves are swallowed only during a capture, which follows them to update its
        // screen focus. In ordinary hovering they pass on, whatever the hover does with them.
        case EventType::mouseMoved:
            if (capture.isCapturing) {
                capture.updateScreenFocus(event.location);
                return true;
            }
            handlePointerMoved(event);
            return false;
        case EventType::keyDown:
            return handleKeyDown(event);
        // Modifier changes are always passed on, so other applications keep a correct picture of
        // the held keys.
        case EventType::flagsChanged:
            handleModifiersChanged(event);
            return false;
        case EventType::scrollWheel:
            return handleScrollWheel(event);
        case EventType::leftMouseDown:
        case EventType::rightMouseDown: {
            // Whatever takes a press takes its release too.
            const bool consumed = handleMouseDown(type, event);
            // For example, a Command click that collects a sentence returns true here; the left
            // mark is added, and the next left release is dropped in the first switch.
            if (consumed) consumeUp.add(buttonOf(type));
            return consumed;
        }
        default:
            return false;
    }
}

bool AppDelegate::handleMouseDown(EventType type, const Event& event) {
    if (type == EventType::rightMouseDown) return handleRightMouseDown(event);
    lastTypingTime = kDistantPast;  // a click ends the pause after typing
    auto& capture = AreaCaptureManager::shared();
    // Outside a capture the press goes to the paste, copy, collect and cut logic. During one it
    // starts the drag, after the hover highlight has been taken off the screen.
    if (!capture.isCapturing) return handleLeftMouseDown(event);
    LVLog::write([at = event.location] {
        return "[eventTap] Snip-to-Text drag capture started at " + logfmt::point(at);
    });
    overlay->clear();
    target.reset();
    capture.startDrag(event.location, areaCaptureCompletion());
    return true;
}

bool AppDelegate::handleKeyDown(const Event& event) {
    const auto code = event.field(platform::EventField::keyboardEventKeycode);
    // The shortcut below needs exactly Shift and Command. Adding Control or Option makes it an
    // ordinary key press.
    const auto held = event.flags & ModifierMask::all;
    const bool capturing = AreaCaptureManager::shared().isCapturing;
    if ((code == platform::keyCode::two || code == platform::keyCode::keypad2) &&
        held == (shift | command)) {
        // Repeats from a held key are swallowed without acting; otherwise holding the shortcut
        // would switch the capture on and off again and again.
        if (event.field(platform::EventField::keyboardEventAutorepeat) != 0) return true;
        if (capturing) {
            LVLog::write([] { return std::string("[keyDown] ⌘ + ⇧ + 2 toggled off AreaCapture"); });
            cancelAreaCapture(event.location);
        } else {
            LVLog::write(
                [] { return std::string("[keyDown] ⌘ + ⇧ + 2 pressed -> startAreaCapture"); });
            startAreaCapture();
        }
        return true;
    }
    // Escape ends a capture before it touches a collection, so one press cancels one thing. With
    // neither active it counts as typing and passes on.
    if (code == platform::keyCode::escape && capturing) {
        LVLog::write(
            [] { return std::string("[keyDown] ESC pressed during AreaCapture: cancelling"); });
        cancelAreaCapture(event.location);
        return true;
    }
    if (code == platform::keyCode::escape && !multiCollect.targets.empty()) {
        LVLog::write([count = multiCollect.targets.size()] {
            return "[keyDown] ESC pressed during multi-collect: cancelling (" +
                   std::to_string(count) + " items)";
        });
        // The fields are cleared one by one because invalidate refuses to reset while items are
        // collected. The pasteboard is left alone and keeps the text gathered so far.
        multiCollect.targets.clear();
        copySuppressHover = false;
        scrollExpansion.reset();
        target.reset();
        lastUnit.reset();
        overlay->clear();
        if (preferences.cachedFeedbackEnabled) overlay->cancelled(event.location);
        platform::sound().beep();
        return true;
    }
    // Typing: the hover waits until the person stops.
    if (multiCollect.targets.empty()) invalidate();
    // Time and place are stored together: handlePointerMoved ends the pause early once the pointer
    // is 4 points away from here. If the location can't be read, the earlier point stays.
    lastTypingTime = platform::dispatch().uptime();
    if (auto at = platform::events().pointerLocation()) lastTypingPoint = *at;
    return false;
}

void AppDelegate::handleModifiersChanged(const Event& event) {
    const auto flags = event.flags;
    const double now = platform::dispatch().uptime();
    if (AreaCaptureManager::shared().isCapturing) {
        // A capture owns the pointer: modifiers start and end no hover meanwhile.
    } else if ((flags & ModifierMask::hover) == 0) {
        stopActiveTimer();
        // Every release makes lookups still in flight stale, so none lands after it.
        generation->fetch_add(1);
        if (copySuppressHover || scrollExpansion.isExpanding || scrollExpansion.sentenceCount > 1 ||
            target || !overlay->visibleRects().empty() || !multiCollect.targets.empty()) {
            LVLog::write([count = multiCollect.targets.size()] {
                return "[flagsChanged] Hover modifier physically released! Immediately clearing "
                       "overlay & resetting state (collected=" +
                       std::to_string(count) + ")";
            });
            // Covers the cases invalidate would keep, such as a frozen copy or a collection:
            // letting go of the keys ends those too.
            endHeldSelection();
        }
        if (optionHoldStart) {
            optionHoldStart.reset();
            overlay->hidePastePreview();
        }
    } else {
        // Started before the typing test below can return, so that a later tick picks up the hover
        // when the pause ends, even with no new event.
        startActiveTimer();
        const auto held = flags & ModifierMask::all;
        if ((held == command || held == shift) && now - lastTypingTime < kTypingPause) return;
        // A frozen selection keeps its text; pressing or releasing Option only switches between
        // cut and copy. The colour changes only if the target's application is in front.
        if (isSelectionFrozen()) {
            currentMode = (flags & alternate) ? ActionMode::cut : ActionMode::copy;
            const auto front = frontmostApp();
            if (target && front && front->processIdentifier == target->pid)
                overlay->updateMode(displayMode(*target));
        } else {
            // An immediate step with the event's own position, rather than waiting for the timer.
            tick(event.location);
        }
    }
    // After a paste the hover comes back once Option is up and the pause is over.
    if (flags & alternate) return;
    // With a paste at 10.0 and Option released at 10.5, only 0.5 has passed and the flag stays up.
    // A later modifier change or tick lowers it from 10.8 on.
    if (pasteSuppressHover && now - lastPasteTime >= kPasteSuppression) pasteSuppressHover = false;
}

void AppDelegate::handlePointerMoved(const Event& event) {
    // The tap sees every pointer move, so the common case of no keys held and nothing shown leaves
    // at once.
    const bool hovering = (event.flags & ModifierMask::hover) != 0;
    if (!hovering && !scrollExpansion.isExpanding && !target && !copySuppressHover &&
        overlay->visibleRects().empty())
        return;
    const Point at = event.location;
    const double now = platform::dispatch().uptime();
    if (now - lastTypingTime < kTypingPause) {
        const double dx = at.x - lastTypingPoint.x, dy = at.y - lastTypingPoint.y;
        // The squared distance is compared with 16, which is 4 points. A move of 3 and 3 gives 18
        // and ends the typing pause; 2 and 3 gives 13 and does not.
        if (dx * dx + dy * dy >= 16) lastTypingTime = kDistantPast;
    }
    if (copySuppressHover) {
        // The copied expanded selection stays while the pointer is over it; leaving it ends the
        // expansion and the hover takes over again.
        if (target) {
            // The union also covers the gaps between lines, so crossing from one line to the next
            // does not count as leaving.
            Rect area = Rect::null();
            for (const auto& r : target->rects)
                area = area.unionWith(r);
            if (area.insetBy(-15, -10).contains(at)) return;
        }
        // The flag and the expansion must be cleared before tick, which would otherwise take the
        // selection as frozen and only recolour it. Without a target this happens on the first
        // move.
        copySuppressHover = false;
        scrollExpansion.reset();
        target.reset();
        tick(at);
        return;
    }
    // While the wheel selection is held, moving the pointer does not change it.
    if (scrollExpansion.isExpanding || scrollExpansion.sentenceCount > 1) return;
    tick(at);
}

// Clears without the guards of invalidate and does not advance the generation;
// handleModifiersChanged has done that just before.
void AppDelegate::endHeldSelection() {
    copySuppressHover = false;
    scrollExpansion.reset();
    target.reset();
    lastUnit.reset();
    multiCollect.targets.clear();
    overlay->clear();
}

}  // namespace lv
