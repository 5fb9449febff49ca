#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/Utf16.hpp"
#include "Features/Selection/ScrollExpansionManager.hpp"
#include "Platform/KeyCodes.hpp"
#include "Platform/Platform.hpp"
#include "Support/SimTest.hpp"
#include "Support/TapEvents.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv::test {
namespace {

using platform::Event;
using platform::EventType;
using platform::EventFlags::alternate;
using platform::EventFlags::command;
using platform::EventFlags::shift;
namespace Field = platform::EventField;

// A launched program over a text editor with an editable field and a read-only note; events are
// handed to its tap callback as the system would, with the keys held and the pointer set to
// match.
class EventDispatchTest : public SimTest {
protected:
    EventDispatchTest() { launch(); }
    ~EventDispatchTest() override { quit(); }

    void launch() {
        editor = &sim().addApplication("com.apple.TextEdit", "TextEdit");
        other = &sim().addApplication("com.apple.finder", "Finder");
        field = sim::makeTextElement(
            "AXTextArea", Rect(20, 80, 640, 200),
            u"The quick brown fox jumps. A second sentence follows it. And a third one ends "
            u"here.");
        note = sim::makeTextElement("AXStaticText", Rect(20, 320, 640, 40),
                                    u"Read this first. Then read on.");
        note->settableAttributes.clear();
        auto window = editor->addWindow("Notes", Rect(0, 25, 800, 600));
        window->add(field);
        window->add(note);
        editor->focus(field);
        sim().activate(editor->pid);
        platform::defaults().set("hasSeenWelcome", platform::PropertyValue(true));
        PreferencesManager::shared().reload();
        FeedbackManager::resetSharedForTesting();
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        sim().dispatch().runUntilIdle();
    }
    void quit() {
        delegate.reset();
        sim().dispatch().runUntilIdle();
        PreferencesManager::shared().onPreferencesChanged = nullptr;
    }
    // A fresh session and program, for the next row of a table.
    void relaunch() {
        quit();
        AreaCaptureManager::resetSharedForTesting();
        SettingsWindowManager::resetSharedForTesting();
        desktop = std::make_unique<sim::SimDesktop>();
        desktop->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop->install();
        launch();
    }

    // Hands an event to the tap as the system would, without letting queued work run; answers
    // whether the program consumed it.
    bool deliver(Event e) { return deliverToTap(sim(), delegate.get(), std::move(e)); }
    // The same, then everything queued (lookups, their results, a cut) runs.
    bool send(Event e) {
        const bool consumed = deliver(std::move(e));
        sim().dispatch().runUntilIdle();
        return consumed;
    }
    void hold(std::uint64_t flags) { send(Event{EventType::flagsChanged, flags}); }
    void moveTo(Point p) {
        sim().eventStream().setPointer(p);
        send(Event{EventType::mouseMoved});
    }
    bool press() { return send(Event{EventType::leftMouseDown}); }
    bool click() {
        const bool consumed = press();
        send(Event{EventType::leftMouseUp});
        return consumed;
    }
    // The middle of the first place of a text in the field or the note.
    Point at(std::u16string_view text) {
        for (auto* e : {field.get(), note.get()}) {
            const auto index = e->value().find(text);
            if (index == std::u16string::npos) continue;
            const Rect r = e->layout().boundsOf(Range{std::int64_t(index), 1});
            return Point{e->frame.origin.x + r.midX(), e->frame.origin.y + r.midY()};
        }
        ADD_FAILURE() << "no such text";
        return {};
    }
    Event wheel(std::int64_t lines) {
        Event e{EventType::scrollWheel};
        e.fields[Field::scrollWheelEventDeltaAxis1] = lines;
        return e;
    }
    Event precise(std::int64_t points) {
        Event e{EventType::scrollWheel};
        e.fields[Field::scrollWheelEventIsContinuous] = 1;
        e.fields[Field::scrollWheelEventPointDeltaAxis1] = points;
        return e;
    }
    Event key(std::uint16_t code) {
        Event e{EventType::keyDown};
        e.fields[Field::keyboardEventKeycode] = code;
        return e;
    }
    void hoverSentence(std::u16string_view text, std::uint64_t flags = command) {
        hold(flags);
        moveTo(at(text));
        sim().dispatch().advance(0.3);
        ASSERT_TRUE(delegate->target);
    }
    const std::vector<Rect>& shown() { return delegate->overlay->visibleRects(); }
    std::string pasteboard() { return platform::pasteboard().string().value_or(""); }
    Rect unionOf(const std::vector<Rect>& rects) {
        Rect u = Rect::null();
        for (const Rect& r : rects)
            u = u.unionWith(r);
        return u;
    }

