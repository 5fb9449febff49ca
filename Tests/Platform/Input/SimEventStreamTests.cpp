/*
 * Feeds simulated hardware and posted events into the event stream and checks both what an event
 * tap sees and what reaches the application behind it. A Recorder serves as the tap's owner: the
 * stream hands it each event, and its answer decides whether the event goes on to the text field.
 * The effect is then read from the field's caret or text, or from the application's scroll count.
 * Hardware events meet the tap at once, whereas posted ones wait until the dispatch is run.
 */
#include <gtest/gtest.h>

#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::Event;
using platform::EventType;

// A tap owner that records what it saw and decides by a rule the test sets.
struct Recorder {
    std::vector<Event> seen;
    // Holds notices as well as events, so it can be longer than seen: a tap that times out on one
    // press leaves two entries here and one there.
    std::vector<EventType> types;
    std::function<bool(const Event&)> consume = [](const Event&) { return false; };
    std::function<void(EventType)> onNotice;
    double spend = 0;  // seconds each callback takes
    // The clock that spend is charged to; while null, callbacks take no time.
    sim::SimDispatch* dispatch = nullptr;

    // A static function because the tap takes a plain function pointer; info carries the Recorder.
    // Returning null consumes the event, and returning its address lets it pass.
    static const Event* callback(platform::EventTapProxy*, EventType type, const Event& event,
                                 void* info) {
        auto* self = static_cast<Recorder*>(info);
        self->types.push_back(type);
        // Notices are about the tap and are not input, so they skip the consume rule, the time
        // charge and seen.
        if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
            if (self->onNotice) self->onNotice(type);
            return &event;
        }
        self->seen.push_back(event);
        // The time passes before the answer is given, so a slow callback can lose its tap even
        // when it meant to consume the event.
        if (self->dispatch) self->dispatch->spendTime(self->spend);
        return self->consume(event) ? nullptr : &event;
    }
};

// The two disabling notices are not listed here, yet they reach the callback all the same.
constexpr platform::EventMask kMask =
    platform::eventMaskBit(EventType::leftMouseDown) |
    platform::eventMaskBit(EventType::leftMouseUp) | platform::eventMaskBit(EventType::keyDown) |
    platform::eventMaskBit(EventType::flagsChanged) |
    platform::eventMaskBit(EventType::scrollWheel) | platform::eventMaskBit(EventType::mouseMoved);

class SimEventStreamTest : public SimTest {
protected:
    SimEventStreamTest() {
        auto& app = sim().addApplication("com.apple.TextEdit", "TextEdit");
        auto window = app.addWindow("Notes", Rect(100, 100, 600, 400));
        field = sim::makeTextElement("AXTextArea", Rect(110, 130, 580, 360), u"Hello there.");
        window->add(field);
        // Makes the application frontmost but does not focus the field; a test must click in it
        // before keys take effect there.
        sim().activate(app.pid);
        recorder.dispatch = &sim().dispatch();
    }

    // Returns null when the tap is refused, which tests may expect. The tap keeps the recorder's
    // address, so the recorder is a fixture member and outlives the tap a test holds.
    std::shared_ptr<platform::EventTap> makeTap() {
        auto tap = platform::events().createTap(
            platform::EventTapLocation::session, platform::EventTapPlacement::headInsert,
            platform::EventTapOptions::defaultTap, kMask, &Recorder::callback, &recorder);
        if (tap) {
            tap->addToMainRunLoop();
            tap->setEnabled(true);
        }
        return tap;
    }

    // Just inside the left edge of the character at `index`, where a click puts the caret
    // before it.
    Point before(std::int64_t index) {
        const Rect box = field->layout().boxOf(index);
        // The layout's boxes are relative to the field, so its origin is added. For a box starting
        // at 24, x is 110 + 24 + 1 = 135, one point inside the character.
        return Point{field->frame.origin.x + box.minX() + 1, field->frame.origin.y + box.midY()};
    }

    void click(Point at) {
        auto& stream = sim().eventStream();
        // The events below carry no location of their own and take the pointer's, so it has to be
        // moved first.
        stream.setPointer(at);
        stream.hardwareEvent(Event{EventType::leftMouseDown});
        stream.hardwareEvent(Event{EventType::leftMouseUp});
        sim().dispatch().runUntilIdle();
    }

    std::shared_ptr<sim::SimTextElement> field;
    Recorder recorder;
};

TEST_F(SimEventStreamTest, PassedClickMovesTheCaretAndConsumedClickDoesNot) {
    auto tap = makeTap();
    ASSERT_TRUE(tap);
    recorder.consume = [](const Event&) { return true; };
    click(before(3));
    EXPECT_EQ(field->selectedRange, (Range{0, 0}));
    // Both the press and the release were seen and consumed, which is why the caret stayed at 0.
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].location, before(3));

    recorder.consume = [](const Event&) { return false; };
    click(before(3));
    EXPECT_EQ(field->selectedRange, (Range{3, 0}));
}

TEST_F(SimEventStreamTest, MouseEventsCarryTheHeldModifiersAndKeysTheirOwnChange) {
    auto tap = makeTap();
    auto& stream = sim().eventStream();
    stream.setHeldFlags(platform::EventFlags::command);
    // Sent with no flags, so the command flag found on it later can only come from the held state.
    stream.hardwareEvent(Event{EventType::mouseMoved, 0, {}, {}});
    Event change{EventType::flagsChanged,
                 platform::EventFlags::command | platform::EventFlags::shift};
    stream.hardwareEvent(change);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].flags, platform::EventFlags::command);
    EXPECT_EQ(recorder.seen[1].flags, platform::EventFlags::command | platform::EventFlags::shift);
    // The flagsChanged event carried shift as well, but the held state remains what setHeldFlags
    // gave it.
    EXPECT_EQ(platform::events().combinedFlagsState(), platform::EventFlags::command);
}

