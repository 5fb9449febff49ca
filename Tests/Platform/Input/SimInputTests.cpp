/*
 * Drives the simulated platform's input through the public platform interfaces and reads the
 * outcome back from elements, windows and the workspace. A test sets up the simulated session,
 * posts or delivers an event, and checks what changed. Posted keys and activation notices wait in
 * the main queue, so those tests run the dispatch until idle before checking; mouse events handed
 * straight to the simulation are checked at once. The tests share a fixture that starts with
 * TextEdit in front and its text area focused, so web tests must bring Chrome forward first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Support/WebPageTest.hpp"

namespace lv::test {
namespace {

using platform::Event;
using platform::EventType;
namespace EventFlags = platform::EventFlags;

// A posted Command-V as the program sends it: key down with Command, from a private source. It
// reaches the application from the main run loop, after the event stream's taps.
void postCommandV() {
    // Key code 9 is V; posted without Command, the same key types a "v" in a test below.
    auto down = platform::events().makeKeyboardEvent(9, true);
    // A fatal assertion leaves only this helper, so the calling test would carry on to its own
    // checks.
    ASSERT_TRUE(down);
    down->flags = EventFlags::command;
    platform::events().post(*down);
    // The queue is drained here, so the paste has already happened, or been refused, when the
    // helper returns.
    static_cast<sim::SimDispatch&>(platform::dispatch()).runUntilIdle();
}

class SimInputTest : public WebPageTest {
protected:
    SimInputTest() {
        editor = &sim().addApplication("com.apple.TextEdit", "TextEdit");
        auto window = editor->addWindow("Notes", Rect(0, 25, 700, 400));
        area = window->add(sim::makeTextElement("AXTextArea", Rect(20, 80, 660, 200),
                                                u"Hello world. Second sentence."));
        label = window->add(sim::makeTextElement("AXStaticText", Rect(20, 300, 200, 20), u"Label"));
        // Focus inside an application and being frontmost are separate: a key reaches the area
        // only when both hold.
        editor->focus(area);
        sim().activate(editor->pid);
    }
    sim::SimApp* editor = nullptr;
    std::shared_ptr<sim::SimTextElement> area;
    std::shared_ptr<sim::SimTextElement> label;
};

TEST_F(SimInputTest, KeyStateAndPointerAreWhatTheSessionHolds) {
    sim().modifierFlags = EventFlags::command | EventFlags::shift;
    sim().mouseLocation = Point{120, 340};
    EXPECT_EQ(platform::events().combinedFlagsState(), EventFlags::command | EventFlags::shift);
    EXPECT_EQ(platform::events().pointerLocation(), (Point{120, 340}));
    // Command and Shift are held in the session here, yet the new event carries no flags: a caller
    // that wants modifiers must set them itself.
    auto flags = platform::events().makeEvent(EventType::flagsChanged);
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->type, EventType::flagsChanged);
    EXPECT_EQ(flags->flags, 0u);

    // With events unavailable, the pointer and both kinds of new event come back empty, so callers
    // must check before dereferencing.
    sim().eventsUnavailable = true;
    EXPECT_FALSE(platform::events().pointerLocation());
    EXPECT_FALSE(platform::events().makeEvent(EventType::flagsChanged));
    EXPECT_FALSE(platform::events().makeKeyboardEvent(9, true));
}

TEST_F(SimInputTest, CommandVPastesAtTheCaretOfTheFocusedNativeField) {
    struct Case {
        // A location and a length: {6, 5} covers "world", and pasting the four letters of "moon"
        // there leaves the caret at 6 + 4 = 10.
        Range selection;
        std::optional<std::string> pasteboard;
        std::u16string expected;
        Range caret;
    } cases[] = {
        {{5, 0}, " there", u"Hello there world. Second sentence.", {11, 0}},
        {{6, 5}, "moon", u"Hello moon. Second sentence.", {10, 0}},        // replaces the selection
        {{0, 0}, std::nullopt, u"Hello world. Second sentence.", {0, 0}},  // nothing to paste
        {{29, 0}, "\nNext line", u"Hello world. Second sentence.\nNext line", {39, 0}},
    };
    for (const auto& c : cases) {
        // The cases share one area, so each puts back the full text before placing its selection
        // in it.
        area->setValue(u"Hello world. Second sentence.");
        area->selectedRange = c.selection;
        sim().setPasteboardString(c.pasteboard);
        postCommandV();
        EXPECT_EQ(area->value(), c.expected);
        EXPECT_EQ(area->selectedRange, c.caret);
    }
}

TEST_F(SimInputTest, CommandVNeedsCommandAnEditableFocusAndTheFront) {
    sim().setPasteboardString("X");
    auto plainV = platform::events().makeKeyboardEvent(9, true);
    platform::events().post(*plainV);  // V without Command is typing, not a paste
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(area->value(), u"vHello world. Second sentence.");
    // Undoes the typed letter, so that the last check compares against the original text.
    area->setValue(u"Hello world. Second sentence.");
    area->selectedRange = Range{0, 0};

    editor->focus(label);
    postCommandV();
    EXPECT_EQ(label->value(), u"Label");

    // The editable area has the focus again, leaving the application in front as the only thing
    // that stops this paste.
    editor->focus(area);
    sim().activate(chrome.pid);  // the key goes to the frontmost application only
    postCommandV();
    EXPECT_EQ(area->value(), u"Hello world. Second sentence.");
}

TEST_F(SimInputTest, CommandVPastesIntoAFocusedWebField) {
    fixture("web-editable.html");
    sim().activate(chrome.pid);
    auto name = std::dynamic_pointer_cast<sim::SimWebElement>(web->findById("name"));
    ASSERT_TRUE(name);
    web->focus(name);
    // The paste replaces 8 characters from 4 on with 5, so the caret ends at 4 + 5 = 9.
    name->selectedRange = Range{4, 8};  // "Lovelace"
    sim().setPasteboardString("Byron");
    postCommandV();
    EXPECT_EQ(name->value(), u"Ada Byron");
    EXPECT_EQ(name->selectedRange, (Range{9, 0}));
    // The page's static text must follow the new value too, not just the field's own value.
    EXPECT_TRUE(web->findStaticTextContaining(u"Ada Byron"));
}

TEST_F(SimInputTest, ActivationsReachObserversOnTheMainQueue) {
    std::vector<std::optional<platform::RunningApplication>> seen;
    const int token = platform::workspace().addActivationObserver(
        [&](const std::optional<platform::RunningApplication>& app) { seen.push_back(app); });
    sim().activate(chrome.pid);
    EXPECT_TRUE(seen.empty());  // delivered later, on the main queue
    sim().dispatch().runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0]->bundleIdentifier, "com.google.Chrome");

    // The notice still arrives, but names no application: the count rises to two and the new entry
    // is empty. Observers must handle that.
    sim().activationWithoutApplication = true;
    sim().activate(editor->pid);
    sim().dispatch().runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1]);

    platform::workspace().removeActivationObserver(token);
    sim().activate(chrome.pid);
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SimInputTest, ActiveAndTerminatedFollowTheSession) {
    auto& ws = platform::workspace();
    EXPECT_TRUE(ws.isActive(editor->pid));
    EXPECT_FALSE(ws.isActive(chrome.pid));
    EXPECT_FALSE(ws.isTerminated(chrome.pid));
    sim().terminate(editor->pid);
    EXPECT_FALSE(ws.isActive(editor->pid));
    EXPECT_TRUE(ws.isTerminated(editor->pid));
    // Chrome is still running, but ending the front application does not bring it forward.
    EXPECT_FALSE(ws.frontmostApplication());
    EXPECT_FALSE(ws.runningApplication(editor->pid));
    EXPECT_TRUE(ws.isTerminated(99999));  // no such process
    EXPECT_FALSE(ws.isTerminated(ws.currentProcessIdentifier()));
}

// The title bar's red and yellow buttons act when the button comes up over the one pressed: a
// press there let go elsewhere does nothing. Yellow sends the window into the Dock, and ordering
// it front brings it back; red closes it as Command-W does, telling whoever watches.
TEST_F(SimInputTest, TheTitleBarsButtonsCloseAndMinimiseTheWindow) {
    auto window = platform::windows().makeWindow(
        Rect(300, 200, 400, 200), platform::WindowStyle::titled | platform::WindowStyle::closable |
                                      platform::WindowStyle::miniaturizable);
    int closings = 0;
    window->setWillCloseHandler([&] { ++closings; });
    window->orderFrontRegardless();
    window->makeKeyWindow();
    auto& simWindow = static_cast<sim::SimWindow&>(*window);
    // Frames measure up from the bottom of the screen and events down from the top: the frame's
    // upper edge is 200 + 200 = 400, which gives 900 - 400 = 500 here.
    const double top = 900 - window->frame().maxY();
    const Point close{300 + 13, top + 14}, minimise{300 + 33, top + 14};
    auto press = [&](EventType type, Point at) {
        Event event{type};
        event.location = at;
        sim().receive(event);
    };
    press(EventType::leftMouseDown, minimise);
    press(EventType::leftMouseUp, Point{300 + 60, top + 14});  // let go off the button
    EXPECT_TRUE(window->isVisible());
    press(EventType::leftMouseDown, minimise);
    press(EventType::leftMouseUp, minimise);
    // A minimised window counts as not visible, just as a closed one does; isMiniaturized tells
    // them apart.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(simWindow.isMiniaturized());
    window->orderFrontRegardless();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(simWindow.isMiniaturized());
    window->makeKeyWindow();
    press(EventType::leftMouseDown, close);
    press(EventType::leftMouseUp, close);
    EXPECT_FALSE(window->isVisible());
    // Exactly one: minimising the window earlier did not call the handler.
    EXPECT_EQ(closings, 1);
    // A window without those buttons takes the press as a click in its content.
    auto panel =
        platform::windows().makeWindow(Rect(300, 500, 200, 100), platform::WindowStyle::titled);
    panel->orderFrontRegardless();
    const double panelTop = 900 - panel->frame().maxY();
    // The same offset from the corner as the close button above, so only the window's style makes
    // the difference.
    press(EventType::leftMouseDown, Point{300 + 13, panelTop + 14});
    press(EventType::leftMouseUp, Point{300 + 13, panelTop + 14});
    EXPECT_TRUE(panel->isVisible());
}

}  // namespace
}  // namespace lv::test
