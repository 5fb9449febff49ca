/*
 * Runs the highlight overlay against a simulated platform and reads the result back from its
 * windows, its views and its own getters. A selection goes in through show with a key and a mode,
 * is turned into pooled highlight views on one screen's unit, and is taken away again by clear, by
 * an unusable selection or by a paste. The key, rectangles and mode that the overlay remembers
 * decide whether a later show draws anything, so the order of calls within a test matters. Time
 * and queued work move forward when a test drives the simulated dispatch queue.
 */
#include <gtest/gtest.h>

#include "Platform/Sim/Screen/SimLayers.hpp"
#include "Support/LogCapture.hpp"
#include "Support/SimTest.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {
namespace {

class OverlayTest : public test::SimTest {
protected:
    // The pool can hold hidden views beside the ones in use, so a test counts the views that are
    // not hidden instead of the pool's size. The pointers are borrowed from the pool, and at()
    // throws for a unit that does not exist.
    std::vector<BlueGlassHighlightView*> visibleViews(std::size_t unit) {
        std::vector<BlueGlassHighlightView*> out;
        for (const auto& v : overlay->screenOverlays().at(unit)->controller->highlightPool())
            if (!v->isHidden()) out.push_back(v.get());
        return out;
    }
    std::vector<Rect> visibleFrames(std::size_t unit) {
        std::vector<Rect> out;
        for (auto* v : visibleViews(unit))
            out.push_back(v->view()->frame());
        return out;
    }