    sim::SimApp* editor = nullptr;
    sim::SimApp* other = nullptr;
    std::shared_ptr<sim::SimTextElement> field;
    std::shared_ptr<sim::SimTextElement> note;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(EventDispatchTest, ReleaseOfAConsumedPressIsEatenOnceAndNeverOutlivesItsClick) {
    hoverSentence(u"quick");
    EXPECT_TRUE(send(Event{EventType::leftMouseDown}));
    // Command comes up before the button: the release still belongs to the copy.
    hold(0);
    EXPECT_TRUE(send(Event{EventType::leftMouseUp}));
    EXPECT_FALSE(send(Event{EventType::leftMouseUp}));

    // A consumed press whose release never reached the tap...
    hoverSentence(u"second");
    EXPECT_TRUE(send(Event{EventType::leftMouseDown}));
    hold(0);
    // ...does not take the release of the next, ordinary click.
    EXPECT_FALSE(send(Event{EventType::leftMouseDown}));
    EXPECT_FALSE(send(Event{EventType::leftMouseUp}));
}

// Each taken press owes its own release, also when a second one is taken before the first
// button comes up, and a capture's release pays only the left button's.
TEST_F(EventDispatchTest, OverlappingTakenPressesEachKeepTheirOwnRelease) {
    platform::defaults().set("rightClickPaste", platform::PropertyValue(true));
    PreferencesManager::shared().reload();
    platform::pasteboard().setString("pasted");
    const auto optionRightPress = [this] {
        hold(alternate);
        moveTo(at(u"third"));
        return send(Event{EventType::rightMouseDown});
    };

    // A copy's left press, then a paste's right press while the left is still down.
    hoverSentence(u"quick");
    ASSERT_TRUE(send(Event{EventType::leftMouseDown}));
    ASSERT_TRUE(optionRightPress());
    EXPECT_TRUE(send(Event{EventType::leftMouseUp}));
    EXPECT_TRUE(send(Event{EventType::rightMouseUp}));
    EXPECT_FALSE(send(Event{EventType::leftMouseUp}));
    EXPECT_FALSE(send(Event{EventType::rightMouseUp}));

    // A paste's right press still down while a capture is dragged out and let go.
    relaunch();
    platform::defaults().set("rightClickPaste", platform::PropertyValue(true));
    PreferencesManager::shared().reload();
    ASSERT_TRUE(optionRightPress());
    hold(command | shift);
    ASSERT_TRUE(send(key(platform::keyCode::two)));
    hold(0);
    ASSERT_TRUE(AreaCaptureManager::shared().isCapturing);
    EXPECT_TRUE(send(Event{EventType::leftMouseDown}));
    EXPECT_TRUE(send(Event{EventType::leftMouseUp}));
    EXPECT_TRUE(send(Event{EventType::rightMouseUp}));
    EXPECT_FALSE(send(Event{EventType::rightMouseUp}));
}

// Every held combination over a sentence of the editable field: the ones that choose a unit
// and a mode, and the ones left to the application. Caps Lock and Fn never matter; Control
// added to any of the others hands the pointer back to the application.
TEST_F(EventDispatchTest, TheHeldModifiersChooseAUnitAModeOrNothing) {
    using platform::EventFlags::capsLock;
    using platform::EventFlags::control;
    using platform::EventFlags::secondaryFn;
    const std::u16string whole =
        u"The quick brown fox jumps. A second sentence follows it. And a third one ends here.";
    const std::u16string withoutSecond = u"The quick brown fox jumps.  And a third one ends here.";
    const std::string sentence = "A second sentence follows it.";
    const std::string untouched = "earlier";  // on the pasteboard before the click
    const std::string paragraph = toUtf8(whole);
    const std::u16string nothing;
    const std::u16string pasted = u"earlier" + whole;  // at the caret, the field's start
    const struct Case {
        const char* held;
        std::uint64_t flags;
        int rects;  // what a hover shows: the sentence's or the paragraph's line, or nothing
        ActionMode mode;
        bool clickTaken;
        const std::string& pasteboard;
        const std::u16string& field;
        std::size_t posted;  // events the program posts for the click
    } cases[] = {
        {"Command", command, 1, ActionMode::copy, true, sentence, whole, 0},
        {"Command, Caps Lock on", command | capsLock, 1, ActionMode::copy, true, sentence, whole,
         0},
        {"Command and Fn", command | secondaryFn, 1, ActionMode::copy, true, sentence, whole, 0},
        // A cut: Command-X down and up, to the application.
        {"Command and Option", command | alternate, 1, ActionMode::cut, true, sentence,
         withoutSecond, 2},
        // Shift alone over a field is the field's own: it extends its selection.
        {"Shift", shift, 0, ActionMode::copy, false, untouched, whole, 0},
        {"Shift and Option", shift | alternate, 1, ActionMode::cut, true, paragraph, nothing, 2},
        // A paste: Command-V down and up, then the modifiers let go, into the stream.
        {"Option", alternate, 0, ActionMode::copy, true, untouched, pasted, 3},
        {"Option, Caps Lock on", alternate | capsLock, 0, ActionMode::copy, true, untouched, pasted,
         3},
        {"Command and Shift", command | shift, 0, ActionMode::copy, false, untouched, whole, 0},
        {"Command and Control", command | control, 0, ActionMode::copy, false, untouched, whole, 0},
        {"Command, Option and Control", command | alternate | control, 0, ActionMode::copy, false,
         untouched, whole, 0},
        {"Shift and Control", shift | control, 0, ActionMode::copy, false, untouched, whole, 0},
        {"Option and Control", alternate | control, 0, ActionMode::copy, false, untouched, whole,
         0},
        {"Control", control, 0, ActionMode::copy, false, untouched, whole, 0},
        {"Caps Lock", capsLock, 0, ActionMode::copy, false, untouched, whole, 0},
        {"Fn", secondaryFn, 0, ActionMode::copy, false, untouched, whole, 0},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        if (!first) relaunch();
        first = false;
        platform::pasteboard().setString(untouched);
        hold(c.flags);
        moveTo(at(u"second"));
        sim().dispatch().advance(0.3);
        EXPECT_EQ(shown().size(), std::size_t(c.rects));
        if (c.rects) {
            EXPECT_EQ(delegate->overlay->visibleMode(), c.mode);
        }
        EXPECT_EQ(send(Event{EventType::leftMouseDown}), c.clickTaken);
        EXPECT_EQ(send(Event{EventType::leftMouseUp}), c.clickTaken);
        sim().dispatch().runUntilIdle();
        EXPECT_EQ(pasteboard(), c.pasteboard);
        EXPECT_EQ(field->value(), c.field);
        EXPECT_EQ(sim().postedEvents().size(), c.posted);
    }
}

TEST_F(EventDispatchTest, OwnEventsPassUntouchedEvenEscapeDuringACollection) {
    hoverSentence(u"quick");
    send(Event{EventType::leftMouseDown});
    send(Event{EventType::leftMouseUp});
    ASSERT_EQ(delegate->multiCollect.targets.size(), 1u);
    Event escape{EventType::keyDown};
    escape.fields[Field::keyboardEventKeycode] = 53;
    escape.fields[Field::eventSourceUserData] = PreferencesManager::syntheticTag;
    EXPECT_FALSE(send(escape));
    EXPECT_EQ(delegate->multiCollect.targets.size(), 1u);
    escape.fields.erase(Field::eventSourceUserData);
    EXPECT_TRUE(send(escape));
    EXPECT_TRUE(delegate->multiCollect.targets.empty());
    EXPECT_EQ(sim().beepCount(), 1);
}

TEST_F(EventDispatchTest, PreciseWheelMovementStepsEvery16PointsAndKeepsTheRest) {
    hoverSentence(u"quick");
    // Natural scrolling: a positive delta grows the selection.
    EXPECT_TRUE(send(precise(10)));
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
    EXPECT_TRUE(send(precise(10)));
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 2);
    EXPECT_EQ(delegate->scrollExpansion.accumulatedDeltaY, 4);
    EXPECT_TRUE(send(precise(-40)));
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
    EXPECT_EQ(delegate->scrollExpansion.accumulatedDeltaY, 12);
}

TEST_F(EventDispatchTest, LineWheelFollowsTheScrollingDirectionSetting) {
    const struct {
        bool natural;
        std::int64_t grow;
    } cases[] = {{true, 1}, {false, -1}};
    for (const auto& c : cases) {
        sim().setGlobalDefault("com.apple.swipescrolldirection", c.natural);
        delegate->scrollExpansion.lastNaturalScrollCheck = kDistantPast;
        hoverSentence(u"quick");
        EXPECT_TRUE(send(wheel(2 * c.grow))) << c.natural;
        EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 3) << c.natural;
        EXPECT_TRUE(send(wheel(-c.grow))) << c.natural;
        EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 2) << c.natural;
        hold(0);
    }
}

