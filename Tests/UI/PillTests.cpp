/*
 * Checks the small text pills that report an action and the preview shown before a paste: where
 * they sit, what they say, their colour and how long they stay. Calls go either through the
 * overlay's events or straight to its feedback controller, and the results are read from the
 * pill's window, label and background layer. Events take points with a top-left origin while
 * window frames have a bottom-left one, so expected heights are flipped on the 900 pt screen. The
 * preview leaves its point behind for a paste pill that follows, and the language is read from the
 * shared defaults.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Core/Localization.hpp"
#include "Platform/Sim/Screen/SimLayers.hpp"
#include "Support/SimTest.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {
namespace {

class PillTest : public test::SimTest {
protected:
    HighlightOverlayController& feedback() { return overlay->feedbackController(); }
    // Dereferences the controller's window, so a pill must have been shown first; without a screen
    // there is none, as the last test expects.
    const platform::Window& pill() { return *feedback().pillWindow(); }
    std::string pillText() { return feedback().copiedPill()->textLabel()->stringValue(); }
    platform::Color pillColour() {
        return *feedback().copiedPill()->backgroundLayer()->backgroundColor();
    }
    // The bottom-right corner of the visible body, where the anchor rule puts it.
    Point bodyCorner() {
        const double s = HighlightOverlayController::pillScale;
        const Rect f = pill().frame();
        // The window is larger than the visible body by 24 * s on each side. With y growing
        // upwards, the lower edge of the body is minY plus that margin. For a frame from 368.8 to
        // 518.4 and a scale of 1.1, the corner's x is 518.4 - 26.4 = 492.
        return {f.maxX() - 24 * s, f.minY() + 24 * s};
    }

    std::unique_ptr<Overlay> overlay = std::make_unique<Overlay>();
};

TEST_F(PillTest, PlacementAndClampingIntoTheVisibleFrame) {
    // The smallest pill for a selection whose top-left corner is at (500, 700) bottom-left.
    feedback().showPillAtScreen(Rect(500, 680, 100, 20), "Cut", PillStyle::cut, false);
    // The body's corner lies 8 pt left of and 8 pt above the selection's top-left corner, at (492,
    // 708). The frame is (88 + 48) * 1.1 = 149.6 wide, so its left edge is 492 + 26.4 - 149.6 =
    // 368.8, and its bottom is 708 - 26.4 = 681.6.
    EXPECT_NEAR(pill().frame().minX(), 368.8, 1e-9);
    EXPECT_NEAR(pill().frame().minY(), 681.6, 1e-9);
    EXPECT_NEAR(pill().frame().width(), 149.6, 1e-9);
    EXPECT_NEAR(pill().frame().height(), 83.6, 1e-9);
    // Anchored at (10, 870): pushed into the visible frame (0, 0, 1440, 875).
    feedback().showPillAtScreen(Rect(10, 860, 50, 10), "Cut", PillStyle::cut, false);
    // Unclamped, the corner would be at x 2 and most of the body off the screen. The body's left
    // edge is held at 8, and 8 - 26.4 = -18.4; the transparent margin may hang outside.
    EXPECT_NEAR(pill().frame().minX(), -18.4, 1e-9);
    // The frame's top is 813.8 + 83.6 = 897.4, which puts the body's top at 871, 4 pt under the
    // visible frame's upper edge of 875.
    EXPECT_NEAR(pill().frame().minY(), 813.8, 1e-9);
    EXPECT_TRUE(pill().isVisible());
    EXPECT_EQ(pill().level(), platform::WindowLevel::floating);
    EXPECT_TRUE(pill().ignoresMouseEvents());
}

TEST_F(PillTest, PointsAndSelectionsAnchorThePill) {
    sim().mouseLocation = Point{600, 400};  // bottom-left (600, 500)
    struct Case {
        const char* what;
        Point at;
        std::vector<Rect> selection;
        Point corner;  // expected bottom-right body corner, bottom-left coordinates
    };
    // A rectangle is used as anchor when it is neither too thin, nor at the screen's origin, nor
    // about as large as the screen; otherwise the point is. The point (400, 100) flips to y 800,
    // giving the corner (392, 808). A point of (0, 0) counts as no point, so in the last case the
    // distant rectangle still wins, clamped to 1440 - 8 = 1432.
    const Case cases[] = {
        {"(0, 0) and nothing selected: the mouse", {0, 0}, {}, {592, 508}},
        {"a usable rectangle", {10, 10}, {Rect(300, 200, 80, 20)}, {292, 708}},
        {"a 1 pt high rectangle: the point", {400, 100}, {Rect(300, 200, 80, 1)}, {392, 808}},
        {"a rectangle at (1, 1): the point", {400, 100}, {Rect(1, 1, 80, 20)}, {392, 808}},
        {"a screen-sized rectangle: the point", {400, 100}, {Rect(0, 0, 1368, 810)}, {392, 808}},
        {"(0, 0) and a rectangle 3000 pt away: the rectangle",
         {0, 0},
         {Rect(3000, 300, 40, 20)},
         {1440 - 8, 608}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay->copied(c.at, c.selection);
        EXPECT_NEAR(bodyCorner().x, std::min(c.corner.x, 1440.0 - 8), 1e-9);
        EXPECT_NEAR(bodyCorner().y, c.corner.y, 1e-9);
    }
}

TEST_F(PillTest, ASelectionFarFromThePointGivesWayAtJustOver2000Points) {
    // The rectangle's centre is (20 + d, 400); the point is (20, 400).
    for (double d : {2000.0, 2000.5}) {
        overlay->copied(Point{20, 400}, {Rect(d + 10, 390, 20, 20)});
        // The height tells which anchor was used, because x is clamped at the right edge for such
        // a far rectangle. The rectangle's top gives 900 - 390 + 8 = 518, the point 900 - 400 + 8
        // = 508. At a distance of exactly 2000 the rectangle still counts.
        const bool byRectangle = bodyCorner().y == 510 + 8;
        EXPECT_EQ(byRectangle, d == 2000.0) << d;
    }
}

TEST_F(PillTest, TextsAndColoursPerLanguageAndStyle) {
    platform::defaults().set("appLanguage", platform::PropertyValue(std::string("de")));
    overlay->cancelled(Point{100, 100});
    EXPECT_EQ(pillText(), "Abgebrochen");
    EXPECT_EQ(pillColour(), CopiedPillView::cutAccentColor);
    // The same overlay goes on in another language, so the text has to be looked up when a pill is
    // shown and not when the overlay is built.
    platform::defaults().set("appLanguage", platform::PropertyValue(std::string("en")));
    overlay->collected(Point{100, 100}, 3, {});
    EXPECT_EQ(pillText(), L10n::pillCollected(3, AppLanguage::english));
    EXPECT_EQ(pillColour(), CopiedPillView::defaultAccentColor);
    overlay->alreadyCollected(Point{100, 100});
    EXPECT_EQ(pillText(), "Already Copied");
    EXPECT_EQ(pillColour(), CopiedPillView::cutAccentColor);
    // "Cancel" wins over "Paste" in a standard pill.
    EXPECT_EQ(CopiedPillView::accentColor("Cancel Paste", PillStyle::standard, false),
              CopiedPillView::cutAccentColor);
    // In the standard style the colour follows from words in the text, which is why these checks
    // pass the text straight to accentColor.
    EXPECT_EQ(CopiedPillView::accentColor("Paste: x", PillStyle::standard, false),
              CopiedPillView::pasteAccentColor);
    EXPECT_EQ(CopiedPillView::accentColor("취소됨", PillStyle::standard, false),
              CopiedPillView::cutAccentColor);
}

TEST_F(PillTest, ThePastePreviewSitsAboveTheCaret) {
    // A caret 16 pt high whose top is at y 200 top-left, 700 bottom-left.
    feedback().showPastePreview("abc", Point{900, 500}, Rect(400, 200, 2, 16));
    // The pointer given above is far from the caret, so a preview placed by the pointer would fail
    // each of the position checks.
    const auto& preview = *feedback().pastePreviewWindow();
    const double s = HighlightOverlayController::pillScale;
    // Centred on the caret, the body's lower edge 14 pt above its top; the pointer plays no part.
    EXPECT_NEAR(preview.frame().midX(), 401, 1e-9);
    EXPECT_NEAR(preview.frame().minY() + 24 * s, 714, 1e-9);
    // The remembered point is the caret's top-left corner, x 400, and not the centre 401 on which
    // the preview is placed.
    EXPECT_EQ(feedback().lastPreviewPoint(), (Point{400, 700}));
    // A paste pill that follows at once is anchored at the caret's top-left corner.
    feedback().showPillAtScreen(Rect(0, 0, 0, 0), "Pasted", PillStyle::paste, false);
    EXPECT_NEAR(bodyCorner().x, 400 - 8, 1e-9);
    EXPECT_NEAR(bodyCorner().y, 700 + 8, 1e-9);
}

TEST_F(PillTest, EveryPillTextInEveryLanguage) {
    using platform::Color;
    const Color blue = CopiedPillView::defaultAccentColor;
    const Color red = CopiedPillView::cutAccentColor;
    const Color green = CopiedPillView::pasteAccentColor;
    // The order here is the order of the columns in each row's texts. A further language needs an
    // entry here, a text in each row and a higher loop bound.
    const char* languages[] = {"ko", "en", "ja", "zh-Hans", "de"};
    const struct {
        const char* entry;
        std::function<void(Overlay&)> show;
        Color colour;
        const char* texts[5];
    } table[] = {
        {"copied", [](Overlay& o) { o.copied(Point{100, 100}, {}); }, blue,
         {"복사됨", "Copied", "コピー完了", "已复制", "Kopiert"}},
        {"cut", [](Overlay& o) { o.cut(Point{100, 100}, {}); }, red,
         {"잘라냄", "Cut", "切り取り完了", "已剪切", "Ausgeschnitten"}},
        {"pasted", [](Overlay& o) { o.pasted(Point{100, 100}); }, green,
         {"붙여넣음", "Pasted", "貼り付け完了", "已粘贴", "Eingefügt"}},
        {"no text", [](Overlay& o) { o.noTextFound(Point{100, 100}, {}); }, red,
         {"텍스트 없음", "No Text", "テキストなし", "无文本", "Kein Text"}},
        {"cancelled", [](Overlay& o) { o.cancelled(Point{100, 100}); }, red,
         {"취소됨", "Cancelled", "キャンセル", "已取消", "Abgebrochen"}},
        {"already collected", [](Overlay& o) { o.alreadyCollected(Point{100, 100}); }, red,
         {"이미 복사됨", "Already Copied", "すでにコピー済み", "已复制过", "Bereits kopiert"}},
    };
    for (std::size_t l = 0; l < 5; ++l) {
        platform::defaults().set("appLanguage", platform::PropertyValue(std::string(languages[l])));
        for (const auto& row : table) {
            SCOPED_TRACE(testing::Message() << row.entry << " in " << languages[l]);
            // Rows follow one another without moving the clock, so each pill replaces one that is
            // still showing.
            row.show(*overlay);
            EXPECT_EQ(pillText(), row.texts[l]);
            EXPECT_EQ(pillColour(), row.colour);
            EXPECT_TRUE(pill().isVisible());
        }
    }
}

TEST_F(PillTest, BaseWidthStaysBetween88And360AndLongTextIsCut) {
    overlay->cut(Point{100, 100}, {});
    EXPECT_EQ(feedback().copiedPill()->baseWidth(), 88);
    // Far wider than the largest body in any face, so the upper limit of 360 decides the width.
    const std::string longText(400, 'W');
    feedback().showPillAtScreen(Rect(500, 500, 10, 10), longText, PillStyle::standard, false);
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(feedback().copiedPill()->baseWidth(), 360);
    const double s = HighlightOverlayController::pillScale;
    const Rect label = feedback().copiedPill()->textLabel()->frame();
    // Label positions are measured in the window: 34 is the 24 of margin plus 10 inside the body.
    // At a scale of 1.1 the label runs from 37.4 to 448.8 - 37.4 = 411.4.
    EXPECT_NEAR(label.minX(), 34 * s, 1e-9);
    EXPECT_NEAR(label.maxX(), (360 + 48) * s - 34 * s, 1e-9);
    EXPECT_EQ(feedback().copiedPill()->textLabel()->lineBreakMode(),
              platform::LineBreakMode::truncatingTail);
}

// A collected count measures in the text face: drawn from the emoji font, the "2 " would widen
// the text from 57 to about 77 pt and the body past 88.
TEST_F(PillTest, CollectedCountKeepsTheNarrowestBody) {
    feedback().showPillAtScreen(Rect(500, 500, 10, 10), "2 Copied", PillStyle::standard, false);
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(pillText(), "2 Copied");
    // The narrowest body leaves (88 - 2 * 10) * 1.1 = 74.8 pt for text. A text of 57 pt fits, one
    // of 77 pt would push the body wider.
    EXPECT_EQ(feedback().copiedPill()->baseWidth(), 88);
    const double s = HighlightOverlayController::pillScale;
    // Measured apart from the pill, at the scaled size of 12 * s, so a wrong face shows up here
    // even if the body's width happens to hold.
    const Size text = platform::windows().measureText(
        "2 Copied", platform::Font{12 * s, platform::FontWeight::medium});
    EXPECT_NEAR(text.width, 57, 1.5);
}

TEST_F(PillTest, DismissalFollowsTheLatestPillAndFades) {
    overlay->copied(Point{100, 100}, {});
    sim().dispatch().advance(0.5);
    overlay->copied(Point{200, 200}, {});
    // The first pill's dismissal (due at 0.9 s) does nothing.
    sim().dispatch().advance(0.5);
    // This is 1.0 s after the first pill and 0.5 s after the second. Had the first dismissal still
    // counted, the fade would be under way and alpha below 1.
    EXPECT_TRUE(pill().isVisible());
    EXPECT_EQ(pill().alphaValue(), 1);
    sim().dispatch().advance(0.4);  // 0.9 s after the second pill: the fade starts
    EXPECT_TRUE(pill().isVisible());
    sim().dispatch().advance(0.09);
    EXPECT_GT(pill().alphaValue(), 0);
    EXPECT_LT(pill().alphaValue(), 1);
    // Now 0.19 s past the start of the fade, which must have ended by then.
    sim().dispatch().advance(0.1);
    EXPECT_FALSE(pill().isVisible());
    // Alpha returns to 1 once the window is hidden, so the next pill does not start out
    // transparent.
    EXPECT_EQ(pill().alphaValue(), 1);
}

TEST_F(PillTest, LoadingStaysFiveSecondsAndHideRemovesAtOnce) {
    overlay->showLoading(Point{100, 100}, {});
    sim().dispatch().advance(4.9);
    EXPECT_TRUE(pill().isVisible());
    // 5.2 s in total: the five seconds and then enough time for the fade to finish.
    sim().dispatch().advance(0.3);
    EXPECT_FALSE(pill().isVisible());
    overlay->showLoading(Point{100, 100}, {});
    feedback().hideCopiedPill();
    EXPECT_FALSE(pill().isVisible());
    // Hiding also drops the pending dismissal, which could otherwise take away a pill shown later.
    EXPECT_FALSE(feedback().copiedDismissWorkItem());
}

TEST_F(PillTest, PasteGateAndPreview) {
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    feedback().showPastePreview("abc", Point{700, 300}, std::nullopt);
    EXPECT_EQ(feedback().pastePreviewPill()->textLabel()->stringValue(), "Paste: abc");
    const auto& preview = *feedback().pastePreviewWindow();
    // Centred on x 700; the body's lower edge 16 pt above the point (y 600 bottom-left).
    const double s = HighlightOverlayController::pillScale;
    EXPECT_NEAR(preview.frame().midX(), 700, 1e-9);
    EXPECT_NEAR(preview.frame().minY() + 24 * s, 616, 1e-9);
    // Text that already begins with the prefix is taken as it is, so the prefix is not doubled.
    feedback().showPastePreview("Paste: xyz", Point{700, 300}, std::nullopt);
    EXPECT_EQ(feedback().pastePreviewPill()->textLabel()->stringValue(), "Paste: xyz");
    // A paste takes the preview and the highlight away at once.
    overlay->pasted(Point{300, 300});
    EXPECT_FALSE(preview.isVisible());
    EXPECT_FALSE(overlay->selectionKey());
    EXPECT_EQ(pillText(), "Pasted");
    EXPECT_EQ(pillColour(), CopiedPillView::pasteAccentColor);
    // A paste pill for a zero-width rectangle at exactly (0, 0) within 1 s of the preview goes
    // to the preview's point; one at (0.5, 0) to the mouse.
    sim().mouseLocation = Point{50, 850};  // bottom-left (50, 50)
    // The clock has not moved since the preview, so its point (700, 600) is still fresh and the
    // corner lands at (692, 608).
    feedback().showPillAtScreen(Rect(0, 0, 0, 0), "Pasted", PillStyle::paste, false);
    EXPECT_NEAR(bodyCorner().x, 700 - 8, 1e-9);
    EXPECT_NEAR(bodyCorner().y, 600 + 8, 1e-9);
    // Half a point off the origin is enough to lose the link to the preview. The mouse at x 50
    // would put the corner at 42 and the body's left edge at 42 - 96.8 = -54.8, so the body is
    // pushed right until that edge is at 8.
    feedback().showPillAtScreen(Rect(0.5, 0, 0, 0), "Pasted", PillStyle::paste, false);
    // (The body keeps 8 pt from the screen's left edge.)
    EXPECT_NEAR(bodyCorner().x, 8 + 88 * s, 1e-9);
    EXPECT_NEAR(bodyCorner().y, 50 + 8, 1e-9);
}

TEST_F(PillTest, PastedSetsTheGateEvenWithoutAScreen) {
    sim().clearScreens();
    // The screen change is handled on the queue, so it is drained before the paste to let the
    // overlay lose its units.
    sim().dispatch().runUntilIdle();
    overlay->pasted(Rect(10, 10, 2, 16));
    // An exact comparison works because simulated time stands still between the two calls. The
    // paste is recorded although no pill could be made for it.
    EXPECT_EQ(overlay->lastPastedTime(), sim().dispatch().uptime());
    EXPECT_FALSE(feedback().pillWindow());
}

}  // namespace
}  // namespace lv
