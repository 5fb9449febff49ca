#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::Cursor;
using platform::RecognizedTextObservation;

// Two screens: the primary 1440x900 and a 1920x1080 one to its right whose frame starts 180 pt
// lower. A text editor is frontmost on the primary screen.
class AreaCaptureManagerTest : public SimTest {
protected:
    AreaCaptureManagerTest() {
        sim().addScreen(Rect(1440, -180, 1920, 1080), std::nullopt, 1);
        editor = &sim().addApplication("com.apple.TextEdit", "TextEdit");
        editor->addWindow("Notes", Rect(100, 100, 800, 500))
            ->add(sim::makeTextElement("AXTextArea", Rect(120, 140, 760, 400), u"Some notes."));
        sim().activate(editor->pid);
        run();
        // These tests look at the state machine and the pixels, not at what is read.
        sim().capture().recognitionFails = true;
    }

    void run() { sim().dispatch().runUntilIdle(); }
    AreaCaptureManager& manager() { return AreaCaptureManager::shared(); }

    struct Calls {
        int count = 0;
        std::optional<AreaCaptureResult> last;
    };
    AreaCaptureManager::Completion recorder() {
        return [calls = calls](std::optional<AreaCaptureResult> result) {
            ++calls->count;
            calls->last = std::move(result);
        };
    }
    void drag(Point from, Point to) {
        manager().startDrag(from, recorder());
        manager().updateDrag(Point{(from.x + to.x) / 2, (from.y + to.y) / 2});
        manager().updateDrag(to);
        manager().finishDrag(to);
    }
    int panelsShown() {
        int shown = 0;
        for (const auto& panel : manager().panels)
            shown += panel->window()->isVisible();
        return shown;
    }

    sim::SimApp* editor = nullptr;
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
};

TEST_F(AreaCaptureManagerTest, ADragCapturesTheRectangleItSpansOnceItsPanelsAreGone) {
    manager().startInteractive(recorder());
    EXPECT_TRUE(manager().isCapturing);
    EXPECT_FALSE(manager().isDragging);
    EXPECT_EQ(panelsShown(), 2);
    // The capture dims; this program is in front and shows the crosshair meanwhile.
    EXPECT_EQ(sim().frontmostPid, sim().ownPid);
    EXPECT_EQ(sim().capture().cursor, Cursor::crosshair);
    EXPECT_EQ(sim().capture().cursorStack.size(), 1u);

    drag({100, 100}, {40, 300});
    // Panels are gone before the grab; recognition still runs, so the capture does too.
    EXPECT_EQ(panelsShown(), 0);
    EXPECT_TRUE(manager().isCapturing);
    ASSERT_EQ(sim().capture().grabs.size(), 1u);
    const auto& grab = sim().capture().grabs.front();
    EXPECT_EQ(grab.quartzRect, Rect(40, 100, 60, 200));
    EXPECT_EQ(grab.listOption, platform::WindowListOption::onScreenBelowWindow);
    EXPECT_EQ(grab.windowNumber, manager().panels.front()->window()->windowNumber());
    EXPECT_EQ(grab.imageOption, platform::WindowImageOption::bestResolution);
    // No dim in the picture: the desktop shows in its own colour (at 2x).
    ASSERT_TRUE(grab.image);
    EXPECT_EQ(grab.image->scale, 2);
    const auto desktop = sim::Compositor(sim()).desktopColor;
    const auto p = grab.image->at({60, 250});
    EXPECT_EQ(p.red, int(desktop.red * 255 + 0.5));
    EXPECT_EQ(p.blue, int(desktop.blue * 255 + 0.5));
    EXPECT_EQ(calls->count, 0);

    run();
    EXPECT_FALSE(manager().isCapturing);
    EXPECT_EQ(calls->count, 1);
    ASSERT_TRUE(calls->last);
    EXPECT_EQ(calls->last->text, "");  // the recognition failed
    EXPECT_EQ(calls->last->quartzRect, Rect(40, 100, 60, 200));
    EXPECT_EQ(calls->last->endPoint, (Point{40, 300}));
    // The arrow and the editor are back.
    EXPECT_EQ(sim().capture().cursor, Cursor::arrow);
    EXPECT_TRUE(sim().capture().cursorStack.empty());
    EXPECT_EQ(sim().frontmostPid, editor->pid);
}

TEST_F(AreaCaptureManagerTest, APictureTakenWhileThePanelsAreUpHasTheDimInIt) {
    manager().startInteractive(recorder());
    sim().dispatch().advance(0.2);
    const Rect area(300, 300, 100, 100);
    auto& capture = sim().capture();
    capture.windowListImage(area, platform::WindowListOption::onScreenOnly, 0, 0);
    // Below the first panel, nothing of the capture shows.
    capture.windowListImage(area, platform::WindowListOption::onScreenBelowWindow,
                            manager().panels.front()->window()->windowNumber(), 0);
    ASSERT_EQ(capture.grabs.size(), 2u);
    EXPECT_NEAR(capture.grabs[0].image->at({350, 350}).red, int(255 * 0.76 + 0.5), 2);
    EXPECT_EQ(capture.grabs[1].image->at({350, 350}).red, 255);
    manager().cancel();
}

