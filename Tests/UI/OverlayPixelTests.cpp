#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimLayers.hpp"
#include "Support/WebPageTest.hpp"
#include "UI/Overlay/Overlay.hpp"

// What a person sees of the overlay: pixels the compositor draws from the windows, views and
// layers the program built. Pictures for a person to look at go to the build folder.

namespace lv {
namespace {

using Pixel = sim::ScreenImage::Pixel;

std::filesystem::path pictureFolder() {
    auto folder = std::filesystem::path(LV_BUILD_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    return folder;
}

// Tolerance of a blended pixel against an expected colour: one step of 8-bit rounding twice.
void expectNear(Pixel actual, Pixel expected, int tolerance = 2) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
}

// The pixel under a point of a window image, in the window's own top-left points.
Pixel local(const sim::ScreenImage& image, Point p) {
    return image.at({image.area.minX() + p.x, image.area.minY() + p.y});
}

Pixel of(platform::Color c) {
    return {int(std::lround(c.red * 255)), int(std::lround(c.green * 255)),
            int(std::lround(c.blue * 255)), int(std::lround(c.alpha * 255))};
}

class OverlayPixelTest : public test::WebPageTest {
protected:
    // The drawn area around a top-left global rectangle, with room for the glow.
    sim::ScreenImage around(Rect r, double scale = 1) {
        return compositor.drawArea(r.insetBy(-40, -40), scale);
    }
    const std::vector<std::unique_ptr<BlueGlassHighlightView>>& pool() {
        return overlay.screenOverlays()[0]->controller->highlightPool();
    }