TEST_F(SimEventStreamTest, PostedEventsComeBackThroughTheTapWithTheirTagAfterTheCallout) {
    auto tap = makeTap();
    sim().setPasteboardString("pasted ");
    auto down = platform::events().makeKeyboardEvent(9, true);
    ASSERT_TRUE(down);
    down->flags = platform::EventFlags::command;
    // The tag lets a tap owner recognise its own posted events; 77 is an arbitrary value that must
    // come back unchanged.
    down->fields[platform::EventField::eventSourceUserData] = 77;
    platform::events().post(*down);
    EXPECT_TRUE(recorder.seen.empty());  // the main run loop delivers it
    sim().dispatch().runUntilIdle();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].field(platform::EventField::eventSourceUserData), 77);
    EXPECT_EQ(field->value(), u"Hello there.");  // the field has no focus yet

    // The click focuses the field and puts the caret at 0, so the same key event now pastes in
    // front of the existing text.
    click(before(0));
    platform::events().post(*down);
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(field->value(), u"pasted Hello there.");
}

TEST_F(SimEventStreamTest, ASlowCallbackLosesItsTapUntilItEnablesItAgain) {
    auto tap = makeTap();
    recorder.spend = 1.5;
    recorder.consume = [](const Event&) { return true; };
    // Enabling the tap from within the notice is what lets the second click below be consumed.
    recorder.onNotice = [&](EventType) { tap->setEnabled(true); };
    click(before(5));
    // The press timed out and went to the field untouched; the release met no tap.
    EXPECT_EQ(field->selectedRange, (Range{5, 0}));
    // The press and then the notice. A third entry would mean that the release had still reached
    // the tap.
    ASSERT_EQ(recorder.types.size(), 2u);
    EXPECT_EQ(recorder.types[1], EventType::tapDisabledByTimeout);
    EXPECT_TRUE(tap->isEnabled());

    // With no time spent the callback answers within the limit, so its null counts and the caret
    // stays at 5 instead of moving to 0.
    recorder.spend = 0;
    click(before(0));
    EXPECT_EQ(field->selectedRange, (Range{5, 0}));  // consumed again
}

TEST_F(SimEventStreamTest, DisabledByUserInputTellsTheTapAndPassesEverythingMeanwhile) {
    auto tap = makeTap();
    recorder.consume = [](const Event&) { return true; };
    // No onNotice is set, so nothing enables the tap again and the click passes despite the
    // consume rule.
    sim().eventStream().disableTaps(EventType::tapDisabledByUserInput);
    click(before(2));
    EXPECT_EQ(field->selectedRange, (Range{2, 0}));
    EXPECT_EQ(recorder.types, std::vector<EventType>{EventType::tapDisabledByUserInput});
}

TEST_F(SimEventStreamTest, AnActiveTapNeedsThePermissionAndTheRunLoop) {
    sim().trusted = false;
    EXPECT_FALSE(makeTap());
    sim().trusted = true;
    // Created directly, not through makeTap(), so that it is neither added to the run loop nor
    // enabled; creation succeeds, but no event arrives.
    auto tap = platform::events().createTap(
        platform::EventTapLocation::session, platform::EventTapPlacement::headInsert,
        platform::EventTapOptions::defaultTap, kMask, &Recorder::callback, &recorder);
    ASSERT_TRUE(tap);
    click(before(0));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(SimEventStreamTest, ScrollEventsAsTheApplicationFrameworkReadsThem) {
    Event wheel{EventType::scrollWheel};
    wheel.fields[platform::EventField::scrollWheelEventDeltaAxis1] = -2;
    auto line = platform::events().applicationScrollEvent(wheel);
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->hasPreciseScrollingDeltas);
    EXPECT_EQ(line->deltaY, -2);
    // Once the wheel is marked continuous, the point delta of 24 is reported, although the line
    // delta of -2 is still set.
    wheel.fields[platform::EventField::scrollWheelEventIsContinuous] = 1;
    wheel.fields[platform::EventField::scrollWheelEventPointDeltaAxis1] = 24;
    auto precise = platform::events().applicationScrollEvent(wheel);
    ASSERT_TRUE(precise);
    EXPECT_TRUE(precise->hasPreciseScrollingDeltas);
    EXPECT_EQ(precise->scrollingDeltaY, 24);
    sim().applicationScrollEventsUnavailable = true;
    EXPECT_FALSE(platform::events().applicationScrollEvent(wheel));

    // A wheel that passes scrolls what lies under the pointer.
    auto tap = makeTap();
    // Lies inside the window, which spans 100 to 700 across and 100 to 500 down, so the notch
    // scrolls the frontmost application by one line.
    sim().eventStream().setPointer(Point{200, 200});
    Event notch{EventType::scrollWheel};
    notch.fields[platform::EventField::scrollWheelEventDeltaAxis1] = 1;
    sim().eventStream().hardwareEvent(notch);
    EXPECT_EQ(sim().app(*sim().frontmostPid)->scrolledLines, 1);
}

TEST_F(SimEventStreamTest, NaturalScrollingFollowsTheGlobalSetting) {
    // With nothing stored, natural scrolling counts as on; the setting may be a boolean or an
    // integer, as the 1 below shows.
    EXPECT_TRUE(sim().naturalScrolling());
    sim().setGlobalDefault("com.apple.swipescrolldirection", false);
    EXPECT_FALSE(sim().naturalScrolling());
    sim().setGlobalDefault("com.apple.swipescrolldirection", 1);
    EXPECT_TRUE(sim().naturalScrolling());
}

}  // namespace
}  // namespace lv::test