    // Built by a member initializer, hence after the SimTest base is constructed and destroyed
    // before it, so the simulated platform outlives the overlay.
    std::unique_ptr<Overlay> overlay = std::make_unique<Overlay>();
};

TEST_F(OverlayTest, OneClickThroughFloatingWindowPerScreen) {
    ASSERT_EQ(overlay->screenOverlays().size(), 1u);
    const auto& window = *overlay->screenOverlays()[0]->window;
    EXPECT_EQ(window.frame(), Rect(0, 0, 1440, 900));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ignoresMouseEvents());
    EXPECT_FALSE(window.isOpaque());
    EXPECT_EQ(window.backgroundColor(), platform::Color::clear());
    EXPECT_EQ(window.level(), platform::WindowLevel::floating);
    EXPECT_EQ(window.collectionBehavior(), 257u);
    EXPECT_EQ(window.styleMask(), 128u);
    EXPECT_FALSE(window.hasShadow());
    EXPECT_EQ(window.animationBehavior(), platform::WindowAnimationBehavior::none);
    EXPECT_FALSE(window.hidesOnDeactivate());
    EXPECT_FALSE(window.isAccessibilityElement());
    EXPECT_EQ(window.sharingType(), platform::WindowSharingType::readOnly);
    // A click-through overlay never takes the keyboard.
    overlay->screenOverlays()[0]->window->makeKeyWindow();
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(OverlayTest, ShowConvertsToTheScreensBottomLeftCoordinates) {
    // The vertical flip is 900 - 200 - 20 = 680. The growth applies to both sides: x 100 - 4 = 96
    // and width 50 + 2 * 4 = 58, y 680 - 2 = 678 and height 20 + 2 * 2 = 24.
    overlay->show({Rect(100, 200, 50, 20)}, "1:a", ActionMode::copy);
    // (100, 200) top-left on a 900 pt screen is y 680 bottom-left; the view grows 4 by 2.
    EXPECT_EQ(visibleFrames(0), std::vector<Rect>{Rect(96, 678, 58, 24)});
    EXPECT_EQ(overlay->selectionKey(), "1:a");
    // The remembered rectangles stay as they were passed in, with a top-left origin and without
    // the growth of the drawn view.
    EXPECT_EQ(overlay->visibleRects(), std::vector<Rect>{Rect(100, 200, 50, 20)});
}

TEST_F(OverlayTest, PageSizedRectanglesAreNoSelection) {
    struct Case {
        Rect rect;
        bool kept;
    };
    // On the 1440 by 900 screen a rectangle is dropped when it is at least 1296 wide and at least
    // 585 high. One point less in either direction keeps it: 1296 by 584 stays, and so does 1295
    // by 900 although it fills the full height.
    for (const Case& c : {Case{Rect(10, 10, 1296, 585), false}, Case{Rect(10, 10, 1296, 584), true},
                          Case{Rect(10, 0, 1295, 900), true}}) {
        // Each case starts with no key and no visible view, so a kept case cannot lend its result
        // to the next one.
        overlay->clear();
        overlay->show({c.rect}, "k", ActionMode::copy);
        EXPECT_EQ(visibleViews(0).size(), c.kept ? 1u : 0u) << c.rect.size.width;
        EXPECT_EQ(overlay->selectionKey().has_value(), c.kept);
    }
}

TEST_F(OverlayTest, EmptyOrCleanedAwaySelectionClears) {
    // Something has to be on screen first, otherwise the expectations below would hold without any
    // clearing.
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    // A rectangle 2 pt high is cleaned away, which leaves an empty selection. The new key is not
    // stored and the old one is dropped too.
    overlay->show({Rect(10, 10, 100, 2)}, "k2", ActionMode::copy);
    EXPECT_FALSE(overlay->selectionKey());
    EXPECT_TRUE(visibleViews(0).empty());
    overlay->show({}, "k3", ActionMode::copy);
    EXPECT_FALSE(overlay->selectionKey());
}

TEST_F(OverlayTest, RepeatedShowTouchesNoViewAndModeRecolours) {
    const std::vector<Rect> rects{Rect(10, 10, 100, 20), Rect(10, 32, 60, 20)};
    overlay->show(rects, "k", ActionMode::copy);
    // The layer is picked up before the mode changes, so the later checks look at the very layer
    // that was first drawn for copy.
    auto* glow = sim::simLayer(visibleViews(0)[0]->gradientGlowLayer().get());
    // An unchanged count of committed transactions is the evidence that the repeated show left the
    // layers alone; comparing frames would miss a redraw with equal values.
    const auto committed = sim().windows().transactionsCommitted();
    overlay->show(rects, "k", ActionMode::copy);
    EXPECT_EQ(sim().windows().transactionsCommitted(), committed);

    const Rect before = visibleFrames(0)[0];
    overlay->show(rects, "k", ActionMode::cut);
    EXPECT_EQ(overlay->visibleMode(), ActionMode::cut);
    for (auto* v : visibleViews(0))
        EXPECT_EQ(v->currentMode(), ActionMode::cut);
    EXPECT_EQ(visibleFrames(0)[0], before);
    // Cut's glow opacity; copy's is 0.55, so this value shows that the existing layer was
    // recoloured.
    EXPECT_DOUBLE_EQ(glow->opacityValue, 0.6);
    // Nothing of it animated.
    EXPECT_TRUE(glow->implicitAnimations.empty()) << glow->implicitAnimations.front();
}

// Both modes' colours, as a person sees them named: the glow's two colours and its opacity, the
// fill's three stops and the border's two colours. Going back to copy restores every one.
TEST_F(OverlayTest, EachModeHasItsGlowFillAndBorderColours) {
    using platform::Color;
    const Color blue = BlueGlassHighlightView::defaultAccentColor;
    const Color red = BlueGlassHighlightView::cutAccentColor;
    const Color orange = BlueGlassHighlightView::cutSecondaryColor;
    const Color white = Color::white();
    const struct {
        ActionMode mode;
        std::vector<Color> glow;
        double glowOpacity;
        std::vector<Color> fill;
        std::vector<Color> border;
    } table[] = {
        {ActionMode::copy,
         {blue, blue},
         0.55,
         {white.withAlpha(0.15), blue.withAlpha(0.06), blue.withAlpha(0.01)},
         {white.withAlpha(0.7), white.withAlpha(0.1)}},
        {ActionMode::cut,
         {orange, red},
         0.6,
         {white.withAlpha(0.18), red.withAlpha(0.08), red.withAlpha(0.02)},
         {white.withAlpha(0.85), orange.withAlpha(0.4)}},
    };
    // A view of its own, outside the overlay's pool, so configure is the sole source of the
    // colours checked here.
    BlueGlassHighlightView view(Rect(0, 0, 200, 20));
    // A new view, then cut, then back to copy.
    for (const auto* row : {&table[0], &table[1], &table[0]}) {
        SCOPED_TRACE(row->mode == ActionMode::copy ? "copy" : "cut");
        view.configure(row->mode);
        EXPECT_EQ(view.currentMode(), row->mode);
        EXPECT_EQ(view.gradientGlowLayer()->colors(), row->glow);
        EXPECT_DOUBLE_EQ(view.gradientGlowLayer()->opacity(), row->glowOpacity);
        EXPECT_EQ(view.backgroundGradientLayer()->colors(), row->fill);
        // The three stops are the same in both modes. The extra parentheses keep the commas of the
        // braced list from splitting the macro's arguments.
        EXPECT_EQ(view.backgroundGradientLayer()->locations(), (std::vector<double>{0, 0.4, 1}));
        EXPECT_EQ(view.gradientBorderLayer()->colors(), row->border);
        EXPECT_DOUBLE_EQ(view.borderMaskLayer()->lineWidth(), 1);
    }
}

TEST_F(OverlayTest, UpdateModeOnlyRecoloursWhatIsShown) {
    // With nothing shown the call is ignored and not saved up: the mode stays copy, and the show
    // that follows draws in the mode it is given.
    overlay->updateMode(ActionMode::cut);
    EXPECT_EQ(overlay->visibleMode(), ActionMode::copy);
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    EXPECT_EQ(visibleViews(0)[0]->currentMode(), ActionMode::copy);
    overlay->updateMode(ActionMode::cut);
    EXPECT_EQ(visibleViews(0)[0]->currentMode(), ActionMode::cut);
    EXPECT_EQ(overlay->visibleMode(), ActionMode::cut);
}

TEST_F(OverlayTest, ClearForgetsTheKeySoTheSameSelectionDrawsAgain) {
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    overlay->clear();
    EXPECT_TRUE(visibleViews(0).empty());
    EXPECT_EQ(overlay->visibleMode(), ActionMode::copy);
    // Same key, rectangle and mode as before the clear. Had the key survived, this could pass for
    // a repeated show and draw nothing.
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    EXPECT_EQ(visibleViews(0).size(), 1u);
}

TEST_F(OverlayTest, PasteGateTurnsShowsIntoClearsForEightTenthsOfASecond) {
    test::LogCapture log(sim());
    overlay->pasted(Point{300, 300});
    // At 0.79 s the gate is still closed, and the show neither draws nor logs. The next step
    // reaches 0.80 s, where the gate is already open.
    sim().dispatch().advance(0.79);
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    EXPECT_TRUE(visibleViews(0).empty());
    EXPECT_TRUE(log.lines("[Overlay.show]").empty());
    sim().dispatch().advance(0.01);
    overlay->show({Rect(10, 10, 100, 20)}, "k", ActionMode::copy);
    EXPECT_EQ(visibleViews(0).size(), 1u);
    // The capture covers both shows, so a single line also proves that the gated one was not
    // logged later.
    EXPECT_EQ(log.lines("[Overlay.show]"),
              std::vector<std::string>{"[Overlay.show] key=k, mode=copy, count=1"});
}

class TwoScreenOverlayTest : public test::SimTest {
protected:
    // The second screen is added and the queue drained before the overlay exists, so it starts
    // with two units. A member initializer would run ahead of this body and see one screen.
    TwoScreenOverlayTest() {
        sim().addScreen(Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1080), 1);
        sim().dispatch().runUntilIdle();
        overlay = std::make_unique<Overlay>();
    }
    std::size_t visibleIn(std::size_t unit) {
        std::size_t n = 0;
        for (const auto& v : overlay->screenOverlays().at(unit)->controller->highlightPool())
            n += !v->isHidden();
        // The count adds a bool per view, 1 for a visible one and 0 for a hidden one.
        return n;
    }
    std::unique_ptr<Overlay> overlay;
};

