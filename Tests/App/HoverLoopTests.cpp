#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/AppCoreTest.hpp"
#include "Support/LogCapture.hpp"

namespace lv::test {
namespace {

constexpr const char* kLonger =
    "This longer sentence wraps across several visual lines so that the highlight should "
    "follow only the selected text.";

using HoverLoopTest = AppCoreTest;

TEST_F(HoverLoopTest, HighlightsEachLineOfTheSentenceUnderThePointerAndFollowsIt) {
    hold(kCommand);
    hoverAt(at(u"This longer sentence wraps"));
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, kLonger));
    EXPECT_EQ(shown().size(), 3u);  // one per line: it wraps over three, as in a browser
    EXPECT_EQ(delegate->overlay->visibleMode(), ActionMode::copy);

    // Another sentence: the next tick's lookup moves the highlight there.
    hoverAt(at(u"Cats are cute too"));
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "Cats are cute too."));
    EXPECT_EQ(shown().size(), 1u);

    // The pointer still: ticks send nothing.
    sim().clearCalls();
    advance(0.5);
    EXPECT_EQ(sim().calls().size(), 0u);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "Cats are cute too."));
}

TEST_F(HoverLoopTest, TargetStaysWithin16By6PointsOfItsRectangles) {
    hold(kCommand);
    hoverAt(at(u"Cats are cute too"));
    ASSERT_TRUE(delegate->target);
    const Rect r = delegate->target->rects.at(0);
    struct Case {
        Point point;
        bool kept;
    } cases[] = {
        {{r.maxX() + 15, r.midY()}, true}, {{r.maxX() + 17, r.midY()}, false},
        {{r.minX() - 15, r.midY()}, true}, {{r.midX(), r.maxY() + 5}, true},
        {{r.midX(), r.maxY() + 7}, false}, {{r.midX(), r.minY() - 7}, false},
    };
    for (const auto& c : cases) {
        hoverAt(at(u"Cats are cute too"));
        ASSERT_EQ(targetText(), u"Cats are cute too.");
        moveTo(c.point);  // the tick decides at once; the lookup it sends may replace it later
        EXPECT_EQ(delegate->target.has_value(), c.kept) << c.point.x << "," << c.point.y;
        run();
    }
}

TEST_F(HoverLoopTest, ResultIsShownOnlyWithin36PointsOfWhereThePointerIsNow) {
    hold(kCommand);
    const Point start = at(u"I have three cats");
    const Rect r = *page->boundsOfText(u"I have three cats.");
    for (const auto& [dx, accepted] : {std::pair{30.0, true}, std::pair{40.0, false}}) {
        delegate->invalidate();
        moveTo(start);                      // the lookup is sent for the sentence...
        moveTo({r.maxX() + dx, r.midY()});  // ...and the pointer leaves it into empty space
        run();
        EXPECT_EQ(shownKey(), accepted ? keyOf(chrome->pid, "I have three cats.") : "") << dx;
    }
}

TEST_F(HoverLoopTest, AnEmptyLookupKeepsTheOldHighlightForFourTenthsOfASecond) {
    hold(kCommand);
    hoverAt(at(u"I have three cats"));
    const Rect r = *page->boundsOfText(u"I have three cats.");
    hoverAt({r.midX(), 860});  // empty space below the page's text
    EXPECT_FALSE(delegate->target);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I have three cats."));
    advance(0.35);  // the timer keeps looking and finds nothing
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I have three cats."));
    advance(0.25);  // the first empty answer after 0.4 s clears it
    EXPECT_TRUE(shown().empty());
}

TEST_F(HoverLoopTest, PointerMovedDuringALookupIsLookedUpAgainAtOnce) {
    hold(kCommand);
    moveTo(at(u"I like dogs"));
    moveTo(at(u"This is the next sentence"));  // busy: no second lookup yet
    run();                                     // no timer tick in between
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "This is the next sentence."));
    EXPECT_EQ(delegate->resolvedPoint, at(u"This is the next sentence"));
}

TEST_F(HoverLoopTest, ReleaseClearsAndALookupFinishingAfterItShowsNothing) {
    hold(kCommand);
    hoverAt(at(u"I like dogs"));
    ASSERT_FALSE(shown().empty());
    hold(0);
    delegate->tick(std::nullopt);
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(delegate->target);
    EXPECT_FALSE(delegate->timer);

    // The first lookup of a hover is still running when the modifier goes up (set here on the
    // session, without the dispatcher): what it finds lands with nothing held and never shows.
    // The dispatcher's own release makes it stale as well (EventDispatchTests).
    hold(kCommand);
    moveTo(at(u"Cats are cute too"));
    hold(0);
    run();
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(delegate->target);
    EXPECT_FALSE(delegate->busy);
}