TEST_F(EventDispatchTest, ACopiedExpansionStaysWhileThePointerIsOverItAndHoverResumesAfter) {
    hoverSentence(u"quick");
    send(wheel(1));
    ASSERT_EQ(delegate->scrollExpansion.sentenceCount, 2);
    EXPECT_TRUE(send(Event{EventType::leftMouseDown}));
    send(Event{EventType::leftMouseUp});
    EXPECT_TRUE(delegate->copySuppressHover);
    moveTo(at(u"second"));
    EXPECT_TRUE(delegate->copySuppressHover);
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 2);
    // Off the copied text: the expansion ends and the hover finds the third sentence.
    moveTo(at(u"third"));
    sim().dispatch().advance(0.3);
    EXPECT_FALSE(delegate->copySuppressHover);
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
    ASSERT_TRUE(delegate->target);
    EXPECT_EQ(delegate->target->text, u"And a third one ends here.");
}

TEST_F(EventDispatchTest, ATapTheSystemTurnedOffIsTurnedOnAgain) {
    ASSERT_TRUE(delegate->tap);
    sim().eventStream().disableTaps(EventType::tapDisabledByTimeout);
    EXPECT_FALSE(delegate->tap->isEnabled());
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(delegate->tap->isEnabled());
}

TEST_F(EventDispatchTest, CuttingAnExpansionEndsItAndTakesItsHighlightAway) {
    hoverSentence(u"quick", command | alternate);
    send(wheel(1));
    ASSERT_EQ(delegate->scrollExpansion.sentenceCount, 2);
    EXPECT_EQ(delegate->overlay->visibleMode(), ActionMode::cut);
    EXPECT_TRUE(press());
    EXPECT_EQ(field->value(), u" And a third one ends here.");
    EXPECT_EQ(pasteboard(), "The quick brown fox jumps. A second sentence follows it.");
    // Nothing stays over the place the two sentences left, and nothing is left to cut again.
    EXPECT_FALSE(delegate->scrollExpansion.isExpanding);
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
    EXPECT_FALSE(delegate->target);
    EXPECT_TRUE(shown().empty());
    // The hover finds the sentence that moved under the pointer; the next click cuts that one.
    sim().dispatch().advance(0.3);
    EXPECT_TRUE(press());
    EXPECT_EQ(pasteboard(), "And a third one ends here.");
    EXPECT_EQ(sim().beepCount(), 0);
}