    Overlay overlay;
    sim::Compositor compositor{sim()};
    const Pixel desktop = of(compositor.desktopColor);
};

TEST_F(OverlayPixelTest, TheGlowShowsAroundTheBodyAndNeverInsideIt) {
    const Rect line(200, 300, 160, 16);  // over the desktop, no window beneath
    overlay.show({line}, "k", ActionMode::copy);
    const auto shown = around(line);
    // Far from the body nothing is drawn.
    expectNear(shown.at({line.minX() - 35, line.midY()}), desktop);
    // Just outside the body's edges the blue glow shows, above and below, left and right.
    for (Point p : {Point{line.midX(), line.minY() - 5}, Point{line.midX(), line.maxY() + 5},
                    Point{line.minX() - 7, line.midY()}, Point{line.maxX() + 7, line.midY()}}) {
        const Pixel px = shown.at(p);
        EXPECT_GT(px.blue - px.red, 40) << p.x << "," << p.y;
    }
    // Inside the body the pixels are those of the same highlight without its glow: only the
    // faint fill and the border tint the desktop there.
    pool()[0]->gradientGlowLayer()->setHidden(true);
    const auto bare = around(line);
    for (Point p : {Point{line.midX(), line.midY()}, Point{line.minX() + 2, line.midY()},
                    Point{line.maxX() - 2, line.midY() + 3}})
        EXPECT_EQ(shown.at(p), bare.at(p)) << p.x << "," << p.y;
    EXPECT_NE(shown.at({line.midX(), line.minY() - 5}), bare.at({line.midX(), line.minY() - 5}));
}

TEST_F(OverlayPixelTest, TheGlowFadesOutWellInsideItsMask) {
    const Rect line(200, 300, 160, 16);
    overlay.show({line}, "k", ActionMode::copy);
    const Rect body = line.insetBy(-4, -2);
    const auto shown = compositor.drawArea(body.insetBy(-70, -70), 1);
    // On every side: 12 pt beyond the body the blurred glow still tints the desktop, so the
    // mask does not cut it short; 40 pt beyond it, still inside the mask's 60 pt margin, the
    // glow has faded away and the desktop shows unchanged.
    for (const auto& side :
         {std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{1, 0}}) {
        const int dx = side.first, dy = side.second;
        const auto beyond = [&](double d) {
            return Point{dx < 0   ? body.minX() - d
                         : dx > 0 ? body.maxX() + d
                                  : body.midX(),
                         dy < 0   ? body.minY() - d
                         : dy > 0 ? body.maxY() + d
                                  : body.midY()};
        };
        SCOPED_TRACE(testing::Message() << dx << "," << dy);
        EXPECT_GE(shown.at(beyond(12)).blue - desktop.blue, 4);
        expectNear(shown.at(beyond(40)), desktop, 1);
    }
}

TEST_F(OverlayPixelTest, TheCompositorHonoursLayerOpacityDownTheTree) {
    // White squares on the overlay's own layer: one at opacity 0.5, one at 0.5 inside a parent
    // at 0.5.
    const auto& host = overlay.screenOverlays()[0]->containerView->layer();
    auto& windows = platform::windows();
    auto half = windows.makeLayer();
    half->setFrame(Rect(100, 500, 40, 40));  // bottom-left: top-left y 360
    half->setBackgroundColor(platform::Color::white());
    half->setOpacity(0.5);
    host->addSublayer(half);
    auto parent = windows.makeLayer();
    parent->setFrame(Rect(200, 500, 40, 40));
    parent->setOpacity(0.5);
    auto quarter = windows.makeLayer();
    quarter->setFrame(Rect(0, 0, 40, 40));
    quarter->setBackgroundColor(platform::Color::white());
    quarter->setOpacity(0.5);
    parent->addSublayer(quarter);
    host->addSublayer(parent);
    const auto image = compositor.drawArea(Rect(0, 300, 400, 200), 1);
    const auto mix = [&](double white) {
        return Pixel{int(std::lround(desktop.red + (255 - desktop.red) * white)),
                     int(std::lround(desktop.green + (255 - desktop.green) * white)),
                     int(std::lround(desktop.blue + (255 - desktop.blue) * white)), 255};
    };
    expectNear(image.at({120, 380}), mix(0.5));
    expectNear(image.at({220, 380}), mix(0.25));
    expectNear(image.at({320, 380}), desktop);
}

TEST_F(OverlayPixelTest, CopyIsBlueAndCutRedOrangeAtTheBodysBorder) {
    const Rect line(200, 300, 160, 16);
    struct Case {
        ActionMode mode;
        bool blue;
    };
    for (Case c : {Case{ActionMode::copy, true}, Case{ActionMode::cut, false}}) {
        overlay.show({line}, "k", c.mode);
        const auto image = around(line, 2);
        image.writePng(pictureFolder() / (c.blue ? "glow-copy.png" : "glow-cut.png"));
        // 3 pt outside the top and bottom edges of the (grown) body.
        for (Point p : {Point{line.midX(), line.minY() - 5}, Point{line.midX(), line.maxY() + 5}}) {
            const Pixel px = image.at(p);
            if (c.blue) {
                EXPECT_GT(px.blue, px.red + 40);
                EXPECT_GT(px.blue, px.green + 25);
            } else {
                EXPECT_GT(px.red, px.blue + 20);
                EXPECT_GT(px.red, px.green + 20);
            }
        }
    }
}

TEST_F(OverlayPixelTest, EveryGlowLivesInTheSharedLayerBelowAllBodies) {
    const std::vector<Rect> lines{Rect(200, 300, 300, 16), Rect(200, 318, 300, 16),
                                  Rect(200, 336, 120, 16)};
    overlay.show(lines, "k", ActionMode::copy);
    const auto& unit = *overlay.screenOverlays()[0];
    const auto host = unit.controller->glowContainerLayer();
    const auto sublayers = unit.containerView->layer()->sublayers();
    ASSERT_FALSE(sublayers.empty());
    EXPECT_EQ(sublayers.front(), host);
    EXPECT_EQ(host->zPosition(), -100);
    ASSERT_EQ(pool().size(), 3u);
    for (const auto& view : pool()) {
        EXPECT_EQ(view->gradientGlowLayer()->superlayer(), host.get());
        // The body's own layer holds the fill and the border only.
        const auto own = view->view()->layer()->sublayers();
        EXPECT_EQ(own.size(), 2u);
        EXPECT_EQ(view->gradientGlowLayer()->frame(), view->view()->frame());
    }
    EXPECT_EQ(host->sublayers().size(), 3u);
    // The middle line is surrounded by the glows of its neighbours; none of them is drawn over
    // its body: the bodies draw after every glow, so its fill and border sit on top.
    const auto image = around(lines[1]);
    const Point inside{lines[1].midX(), lines[1].midY()};
    for (const auto& view : pool())
        view->view()->setHidden(true);
    const auto glowsOnly = around(lines[1]);
    EXPECT_NE(image.at(inside), glowsOnly.at(inside));
}

TEST_F(OverlayPixelTest, ThePoolGrowsHidesAndIsTrimmedWithItsGlows) {
    auto& controller = *overlay.screenOverlays()[0]->controller;
    std::vector<Rect> three{Rect(10, 10, 100, 20), Rect(10, 40, 100, 20), Rect(10, 70, 100, 20)};
    controller.showHighlight(three, ActionMode::copy);
    ASSERT_EQ(controller.highlightPool().size(), 3u);
    const BlueGlassHighlightView* first = controller.highlightPool()[0].get();
    controller.showHighlight({Rect(10, 100, 50, 12)}, ActionMode::copy);
    EXPECT_EQ(controller.highlightPool()[0].get(), first);
    EXPECT_FALSE(controller.highlightPool()[0]->isHidden());
    EXPECT_TRUE(controller.highlightPool()[1]->isHidden());
    EXPECT_TRUE(controller.highlightPool()[2]->gradientGlowLayer()->isHidden());
    // A 12 pt line becomes a 16 pt view with radius 8.
    EXPECT_EQ(controller.highlightPool()[0]->view()->frame(), Rect(6, 98, 58, 16));
    EXPECT_EQ(controller.highlightPool()[0]->motionCornerRadius(), 8);
    controller.hideHighlight();
    EXPECT_EQ(controller.highlightPool().size(), 3u);

    std::vector<Rect> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.push_back(Rect(10, 10 + 22 * i, 100, 20));
    controller.showHighlight(thirty, ActionMode::copy);
    EXPECT_EQ(controller.highlightPool().size(), 30u);
    EXPECT_EQ(controller.highlightPool()[0].get(), first);
    controller.hideHighlight();
    EXPECT_EQ(controller.highlightPool().size(), 24u);
    EXPECT_EQ(controller.glowContainerLayer()->sublayers().size(), 24u);
    EXPECT_EQ(overlay.screenOverlays()[0]->containerView->subviews().size(), 24u);
}

TEST_F(OverlayPixelTest, PillBodyAndLabelColourPerStyle) {
    auto& feedback = overlay.feedbackController();
    struct Case {
        const char* text;
        PillStyle style;
        platform::Color accent;
        const char* file;
    };
    const Case cases[] = {
        {"Copied", PillStyle::standard, CopiedPillView::defaultAccentColor, "pill-copied.png"},
        {"Cut", PillStyle::cut, CopiedPillView::cutAccentColor, "pill-cut.png"},
        {"Pasted", PillStyle::paste, CopiedPillView::pasteAccentColor, "pill-pasted.png"},
        {"Cancelled", PillStyle::standard, CopiedPillView::cutAccentColor, "pill-cancelled.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        feedback.showPillAtScreen(Rect(500, 500, 100, 20), c.text, c.style, false);
        sim().dispatch().runUntilIdle();
        const auto& window = *feedback.pillWindow();
        const auto image = compositor.drawWindow(window, 2);
        image.writePng(pictureFolder() / c.file);
        const auto* pill = feedback.copiedPill();
        const double s = pill->scale();
        const Rect body =
            Rect(0, 0, window.frame().width(), window.frame().height()).insetBy(24 * s, 24 * s);
        // The body's left end, beside the text, is the opaque accent.
        const Pixel end = local(image, {body.minX() + 8 * s, body.midY()});
        expectNear(end, of(c.accent));
        EXPECT_EQ(end.alpha, 255);
        // The halo shows beyond the body, fainter.
        const Pixel halo = local(image, {body.midX(), body.minY() - 4});
        EXPECT_GT(halo.alpha, 20);
        EXPECT_LT(halo.alpha, 255);
        // The label is white: its brightest pixel within the text is white.
        int brightest = 0;
        for (double x = body.minX() + 10 * s; x < body.maxX() - 10 * s; x += 0.5)
            for (double y = body.minY() + 6 * s; y < body.maxY() - 6 * s; y += 0.5) {
                const Pixel p = local(image, {x, y});
                brightest = std::max(brightest, std::min({p.red, p.green, p.blue}));
            }
        EXPECT_GT(brightest, 240);
    }
}

TEST_F(OverlayPixelTest, ThePillsLabelIsCentredOnItsBody) {
    auto& feedback = overlay.feedbackController();
    for (const char* text : {"Copied", "Already Copied", "Ausgeschnitten"}) {
        SCOPED_TRACE(text);
        feedback.showPillAtScreen(Rect(500, 500, 100, 20), text, PillStyle::standard, false);
        sim().dispatch().runUntilIdle();
        const auto& window = *feedback.pillWindow();
        const auto image = compositor.drawWindow(window, 2);
        const double s = feedback.copiedPill()->scale();
        const Rect body =
            Rect(0, 0, window.frame().width(), window.frame().height()).insetBy(24 * s, 24 * s);
        // The white of the letters, over the opaque body: its extent across and down.
        Rect ink = Rect::null();
        for (double x = body.minX(); x < body.maxX(); x += 0.5)
            for (double y = body.minY(); y < body.maxY(); y += 0.5) {
                const Pixel p = local(image, {x, y});
                if (std::min({p.red, p.green, p.blue}) > 200)
                    ink = ink.unionWith(Rect(x, y, 0.5, 0.5));
            }
        ASSERT_FALSE(ink.isNull());
        EXPECT_NEAR(ink.midX(), body.midX(), 1.0);
        // Down, the letters sit on the baseline of a centred line: within 2 pt of the middle.
        EXPECT_NEAR(ink.midY(), body.midY(), 2.0);
    }
}

TEST_F(OverlayPixelTest, ALoadingPillShowsATurningSpinnerAndNoText) {
    auto& feedback = overlay.feedbackController();
    feedback.showPillAtScreen(Rect(500, 500, 100, 20), "", PillStyle::standard, true);
    sim().dispatch().runUntilIdle();
    const auto& window = *feedback.pillWindow();
    const double s = feedback.copiedPill()->scale();
    EXPECT_EQ(window.frame().size, (Size{76 * s, 76 * s}));
    EXPECT_TRUE(feedback.copiedPill()->textLabel()->isHidden());
    auto image = compositor.drawWindow(window, 2);
    image.writePng(pictureFolder() / "pill-loading.png");
    const Point centre{38 * s, 38 * s};
    const double ring = (14 * s - 2.2 * s) / 2;
    // Window coordinates are top-left here; angles are measured with y up.
    const auto onRing = [&](const sim::ScreenImage& img, double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return local(img, {centre.x + ring * std::cos(a), centre.y - ring * std::sin(a)});
    };
    const auto isWhite = [](Pixel p) { return p.red > 200 && p.green > 200; };
    // At first the ring runs anticlockwise from 0° to 259°; its gap lies between 259° and 360°.
    EXPECT_TRUE(isWhite(onRing(image, 90)));
    EXPECT_FALSE(isWhite(onRing(image, 300)));
    // No text: nothing white inside the ring or beside it.
    for (double dx : {-12.0, -10.0, -2.5, 0.0, 2.5, 10.0, 12.0})
        EXPECT_FALSE(isWhite(local(image, {centre.x + dx * s, centre.y}))) << dx;
    // Half a turn later (clockwise) the gap has moved to 79°…180°.
    sim().dispatch().advance(0.375);
    image = compositor.drawWindow(window, 2);
    EXPECT_FALSE(isWhite(onRing(image, 120)));
    EXPECT_TRUE(isWhite(onRing(image, 300)));
    // The next text pill stops the spinner.
    feedback.showPillAtScreen(Rect(500, 500, 100, 20), "Copied", PillStyle::standard, false);
    EXPECT_FALSE(feedback.copiedPill()->spinnerLayer()->animation("spinnerRotation"));
    EXPECT_TRUE(feedback.copiedPill()->spinnerLayer()->isHidden());
}

TEST_F(OverlayPixelTest, ThePastePreviewShowsItsText) {
    auto& feedback = overlay.feedbackController();
    feedback.showPastePreview("hello world", Point{700, 300}, std::nullopt);
    sim().dispatch().runUntilIdle();
    EXPECT_EQ(feedback.pastePreviewPill()->textLabel()->stringValue(), "Paste: hello world");
    const auto image = compositor.drawWindow(*feedback.pastePreviewWindow(), 2);
    image.writePng(pictureFolder() / "paste-preview.png");
    const double s = feedback.pastePreviewPill()->scale();
    const Rect body =
        Rect(0, 0, feedback.pastePreviewWindow()->frame().width(), 76 * s).insetBy(24 * s, 24 * s);
    expectNear(local(image, {body.minX() + 12 * s, body.midY()}),
               of(CopiedPillView::pasteAccentColor));
}

TEST_F(OverlayPixelTest, TheSelfCheckPagesWrappedSentenceInBothModes) {
    fixture("chrome.html");
    sim().activate(chrome.pid);
    const auto point = web->centerOfText(u"longer");
    ASSERT_TRUE(point);
    const auto target = reader.target(*point, SelectionUnit::sentence(), chrome.pid);
    ASSERT_TRUE(target);
    ASSERT_GE(target->rects.size(), 2u);
    Rect all = Rect::null();
    for (const Rect& r : target->rects)
        all = all.unionWith(r);
    for (ActionMode mode : {ActionMode::copy, ActionMode::cut}) {
        overlay.show(target->rects, "sentence", mode);
        const auto image = compositor.drawArea(all.insetBy(-48, -32), 2);
        image.writePng(pictureFolder() / (mode == ActionMode::copy ? "chrome-sentence-copy.png"
                                                                   : "chrome-sentence-cut.png"));
        // Every line has its body and its glow just above it.
        for (const Rect& r : target->rects) {
            const Pixel above = image.at({r.minX() + 6, r.minY() - 4});
            if (mode == ActionMode::copy)
                EXPECT_GT(above.blue, above.red + 20);
            else
                EXPECT_GT(above.red, above.blue + 20);
        }
    }
}

}  // namespace
}  // namespace lv