TEST_F(AreaCaptureManagerTest, RectanglesUnderEightPointsGiveNoResultAndNoGrab) {
    const struct {
        Point to;
        bool captured;
    } cases[] = {{{207.9, 300}, false}, {{300, 207.9}, false}, {{208, 208}, true}};
    for (const auto& c : cases) {
        *calls = {};
        const auto grabsBefore = sim().capture().grabs.size();
        drag({200, 200}, c.to);
        run();
        EXPECT_EQ(calls->count, 1) << c.to.x << "," << c.to.y;
        EXPECT_EQ(calls->last.has_value(), c.captured) << c.to.x << "," << c.to.y;
        EXPECT_EQ(sim().capture().grabs.size() - grabsBefore, c.captured ? 1u : 0u);
        EXPECT_FALSE(manager().isCapturing);
        EXPECT_EQ(panelsShown(), 0);
    }
}

TEST_F(AreaCaptureManagerTest, ACancelWinsOverARecognitionStillRunning) {
    drag({100, 100}, {400, 300});
    ASSERT_TRUE(manager().isCapturing);
    manager().cancel();
    EXPECT_EQ(calls->count, 1);
    EXPECT_FALSE(calls->last);
    run();  // the recognition comes back and is dropped
    EXPECT_EQ(calls->count, 1);

    // A capture started before a cancelled recognition returns does not get its text either.
    drag({100, 100}, {400, 300});
    manager().cancel();
    auto second = std::make_shared<Calls>();
    std::swap(calls, second);
    manager().startInteractive(recorder());
    run();
    EXPECT_EQ(calls->count, 0);
    EXPECT_TRUE(manager().isCapturing);
    manager().cancel();
    EXPECT_EQ(calls->count, 1);
}

TEST_F(AreaCaptureManagerTest, StartsWhileCapturingKeepTheFirstCompletion) {
    manager().startInteractive(recorder());
    auto other = std::make_shared<Calls>();
    const auto otherCompletion = [other](std::optional<AreaCaptureResult>) { ++other->count; };
    manager().startInteractive(otherCompletion);     // ignored
    manager().startDrag({10, 10}, otherCompletion);  // a completion is stored already
    manager().cancel();
    EXPECT_EQ(calls->count, 1);
    EXPECT_EQ(other->count, 0);

    // A press with no capture running starts one with the press's completion.
    manager().startDrag({10, 10}, otherCompletion);
    EXPECT_TRUE(manager().isCapturing);
    EXPECT_EQ(panelsShown(), 2);
    manager().cancel();
    EXPECT_EQ(other->count, 1);
}

TEST_F(AreaCaptureManagerTest, AFailedGrabIsTriedOnceMoreOnScreenOnlyThenGivesNoResult) {
    bool processing = false;
    manager().onProcessing = [&](Rect, Point) { processing = true; };
    sim().capture().failingGrabs = 1;
    drag({100, 100}, {400, 300});
    ASSERT_EQ(sim().capture().grabs.size(), 2u);
    EXPECT_EQ(sim().capture().grabs[1].listOption, platform::WindowListOption::onScreenOnly);
    EXPECT_EQ(sim().capture().grabs[1].windowNumber, 0);
    EXPECT_TRUE(processing);
    run();
    EXPECT_TRUE(calls->last);

    processing = false;
    sim().capture().failingGrabs = 2;
    drag({100, 100}, {400, 300});
    EXPECT_FALSE(processing);
    EXPECT_EQ(calls->count, 2);
    EXPECT_FALSE(calls->last);
    EXPECT_FALSE(manager().isCapturing);
}

TEST_F(AreaCaptureManagerTest, WithoutScreenRecordingTheGrabShowsNoOtherApplication) {
    sim().capture().screenRecordingGranted = false;
    drag({100, 100}, {400, 300});
    ASSERT_EQ(sim().capture().grabs.size(), 1u);
    const auto& image = *sim().capture().grabs.front().image;
    const auto desktop = sim::Compositor(sim()).desktopColor;
    const auto p = image.at({200, 200});
    EXPECT_NEAR(p.red, desktop.red * 255, 1);
    EXPECT_NEAR(p.blue, desktop.blue * 255, 1);
}

