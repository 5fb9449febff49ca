#include "Accessibility/LogFormat.hpp"
#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/LVLog.hpp"
#include "Platform/KeyCodes.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

namespace {

// Posts an event tagged as this program's own, so that its own tap lets it through.
void postTagged(std::optional<platform::Event> event, std::uint64_t flags) {
    if (!event) return;
    event->flags = flags;
    event->fields[platform::EventField::eventSourceUserData] = PreferencesManager::syntheticTag;
    platform::events().post(*event);
}
}  // namespace

bool AppDelegate::optionClickPaste(Point location, pid_t frontPID) {
    const auto caret = reader->caretPosition(frontPID, location);
    LVLog::write([location, caret] {
        return "[eventTap] -> TRIGGERED PASTE at " + logfmt::point(location) +
               ", caret=" + (caret ? "Optional(" + logfmt::rect(*caret) + ")" : "nil");
    });
    lastPasteTime = platform::dispatch().uptime();
    pasteSuppressHover = true;
    overlay->hidePastePreviewImmediately();
    multiCollect.targets.clear();
    overlay->clear();
    // A paste ends a held expansion too; otherwise the reset below would leave its target to be
    // copied by the next click, with nothing on screen.
    scrollExpansion.reset();
    copySuppressHover = false;
    invalidate();

    // The frontmost application pastes at its own caret; this program never reads the text.
    auto& events = platform::events();
    postTagged(events.makeKeyboardEvent(platform::keyCode::v, true), platform::EventFlags::command);
    postTagged(events.makeKeyboardEvent(platform::keyCode::v, false), 0);
    postTagged(events.makeEvent(platform::EventType::flagsChanged), 0);

    if (preferences.cachedFeedbackEnabled) {
        if (caret)
            overlay->pasted(*caret);
        else
            overlay->pasted(location);
    }
    FeedbackManager::shared().playPaste();
    return true;
}

// With "rightClickPaste" on, a right-button press with Option alone over an editable field
// pastes as the Option-click does. Any other right click is the application's, context menu
// included, so the switch never takes a gesture the person did not mean as a paste.
bool AppDelegate::handleRightMouseDown(const platform::Event& event) {
    if (!preferences.cachedRightClickPasteEnabled ||
        (event.flags & ModifierMask::all) != platform::EventFlags::alternate)
        return false;
    const auto front = frontmostApp();
    const pid_t frontPID = front ? front->processIdentifier : 0;
    const bool isFieldEditable = reader->isEditableElement(event.location, frontPID);
    LVLog::write([&] {
        return "[eventTap] rightMouseDown flags=" + std::to_string(event.flags) +
               ", isFieldEditable=" + logfmt::boolean(isFieldEditable);
    });
    return isFieldEditable && optionClickPaste(event.location, frontPID);
}

}  // namespace lv