TEST_F(TwoScreenOverlayTest, TheFirstRectanglePicksTheScreen) {
    ASSERT_EQ(overlay->screenOverlays().size(), 2u);
    overlay->show({Rect(100, 100, 50, 20)}, "a", ActionMode::copy);
    EXPECT_EQ(visibleIn(0), 1u);
    overlay->show({Rect(2000, 100, 50, 20)}, "b", ActionMode::copy);
    EXPECT_EQ(visibleIn(0), 0u);
    // An assertion that stops the test, because the next line indexes the pool of this unit.
    ASSERT_EQ(visibleIn(1), 1u);
    const auto& view = overlay->screenOverlays()[1]->controller->highlightPool()[0];
    // Views are placed relative to their own screen: 2000 - 1440 = 560, less the 4 pt of growth.
    EXPECT_EQ(view->view()->frame().origin.x, 560 - 4);
    // Off every screen: the first unit draws it.
    overlay->show({Rect(-5000, 100, 50, 20)}, "c", ActionMode::copy);
    EXPECT_EQ(visibleIn(0), 1u);
    EXPECT_EQ(visibleIn(1), 0u);
}

TEST_F(TwoScreenOverlayTest, ARemovedScreenTakesItsWindowAndTheRebuildDrawsAgain) {
    overlay->show({Rect(100, 100, 50, 20)}, "a", ActionMode::copy);
    // Both windows are fetched before the removal, since the rebuild replaces the units through
    // which they are reached.
    auto oldSecond = overlay->screenOverlays()[1]->window;
    auto oldFirst = overlay->screenOverlays()[0]->window;
    sim().removeScreen(1);
    // The system posts the change; nothing is rebuilt before the main queue runs.
    EXPECT_EQ(overlay->screenOverlays().size(), 2u);
    sim().dispatch().runUntilIdle();
    ASSERT_EQ(overlay->screenOverlays().size(), 1u);
    EXPECT_FALSE(oldSecond->isVisible());
    // The screen that stayed also gets a new window, so its old one has to go as well.
    EXPECT_FALSE(oldFirst->isVisible());
    EXPECT_TRUE(overlay->screenOverlays()[0]->window->isVisible());
    EXPECT_TRUE(overlay->visibleRects().empty());
    // The rebuild empties the rectangles but keeps the key. A repeat test based on the key alone
    // would therefore refuse the redraw checked at the end.
    EXPECT_EQ(overlay->selectionKey(), "a");
    // Counting the floating windows of the whole simulated screen catches an old window that no
    // unit refers to any more.
    std::size_t onScreen = 0;
    for (const auto& w : sim().windows().visibleWindowsBackToFront())
        onScreen += w->level() == platform::WindowLevel::floating;
    EXPECT_EQ(onScreen, 1u);
    // The same selection draws again in the new window.
    overlay->show({Rect(100, 100, 50, 20)}, "a", ActionMode::copy);
    EXPECT_EQ(visibleIn(0), 1u);
}

}  // namespace
}  // namespace lv