TEST_F(AreaCaptureManagerTest, GlobalPointsMeetEachScreensViewWithThePrimaryHeight) {
    const auto screens = sim().services().screens->screens();
    const struct {
        Point quartz;
        std::size_t screen;
        Point view;
    } cases[] = {
        {{100, 100}, 0, {100, 800}},
        {{0, 900}, 0, {0, 0}},
        {{1500, 50}, 1, {60, 850 + 180}},
        {{1440, 1080 - 180}, 1, {0, 180}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaCaptureManager::quartzToScreenViewPoint(c.quartz, screens[c.screen]), c.view)
            << c.quartz.x << "," << c.quartz.y;
}

TEST_F(AreaCaptureManagerTest, TheHoleAndItsHighlightShowOnlyOnTheScreenTheDragCrosses) {
    manager().startDrag({300, 200}, recorder());
    manager().updateDrag({500, 400});
    sim().dispatch().advance(0.2);  // the layout pass and any fade are over
    sim::Compositor compositor(sim());
    const auto image = compositor.drawAllScreens(1);
    const auto dimmed = [](int value) { return int(value * 0.76 + 0.5); };

    // Inside the hole the editor's white shows through (the glass fill tints it only faintly).
    const auto inside = image.at({400, 300});
    EXPECT_GE(inside.red, 240);
    EXPECT_GE(inside.green, 240);
    // Far from it the editor is dimmed by a quarter.
    const auto outside = image.at({850, 550});
    EXPECT_NEAR(outside.red, dimmed(255), 2);
    EXPECT_NEAR(outside.blue, dimmed(255), 2);
    // Just outside the hole's edge the blue glow shines over the dim.
    const auto glow = image.at({400, 196});
    EXPECT_GT(glow.blue - glow.red, 20);
    // The second screen is dimmed all over, with no hole and no highlight.
    const auto desktop = compositor.desktopColor;
    const auto other = image.at({2000, 300});
    EXPECT_NEAR(other.red, dimmed(int(desktop.red * 255 + 0.5)), 2);
    EXPECT_NEAR(other.blue, dimmed(int(desktop.blue * 255 + 0.5)), 2);
    EXPECT_TRUE(manager().panels[1]->captureView->highlightView->isHidden());
    EXPECT_FALSE(manager().panels[0]->captureView->highlightView->isHidden());

    // A drag across both screens opens the hole on each.
    manager().updateDrag({1600, 400});
    EXPECT_FALSE(manager().panels[1]->captureView->highlightView->isHidden());
    manager().cancel();
}

TEST_F(AreaCaptureManagerTest, PanelsAreReusedUntilTheScreensChange) {
    manager().startInteractive(recorder());
    const auto first = manager().panels;
    manager().cancel();
    manager().startInteractive(recorder());
    EXPECT_EQ(manager().panels, first);
    manager().cancel();

    sim().setScreenFrame(1, Rect(1440, 0, 1920, 1080));
    run();
    manager().startInteractive(recorder());
    ASSERT_EQ(manager().panels.size(), 2u);
    EXPECT_NE(manager().panels[0], first[0]);
    EXPECT_EQ(manager().panels[1]->window()->frame(), Rect(1440, 0, 1920, 1080));
    EXPECT_EQ(panelsShown(), 2);
    EXPECT_FALSE(first[0]->window()->isVisible());
    manager().cancel();
}

TEST_F(AreaCaptureManagerTest, ThePointerMovesTheKeyPanelAndClosingLeavesThisProgramInFront) {
    manager().startInteractive(recorder());
    manager().updateScreenFocus({1600, 300});
    EXPECT_TRUE(manager().panels[1]->window()->isKeyWindow());
    EXPECT_FALSE(manager().panels[0]->window()->isKeyWindow());
    manager().cancel();
    run();
    EXPECT_EQ(sim().frontmostPid, editor->pid);

    // When this program was in front already, closing activates nobody else.
    sim().activate(sim().ownPid);
    run();
    manager().startInteractive(recorder());
    manager().cancel();
    run();
    EXPECT_EQ(sim().frontmostPid, sim().ownPid);
}

RecognizedTextObservation line(double centreY, double left, std::string text) {
    return RecognizedTextObservation{Rect(left, centreY - 0.05, 0.2, 0.1), {std::move(text)}};
}

TEST(AreaCaptureReadingOrder, HigherRowsFirstAndARowLeftToRight) {
    const struct {
        std::vector<RecognizedTextObservation> lines;
        std::string text;
    } cases[] = {
        {{line(0.50, 0.6, "right"), line(0.51, 0.1, "left")}, "left\nright"},
        {{line(0.50, 0.1, "lower"), line(0.55, 0.6, "upper")}, "upper\nlower"},
        {{line(0.50, 0.3, "first"), line(0.50, 0.3, "second")}, "first\nsecond"},
        {{line(0.8, 0.1, "top"), RecognizedTextObservation{Rect(0, 0.4, 1, 0.1), {}},
          line(0.2, 0.1, "bottom")},
         "top\nbottom"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaCaptureManager::joinedText(c.lines), c.text);
}

TEST(AreaCaptureReadingOrder, BoxesThatChainWithinTheToleranceReadAlikeInEveryInputOrder) {
    // Each neighbour lies within the tolerance of the next, A and C do not: a pairwise rule
    // makes a cycle of them. Rows form from the highest box down.
    std::vector<RecognizedTextObservation> boxes{line(0.500, 0.10, "A"), line(0.515, 0.50, "B"),
                                                 line(0.530, 0.90, "C")};
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
        return a.topCandidates < b.topCandidates;
    });
    do {
        std::string order;
        for (const auto& b : boxes)
            order += b.topCandidates.front();
        EXPECT_EQ(AreaCaptureManager::joinedText(boxes), "B\nC\nA") << order;
    } while (std::next_permutation(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
        return a.topCandidates < b.topCandidates;
    }));
}

}  // namespace
}  // namespace lv::test