TEST_F(EventDispatchTest, APasteDuringAnExpansionEndsItSoTheNextClickCopiesWhatIsShown) {
    hoverSentence(u"quick");
    send(wheel(1));
    ASSERT_EQ(delegate->scrollExpansion.sentenceCount, 2);
    hold(alternate);
    moveTo(at(u"third"));
    EXPECT_TRUE(press());  // Option alone over the field: a paste
    EXPECT_EQ(sim().postedEvents().size(), 3u);
    EXPECT_FALSE(delegate->scrollExpansion.isExpanding);
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
    EXPECT_FALSE(delegate->copySuppressHover);
    EXPECT_FALSE(delegate->target);
    sim().dispatch().advance(1);
    hold(command);
    moveTo(at(u"third"));
    sim().dispatch().advance(0.3);
    ASSERT_FALSE(shown().empty());
    EXPECT_TRUE(click());
    EXPECT_EQ(pasteboard(), "And a third one ends here.");
}

// With "rightClickPaste" on, a right-button press with Option alone over an editable field is
// the Option-click's paste; every other right click reaches the application (its context menu).
TEST_F(EventDispatchTest, ARightClickPastesOnlyWhenSwitchedOnWithOptionAloneOverAField) {
    const struct {
        const char* name;
        bool switchedOn;
        std::uint64_t flags;
        const char* place;
        bool pastes;
    } cases[] = {
        {"switched on, Option over the field", true, alternate, "third", true},
        {"switched off", false, alternate, "third", false},
        {"no modifier", true, 0, "third", false},
        {"Option with Shift", true, alternate | shift, "third", false},
        // No field has the focus either, so nothing here can take a paste.
        {"over text that cannot be edited", true, alternate, "Then read", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        platform::defaults().set("rightClickPaste", platform::PropertyValue(c.switchedOn));
        PreferencesManager::shared().reload();
        if (c.place == std::string("Then read")) editor->focus(nullptr);
        hold(c.flags);
        moveTo(at(toUtf16(c.place)));
        const auto sounds = sim().playedSounds().size();
        EXPECT_EQ(send(Event{EventType::rightMouseDown}), c.pastes);
        EXPECT_EQ(send(Event{EventType::rightMouseUp}), c.pastes);  // its release goes with it
        EXPECT_FALSE(send(Event{EventType::rightMouseUp}));
        const auto posted = sim().postedEvents();
        if (!c.pastes) {
            EXPECT_TRUE(posted.empty());
            EXPECT_EQ(sim().playedSounds().size(), sounds);
            continue;
        }
        // The Option-click's three tagged events, in its order, with its pill, sound and pause.
        ASSERT_EQ(posted.size(), 3u);
        const EventType types[] = {EventType::keyDown, EventType::keyUp, EventType::flagsChanged};
        const std::uint64_t flags[] = {command, 0, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(posted[i].event.type, types[i]);
            EXPECT_EQ(posted[i].event.flags, flags[i]);
            EXPECT_EQ(posted[i].event.field(Field::eventSourceUserData),
                      PreferencesManager::syntheticTag);
        }
        EXPECT_EQ(posted[0].event.field(Field::keyboardEventKeycode), platform::keyCode::v);
        EXPECT_EQ(sim().playedSounds().back().file.filename(), "type3_paste.wav");
        EXPECT_TRUE(delegate->pasteSuppressHover);
        EXPECT_FALSE(send(Event{EventType::leftMouseUp}));  // a left release is its own
    }
}

TEST_F(EventDispatchTest, CommandAndShiftTogetherNeverShowTheLookupSentForCommand) {
    sim().eventStream().setPointer(at(u"quick"));
    deliver(Event{EventType::flagsChanged, command});  // the lookup for a sentence goes out...
    deliver(Event{EventType::flagsChanged, command | shift});  // ...and Shift joins at once
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(delegate->target);
    sim().dispatch().advance(0.3);
    EXPECT_TRUE(shown().empty());
}

TEST_F(EventDispatchTest, ALookupSentBeforeAReleaseNeverLandsAfterTheNextPress) {
    sim().eventStream().setPointer(at(u"here"));
    deliver(Event{EventType::flagsChanged, command});  // a lookup for the last sentence
    deliver(Event{EventType::flagsChanged, 0});
    // Command again, beside the sentence's end, in empty space still near enough to accept it.
    const Rect last = field->layout().boundsOf(Range{std::int64_t(field->value().size()) - 1, 1});
    sim().eventStream().setPointer(
        {field->frame.minX() + last.maxX() + 20, field->frame.minY() + last.midY()});
    deliver(Event{EventType::mouseMoved});
    deliver(Event{EventType::flagsChanged, command});
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(delegate->target);
}

TEST_F(EventDispatchTest, AFrozenSelectionAndAStepOfTheWheelColourByEditability) {
    const struct {
        const char16_t* text;
        ActionMode recoloured;
    } cases[] = {{u"quick", ActionMode::cut}, {u"Read this", ActionMode::copy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        hoverSentence(c.text);
        send(wheel(1));
        ASSERT_EQ(delegate->scrollExpansion.sentenceCount, 2);
        ASSERT_EQ(delegate->overlay->visibleMode(), ActionMode::copy);
        sim().clearCalls();
        hold(command | alternate);
        EXPECT_EQ(delegate->currentMode, ActionMode::cut);
        EXPECT_EQ(delegate->overlay->visibleMode(), c.recoloured);
        EXPECT_EQ(sim().calls().size(), 0u);  // no lookup
        // A step of the wheel shows the cut colour only where the text can be cut.
        send(wheel(-1));
        EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
        EXPECT_EQ(delegate->overlay->visibleMode(), c.recoloured);
        hold(0);
    }
}

TEST_F(EventDispatchTest, AMoveOfFourPointsEndsThePauseAfterTyping) {
    for (const double distance : {3.9, 4.0}) {
        SCOPED_TRACE(distance);
        const Point start = at(u"second");
        sim().eventStream().setPointer(start);
        send(key(platform::keyCode::a));
        hold(command);  // within the pause: nothing is looked up
        EXPECT_FALSE(delegate->target);
        moveTo({start.x + distance, start.y});
        EXPECT_EQ(delegate->target.has_value(), distance >= 4);
        hold(0);
        sim().dispatch().advance(1);
    }
}

TEST_F(EventDispatchTest, ACopiedExpansionStaysFrozenWithin15By10PointsOfIt) {
    const struct {
        double dx, dy;
        bool frozen;
    } cases[] = {{14.9, 0, true}, {15.1, 0, false}, {0, 9.9, true}, {0, 10.1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        hoverSentence(u"quick");
        send(wheel(1));
        ASSERT_TRUE(click());
        ASSERT_TRUE(delegate->copySuppressHover);
        const Rect area = unionOf(delegate->target->rects);
        moveTo(c.dy == 0 ? Point{area.minX() - c.dx, area.midY()}
                         : Point{area.midX(), area.maxY() + c.dy});
        EXPECT_EQ(delegate->copySuppressHover, c.frozen);
        EXPECT_EQ(delegate->scrollExpansion.sentenceCount, c.frozen ? 2 : 1);
        hold(0);
    }
}

TEST_F(EventDispatchTest, APressActsOnTheHighlightWithin8By6OrItsUnionWithin12By10) {
    const struct {
        double dx, dy;
        bool lookedUp;
    } cases[] = {
        {7.9, 0, false}, {11.9, 0, false}, {12.1, 0, true}, {0, 9.9, false}, {0, 10.1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        hoverSentence(u"third");
        const Rect r = unionOf(delegate->target->rects);
        sim().eventStream().setPointer(c.dy == 0 ? Point{r.maxX() + c.dx, r.midY()}
                                                 : Point{r.midX(), r.maxY() + c.dy});
        sim().clearCalls();
        EXPECT_TRUE(deliver(Event{EventType::leftMouseDown}));
        EXPECT_EQ(!sim().calls().empty(), c.lookedUp);
        sim().dispatch().runUntilIdle();
        EXPECT_EQ(pasteboard(), "And a third one ends here.");
        send(Event{EventType::leftMouseUp});
        hold(0);
    }
}

// Each row starts on a fresh session: the program over the editor, the field focused.
TEST_F(EventDispatchTest, ClickActionsThroughTheTap) {
    const struct Case {
        const char* what;
        std::function<void()> before;  // up to the press, which is the pointer's
        bool consumed;
        const char* pasteboard;
    } cases[] = {
        {"Shift-click on a paragraph of a native field goes to the field",
         [this] {
             hold(shift);
             moveTo(at(u"second"));
             sim().dispatch().advance(0.3);
         },
         false, ""},
        {"Shift-click on a read-only paragraph copies it",
         [this] {
             hold(shift);
             moveTo(at(u"Then"));
         },
         true, "Read this first. Then read on."},
        {"a paragraph copy empties the collection",
         [this] {
             hoverSentence(u"Read this");
             click();
             hold(shift);
             moveTo(at(u"Then"));
             click();
             hold(command);
             moveTo(at(u"second"));
             sim().dispatch().advance(0.3);
         },
         true, "A second sentence follows it."},
        {"the target's application is no longer in front",
         [this] {
             hoverSentence(u"quick");
             send(wheel(1));
             sim().activate(other->pid);
             sim().dispatch().runUntilIdle();
         },
         false, ""},
        {"during an expansion a press that selects no unit takes the last one",
         [this] {
             hoverSentence(u"quick");
             send(wheel(1));
             hold(command | shift);
         },
         true, "The quick brown fox jumps. A second sentence follows it."},
        {"Command-Option-click on read-only text goes to the application",
         [this] { hoverSentence(u"Read this", command | alternate); }, false, ""},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) relaunch();
        first = false;
        c.before();
        const bool consumed = send(Event{EventType::leftMouseDown});
        send(Event{EventType::leftMouseUp});
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(pasteboard(), c.pasteboard);
        // Nothing here cuts or beeps.
        EXPECT_EQ(sim().beepCount(), 0);
        EXPECT_EQ(field->value(),
                  u"The quick brown fox jumps. A second sentence follows it. And "
                  u"a third one ends here.");
    }
}

// A cut runs on the worker; what happens meanwhile decides whether it is made and whether its
// failure is reported. Each row starts on a fresh session with Command-Option over a sentence.
TEST_F(EventDispatchTest, ACutInFlight) {
    const std::u16string whole =
        u"The quick brown fox jumps. A second sentence follows it. And a third one ends here.";
    const std::u16string cut = u"The quick brown fox jumps.  And a third one ends here.";
    const struct Case {
        const char* what;
        bool ignoredByTheApplication;
        std::function<void()> meanwhile;
        const std::u16string& field;
        int beeps;
    } cases[] = {
        {"made", false, [] {}, cut, 0},
        {"a press and its release meanwhile are swallowed", false,
         [this] {
             EXPECT_TRUE(deliver(Event{EventType::leftMouseDown}));
             EXPECT_TRUE(deliver(Event{EventType::leftMouseUp}));
         },
         cut, 0},
        {"the application went to the back: not made, and the failure beeps", false,
         // The system's front changes; no activation has been reported yet.
         [this] { sim().frontmostPid = other->pid; }, whole, 1},
        {"the application ignored the Command-X: the failure beeps", true, [] {}, whole, 1},
        {"a failure after the modifiers went up is silent", true,
         [this] {
             deliver(Event{EventType::flagsChanged, 0});
         },
         whole, 0},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) relaunch();
        first = false;
        editor->cutBehaviour.ignoreKey = c.ignoredByTheApplication;
        hoverSentence(u"second", command | alternate);
        EXPECT_TRUE(deliver(Event{EventType::leftMouseDown}));
        EXPECT_TRUE(deliver(Event{EventType::leftMouseUp}));
        c.meanwhile();
        sim().dispatch().runUntilIdle();
        EXPECT_EQ(field->value(), c.field);
        EXPECT_EQ(sim().beepCount(), c.beeps);
        // One cut was tried: one cut sound.
        EXPECT_EQ(sim().playedSounds().size(), 1u);
    }
}

TEST_F(EventDispatchTest, WheelAfterACollectionClearsTheHighlightAndScrollsTheApplication) {
    hoverSentence(u"quick");
    ASSERT_TRUE(click());
    hoverSentence(u"second");
    ASSERT_FALSE(shown().empty());
    EXPECT_FALSE(send(wheel(1)));
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(delegate->target);
    EXPECT_FALSE(delegate->scrollExpansion.isExpanding);
    EXPECT_EQ(delegate->scrollExpansion.sentenceCount, 1);
    EXPECT_EQ(delegate->multiCollect.targets.size(), 1u);
}

}  // namespace
}  // namespace lv::test
