#include <gtest/gtest.h>

#include <memory>

#include "App/AppDelegate.hpp"
#include "Features/Selection/ScrollExpansionManager.hpp"
#include "Support/SimTest.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv::test {
namespace {

using platform::Event;
using platform::EventType;
using platform::EventFlags::command;
namespace Field = platform::EventField;

// A launched program over a text editor; events are handed to its tap callback as the system
// would, with the keys held and the pointer set to match.
class EventDispatchTest : public SimTest {
protected:
    EventDispatchTest() {
        auto& app = sim().addApplication("com.apple.TextEdit", "TextEdit");
        field = sim::makeTextElement(
            "AXTextArea", Rect(20, 80, 640, 200),
            u"The quick brown fox jumps. A second sentence follows it. And a third one ends "
            u"here.");
        app.addWindow("Notes", Rect(0, 25, 800, 600))->add(field);
        sim().activate(app.pid);
        platform::defaults().set("hasSeenWelcome", platform::PropertyValue(true));
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        sim().dispatch().runUntilIdle();
    }

    // Answers whether the program consumed the event.
    bool send(Event e) {
        if (e.type != EventType::flagsChanged) e.flags = sim().eventStream().heldFlags();
        if (e.type == EventType::flagsChanged) sim().eventStream().setHeldFlags(e.flags);
        if (e.type != EventType::flagsChanged) e.location = sim().eventStream().pointer();
        const bool consumed =
            AppDelegate::tapCallback(nullptr, e.type, e, delegate.get()) == nullptr;
        sim().dispatch().runUntilIdle();
        return consumed;
    }
    void hold(std::uint64_t flags) { send(Event{EventType::flagsChanged, flags}); }
    void moveTo(Point p) {
        sim().eventStream().setPointer(p);
        send(Event{EventType::mouseMoved});
    }
    // The middle of the first place of a text in the field.
    Point at(std::u16string_view text) {
        const auto index = field->value().find(text);
        const Rect r = field->layout().boundsOf(Range{std::int64_t(index), 1});
        return Point{field->frame.origin.x + r.midX(), field->frame.origin.y + r.midY()};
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
    void hoverSentence(std::u16string_view text) {
        hold(command);
        moveTo(at(text));
        sim().dispatch().advance(0.3);
        ASSERT_TRUE(delegate->target);
    }

    std::shared_ptr<sim::SimTextElement> field;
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

}  // namespace
}  // namespace lv::test