TEST_F(HoverLoopTest, SwitchingFromCommandToShiftChangesTheUnitAndDropsOlderLookups) {
    hold(kCommand);
    hoverAt(at(u"Cats are cute too"));
    ASSERT_FALSE(shown().empty());

    hold(kCommand);
    moveTo(at(u"I like dogs"));  // a sentence lookup in flight
    hold(kShift);
    moveTo(at(u"I like dogs"));
    EXPECT_TRUE(shown().empty());  // cleared at once
    run();
    EXPECT_TRUE(shown().empty());  // the sentence result was stale
    advance(0.1);                  // the next timer tick looks the paragraph up
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I like dogs. Cats are cute too. I have three cats."));
}

TEST_F(HoverLoopTest, ShiftOverANativeEditableFieldShowsNoParagraphInCopyMode) {
    front(*editor);
    LogCapture log(sim());
    hold(kShift);
    hoverAt(inField(5));
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(log.lines("[finish] Suppressed Shift paragraph hover").empty());

    hold(kShift | kOption);  // cut mode: the paragraph shows, in the cut colour
    hoverAt(inField(6));
    EXPECT_EQ(shownKey(), std::to_string(editor->pid) + ":" + toUtf8(field->value()));
    EXPECT_EQ(delegate->overlay->visibleMode(), ActionMode::cut);

    hold(kCommand);  // a sentence in copy mode shows as well
    hoverAt(inField(7));
    EXPECT_EQ(shownKey(), keyOf(editor->pid, "The quick brown fox jumps."));
    EXPECT_EQ(delegate->overlay->visibleMode(), ActionMode::copy);
}

TEST_F(HoverLoopTest, NothingIsShownForExcludedDisabledOwnOrUntrustedFronts) {
    auto& defaults = platform::defaults();
    struct Case {
        const char* name;
        std::function<void()> set, unset;
    } cases[] = {
        {"excluded",
         [&] {
             defaults.set(DefaultsKey::excludedAppBundleIDs,
                          platform::PropertyValue::Array{"com.google.Chrome"});
         },
         [&] { defaults.removeObject(DefaultsKey::excludedAppBundleIDs); }},
        {"disabled", [&] { defaults.set(DefaultsKey::enabled, false); },
         [&] { defaults.removeObject(DefaultsKey::enabled); }},
        {"own", [&] { sim().activate(sim().ownPid); }, [&] { sim().activate(chrome->pid); }},
        {"untrusted", [&] { sim().trusted = false; }, [&] { sim().trusted = true; }},
    };
    for (auto& c : cases) {
        c.set();
        PreferencesManager::shared().reload();
        run();
        hold(kCommand);
        hoverAt(at(u"Cats are cute too"));
        advance(0.2);
        EXPECT_TRUE(shown().empty()) << c.name;
        EXPECT_FALSE(delegate->busy) << c.name;
        c.unset();
        PreferencesManager::shared().reload();
        run();
        hoverAt(at(u"Cats are cute too"));
        EXPECT_FALSE(shown().empty()) << c.name;
        hold(0);
        delegate->invalidate();
    }
}

TEST_F(HoverLoopTest, TypingPausesTheHoverForEightTenthsOfASecond) {
    delegate->lastTypingTime = sim().dispatch().uptime();  // as the tap records a typed key
    hold(kCommand);
    hoverAt(at(u"Cats are cute too"));
    EXPECT_TRUE(shown().empty());
    advance(0.7);
    EXPECT_TRUE(shown().empty());
    advance(0.15);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "Cats are cute too."));
}

TEST_F(HoverLoopTest, ApplicationSwitchFollowsTheFrontAndResets) {
    hold(kCommand);
    hoverAt(at(u"Cats are cute too"));
    ASSERT_FALSE(shown().empty());
    front(*editor);
    EXPECT_EQ(delegate->cachedFrontmostApp->processIdentifier, editor->pid);
    EXPECT_TRUE(shown().empty());

    // A notification that names no application: the workspace's front is asked instead.
    sim().activationWithoutApplication = true;
    front(*chrome);
    EXPECT_EQ(delegate->cachedFrontmostApp->processIdentifier, chrome->pid);

    // A collection keeps its highlight over a switch.
    hoverAt(at(u"Cats are cute too"));
    delegate->multiCollect.append(*delegate->target);
    front(*editor);
    EXPECT_FALSE(shown().empty());

    // The cached front has quit: the workspace's answer replaces it.
    sim().terminate(editor->pid);
    EXPECT_FALSE(delegate->frontmostApp());
    sim().frontmostPid = chrome->pid;
    EXPECT_EQ(delegate->frontmostApp()->processIdentifier, chrome->pid);
}

}  // namespace
}  // namespace lv::test
