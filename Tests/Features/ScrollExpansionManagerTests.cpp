#include "Features/Selection/ScrollExpansionManager.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Support/AppCoreTest.hpp"
#include "Support/LogCapture.hpp"

namespace lv::test {
namespace {

constexpr const char* kParagraph = "I like dogs. Cats are cute too. I have three cats.";

class ScrollExpansionTest : public AppCoreTest {
protected:
    // One wheel step as the wheel branch makes it: the answer becomes the current target.
    void step(bool down, std::optional<Point> wheelAt = std::nullopt) {
        auto& d = *delegate;
        auto next = d.scrollExpansion.stepSentence(down, wheelAt.value_or(d.lastPoint), d.lastPoint,
                                                   d.target, chrome->pid, *d.reader, d.currentMode,
                                                   *d.overlay);
        if (next) d.target = next;
    }
    std::size_t haptics() { return sim().performedHaptics().size(); }
    ScrollExpansionManager& expansion() { return delegate->scrollExpansion; }
};

TEST_F(ScrollExpansionTest, GrowsSentenceBySentenceLocksAtTheEndAndShrinksFromTheCache) {
    hold(kCommand);
    hoverAt(at(u"I like dogs"));
    ASSERT_EQ(targetText(), u"I like dogs.");
    LogCapture log(sim());

    step(true);
    EXPECT_EQ(expansion().sentenceCount, 2);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I like dogs. Cats are cute too."));
    EXPECT_EQ(haptics(), 1u);
    EXPECT_EQ(sim().performedHaptics().back().pattern, platform::HapticPattern::alignment);
    step(true);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, kParagraph));
    EXPECT_EQ(expansion().sentenceCount, 3);

    // The paragraph ends: four sentences give nothing longer, and the count locks at 3.
    step(true);
    EXPECT_EQ(expansion().maxSentenceCount, 3);
    EXPECT_EQ(log.lines("[stepSentenceByWheel] End boundary reached (no more text): locking max=3")
                  .size(),
              1u);
    EXPECT_EQ(haptics(), 2u);
    sim().clearCalls();
    step(true);  // locked: no lookup at all
    EXPECT_EQ(sim().calls().size(), 0u);

    step(false);  // from the cache, and the lock is lifted
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I like dogs. Cats are cute too."));
    EXPECT_FALSE(expansion().maxSentenceCount);
    step(true);  // 3 again, from the cache
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, kParagraph));
    EXPECT_EQ(sim().calls().size(), 0u);
    step(false);
    step(false);
    EXPECT_EQ(expansion().sentenceCount, 1);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I like dogs."));
    const auto before = haptics();
    step(false);  // at one sentence: nothing changes, nothing is shown again
    EXPECT_EQ(expansion().sentenceCount, 1);
    EXPECT_EQ(haptics(), before);
    EXPECT_EQ(targetText(), u"I like dogs.");
}

TEST_F(ScrollExpansionTest, KeepsTheCopyColourOverTextThatCannotBeCutAndFreezesTheHoverLoop) {
    hold(kCommand | kOption);  // cut mode over text that cannot be cut
    hoverAt(at(u"I like dogs"));
    EXPECT_EQ(delegate->overlay->visibleMode(), ActionMode::copy);
    expansion().isExpanding = true;
    step(true);
    // Shown in the copy colour from the start: no cut colour until the next tick recolours it.
    EXPECT_EQ(delegate->overlay->visibleMode(), ActionMode::copy);

    // Frozen: ticks neither look up nor move the selection, and results in flight are dropped.
    sim().clearCalls();
    hoverAt(at(u"This is the next sentence"));
    advance(0.3);
    EXPECT_EQ(sim().calls().size(), 0u);
    EXPECT_EQ(shownKey(), keyOf(chrome->pid, "I like dogs. Cats are cute too."));
}

TEST_F(ScrollExpansionTest, AnchorIsTheHoverPointUnlessNoTickHasPlacedIt) {
    hold(kCommand);
    hoverAt(at(u"I like dogs"));
    const TextTarget base = *delegate->target;
    const Point wheel = at(u"I have three cats");
    struct Case {
        Point fallback;
        Point anchor;
    } cases[] = {{{-1, -1}, wheel}, {{0, 0}, wheel}, {{5, 300}, {5, 300}}};
    for (const auto& c : cases) {
        ScrollExpansionManager m;
        m.stepSentence(true, wheel, c.fallback, base, chrome->pid, *delegate->reader,
                       ActionMode::copy, *delegate->overlay);
        EXPECT_EQ(m.anchorPoint, c.anchor);
    }
    // No current target and nothing cached: no step.
    ScrollExpansionManager empty;
    EXPECT_FALSE(empty.stepSentence(true, wheel, wheel, std::nullopt, chrome->pid,
                                    *delegate->reader, ActionMode::copy, *delegate->overlay));
    EXPECT_TRUE(empty.sentenceCache.empty());
}

TEST_F(ScrollExpansionTest, EndWhereTheLookupFindsNothing) {
    hold(kCommand);
    hoverAt(at(u"I like dogs"));
    LogCapture log(sim());
    delegate->lastPoint = {1400, 880};  // the anchor lies in empty space
    step(true);
    EXPECT_EQ(expansion().maxSentenceCount, 1);
    EXPECT_EQ(log.lines("[stepSentenceByWheel] End boundary reached (reader.target returned nil): "
                        "locking max=1")
                  .size(),
              1u);
    EXPECT_EQ(targetText(), u"I like dogs.");
}

TEST_F(ScrollExpansionTest, NaturalScrollingComesFromTheGlobalDomainAtMostEveryFiveSeconds) {
    EXPECT_TRUE(expansion().isNaturalScrolling());  // absent: natural
    sim().setGlobalDefault(DefaultsKey::swipeScrollDirection, std::int64_t(0));
    EXPECT_TRUE(expansion().isNaturalScrolling());  // read less than 5 s ago
    advance(5.1);
    EXPECT_FALSE(expansion().isNaturalScrolling());
    sim().setGlobalDefault(DefaultsKey::swipeScrollDirection, true);
    advance(5.1);
    EXPECT_TRUE(expansion().isNaturalScrolling());
    expansion().reset();  // the reset keeps what was read
    sim().setGlobalDefault(DefaultsKey::swipeScrollDirection, std::string("soon"));
    advance(5.1);
    EXPECT_TRUE(expansion().isNaturalScrolling());  // another type: natural
}

}  // namespace
}  // namespace lv::test
