/*
 * Checks how collected targets are recognised again and joined. isSameTarget compares text markers
 * when both targets have them, then element and range when both have those, and falls back to
 * process, trimmed text and place. The tests cover the fallback first, then the stronger
 * identities, and finally a collector that appends targets and looks them up.
 */
#include <gtest/gtest.h>

#include "Features/Selection/MultiCollectManager.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::AXTextMarker;
using platform::AXTextMarkerRange;

// Leaves the markers, element and range unset, so a target built here is compared by text and
// place until a test fills them in.
TextTarget textAt(std::u16string text, double x, double y, pid_t pid = 501) {
    TextTarget t;
    t.text = std::move(text);
    t.pid = pid;
    t.rects = {Rect(x, y, 120, 20)};
    return t;
}

AXTextMarkerRange markers(std::uint8_t from, std::uint8_t to) {
    return AXTextMarkerRange{AXTextMarker{{from}}, AXTextMarker{{to}}};
}

class MultiCollectTest : public SimTest {};

TEST_F(MultiCollectTest, SameTargetByTextAndPlace) {
    struct Case {
        const char* what;
        TextTarget a, b;
        bool same;
    };
    // With no rectangle on one side there is no place to compare, so matching text and process are
    // enough, however far away the other target lies.
    TextTarget noRects = textAt(u"One sentence.", 0, 0);
    noRects.rects.clear();
    // The tolerance applies to each axis separately and excludes 4 itself: offsets of 3 and 3
    // match although the straight distance is about 4.2, while 4 along one axis does not.
    const Case cases[] = {
        {"within 4 pt", textAt(u"One sentence.", 100, 200), textAt(u"One sentence.", 103, 197),
         true},
        {"4 pt to the right", textAt(u"One sentence.", 100, 200),
         textAt(u"One sentence.", 104, 200), false},
        {"4 pt lower", textAt(u"One sentence.", 100, 200), textAt(u"One sentence.", 100, 204),
         false},
        {"blanks around the text", textAt(u" One sentence.\n", 100, 200),
         textAt(u"One sentence.", 100, 200), true},
        {"other text", textAt(u"One sentence.", 100, 200), textAt(u"Another one.", 100, 200),
         false},
        {"other process", textAt(u"One sentence.", 100, 200, 501),
         textAt(u"One sentence.", 100, 200, 502), false},
        {"no rectangles on one side", noRects, textAt(u"One sentence.", 900, 700), true},
        {"blank texts never match", textAt(u" \n", 100, 200), textAt(u" \n", 100, 200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MultiCollectManager::isSameTarget(c.a, c.b), c.same);
        // The answer must not depend on which target was collected first, so each pair is also
        // asked the other way round.
        EXPECT_EQ(MultiCollectManager::isSameTarget(c.b, c.a), c.same);
    }
}

TEST_F(MultiCollectTest, MarkerRangesAndElementRangesOutrankTheText) {
    // Both elements share frame and text, leaving only their identity to tell them apart.
    auto field = sim::makeTextElement("AXTextArea", Rect(0, 0, 300, 100), u"Same. Same.");
    auto other = sim::makeTextElement("AXTextArea", Rect(0, 0, 300, 100), u"Same. Same.");

    TextTarget web1 = textAt(u"Same.", 100, 200), web2 = textAt(u"Same.", 100, 200);
    web1.markerSelection = markers(1, 2);
    web2.markerSelection = markers(1, 2);
    EXPECT_TRUE(MultiCollectManager::isSameTarget(web1, web2));
    web2.markerSelection = markers(3, 4);  // same text at the same place, other text markers
    EXPECT_FALSE(MultiCollectManager::isSameTarget(web1, web2));

    TextTarget first = textAt(u"Same.", 100, 200), second = textAt(u"Same.", 100, 200);
    first.element = field->handle();
    // "Same. Same." holds the word at 0 to 4 and again at 6 to 10, so the two ranges read alike
    // but mark different sentences.
    first.range = Range{0, 5};
    second.element = field->handle();
    second.range = Range{6, 5};
    EXPECT_FALSE(MultiCollectManager::isSameTarget(first, second));
    second.range = Range{0, 5};
    EXPECT_TRUE(MultiCollectManager::isSameTarget(first, second));
    second.element = other->handle();
    EXPECT_FALSE(MultiCollectManager::isSameTarget(first, second));

    // A marker range on one side only: the element-and-range rule decides.
    first.markerSelection = markers(1, 2);
    // Back to the shared element, so that element and range agree again and only the lone marker
    // range could prevent a match.
    second.element = field->handle();
    EXPECT_TRUE(MultiCollectManager::isSameTarget(first, second));
}

// Joining keeps each text as collected: the blank after "First sentence." stays before the empty
// line, though the lookup ignores it.
TEST_F(MultiCollectTest, CollectsInClickOrderAndJoinsWithAnEmptyLine) {
    MultiCollectManager collect;
    EXPECT_EQ(collect.combinedText(), u"");
    const TextTarget a = textAt(u"First sentence. ", 10, 10);
    const TextTarget b = textAt(u"Second 🐈 one.", 10, 40);
    collect.append(a);
    EXPECT_TRUE(collect.contains(textAt(u"First sentence.", 12, 8)));
    EXPECT_FALSE(collect.contains(b));
    collect.append(b);
    EXPECT_EQ(collect.combinedText(), u"First sentence. \n\nSecond 🐈 one.");

    // A blank target is never found, so each click would collect it again.
    const TextTarget blank = textAt(u"  ", 10, 70);
    collect.append(blank);
    EXPECT_FALSE(collect.contains(blank));
}

}  // namespace
}  // namespace lv::test
