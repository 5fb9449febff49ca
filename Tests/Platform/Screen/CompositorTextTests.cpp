#include <gtest/gtest.h>

#include "Platform/Sim/Screen/Compositor.hpp"
#include "Support/WebPageTest.hpp"

// The applications' windows show their text where their accessibility answers put it.

namespace lv {
namespace {

using platform::AXTextMarkerRange;
using platform::AXValue;
using Pixel = sim::ScreenImage::Pixel;

bool isInk(Pixel p) {
    return p.red + p.green + p.blue < 3 * 160;
}

// Dark pixels of an image inside a rectangle (top-left global points), sampled at every pixel.
int inkIn(const sim::ScreenImage& image, Rect r, double scale) {
    int ink = 0;
    for (double y = r.minY() + 0.5 / scale; y < r.maxY(); y += 1 / scale)
        for (double x = r.minX() + 0.5 / scale; x < r.maxX(); x += 1 / scale)
            if (isInk(image.at({x, y}))) ++ink;
    return ink;
}

class CompositorTextTest : public test::WebPageTest {
protected:
    sim::Compositor compositor{sim()};
};

TEST_F(CompositorTextTest, APagesTextIsDrawnInsideItsRunsAndNowhereElse) {
    fixture("chrome.html");
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const auto image = compositor.drawScreen(0, scale);
        for (std::u16string_view text : {u"I like dogs. Cats are cute too. I have three cats.",
                                         u"bold text", u"link inside it"}) {
            const Rect box = run(text)->frame;
            EXPECT_GT(inkIn(image, box, scale), int(box.width() * scale)) << toUtf8(text);
        }
        // Right of the short paragraph, on its own line, the window stays white.
        const Rect shortLine = run(u"I like dogs. Cats are cute too. I have three cats.")->frame;
        EXPECT_EQ(inkIn(image, Rect(shortLine.maxX() + 4, shortLine.minY(), 300, 16), scale), 0);
    }
}

// A browser's default page follows the system's appearance: dark ground, light text, its
// selection's highlight and a table's border for a dark ground. A page that names its own colours
// stays as it is, and so does a window that keeps its own look.
TEST_F(CompositorTextTest, PagesFollowTheSystemsAppearanceUnlessTheyOrTheirWindowSayOtherwise) {
    const char* plain = "<p>Plain words here.</p>";
    struct Case {
        const char* what;
        bool systemDark;
        std::optional<bool> windowDark;
        std::string html;
        bool dark;
    };
    const Case cases[] = {
        {"light system", false, std::nullopt, plain, false},
        {"dark system", true, std::nullopt, plain, true},
        {"dark system, window kept light", true, false, plain, false},
        {"light system, window kept dark", false, true, plain, true},
        {"a style's colour", true, std::nullopt, "<p style='color: #333'>Plain words here.</p>",
         false},
        {"a style's background", true, std::nullopt,
         "<div style='background:white'><p>Plain words here.</p></div>", false},
        {"a style sheet", true, std::nullopt,
         "<head><style>p { margin: 0 }\nbody{background-color:#fff}</style></head>" +
             std::string(plain),
         false},
        {"a style sheet without colours", true, std::nullopt,
         "<head><style>p { margin: 0; font-weight: bold }</style></head>" + std::string(plain),
         true},
        {"a body's bgcolor", true, std::nullopt,
         "<body bgcolor='#ffffff'>" + std::string(plain) + "</body>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chrome.element->children.clear();
        sim().windows().setDarkAppearance(c.systemDark);
        page(c.html + "<table border='3'><tr><td>Cell</td></tr></table>", Rect(100, 100, 400, 200));
        web->window()->darkAppearance = c.windowDark;
        // "Plain words" selected: the blank inside it lit, the blank after it not.
        const auto text = run(u"Plain words here.");
        ASSERT_TRUE(web->setAttribute("AXSelectedTextMarkerRange",
                                      AXValue(web->markerRange(*text, Range{0, 11}))));
        const auto image = compositor.drawArea(Rect(100, 100, 400, 200), 2);
        const Pixel ground = image.at({490, 290});
        EXPECT_EQ(ground.red, c.dark ? 30 : 255);
        const Rect selected = text->charBox(5), unselected = text->charBox(11);
        EXPECT_EQ(image.at({selected.midX(), selected.midY()}).red, c.dark ? 64 : 179);
        EXPECT_EQ(image.at({unselected.midX(), unselected.midY()}).red, c.dark ? 30 : 255);
        // The table's outset border: its lit top and its shaded bottom.
        const Rect table = web->findByRole("AXTable").at(0)->frame;
        EXPECT_EQ(image.at({table.midX(), table.minY() + 1.5}).red, c.dark ? 140 : 191);
        EXPECT_EQ(image.at({table.midX(), table.maxY() - 1.5}).red, c.dark ? 89 : 128);
        // The text's ink stands out from the ground: light on dark, dark on light.
        const Rect box = run(u"Plain words here.")->frame;
        int lightest = 0, darkest = 255;
        for (double y = box.minY(); y < box.maxY(); y += 0.5)
            for (double x = box.minX(); x < box.maxX(); x += 0.5) {
                lightest = std::max(lightest, int(image.at({x, y}).red));
                darkest = std::min(darkest, int(image.at({x, y}).red));
            }
        if (c.dark) {
            EXPECT_GT(lightest, 200);
            EXPECT_GE(darkest, 30);
        } else {
            EXPECT_LT(darkest, 40);
        }
    }
}

// A page's selection is lit where the page answers it: its own, over blocks, or the focused
// field's inside the field's box; a caret, or no selection, lights nothing.
TEST_F(CompositorTextTest, APagesSelectionIsLitWhereThePageAnswersIt) {
    enum class Selection { none, page, fieldRange, fieldCaret };
    struct Case {
        const char* what;
        Selection selection;
        // The blanks after "First", "words" (the first block's), "Second", "Typed" and "words"
        // (the field's): lit or not.
        std::vector<bool> lit;
    };
    const Case cases[] = {
        {"nothing selected", Selection::none, {false, false, false, false, false}},
        {"the page's selection over two blocks",
         Selection::page,
         {false, true, false, false, false}},
        {"the focused field's selection",
         Selection::fieldRange,
         {false, false, false, true, false}},
        {"the focused field's caret", Selection::fieldCaret, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chrome.element->children.clear();
        page(
            "<p>First words here.</p><p>Second block of words.</p>"
            "<input id='f' value='Typed words here'>",
            Rect(100, 100, 500, 250));
        const auto first = run(u"First words here."), second = run(u"Second block of words.");
        const auto typed = run(u"Typed words here");
        if (c.selection != Selection::none) {
            // From "words" to the end of "Second", over the line between the blocks; a field
            // focused afterwards holds the selection of its own.
            const AXTextMarkerRange range{web->marker(*first, 6), web->marker(*second, 6)};
            ASSERT_TRUE(web->setAttribute("AXSelectedTextMarkerRange", AXValue(range)));
        }
        if (c.selection == Selection::fieldRange || c.selection == Selection::fieldCaret) {
            const auto field = web->findById("f");
            field->selectedRange =
                c.selection == Selection::fieldRange ? Range{0, 11} : Range{4, 0};
            web->focus(field);
        }
        const auto image = compositor.drawArea(Rect(100, 100, 500, 250), 2);
        const std::pair<std::shared_ptr<sim::SimStaticText>, std::int64_t> blanks[] = {
            {first, 5}, {first, 11}, {second, 6}, {typed, 5}, {typed, 11}};
        for (std::size_t i = 0; i < std::size(blanks); ++i) {
            const Rect blank = blanks[i].first->charBox(blanks[i].second);
            EXPECT_EQ(image.at({blank.midX(), blank.midY()}).red, c.lit[i] ? 179 : 255)
                << toUtf8(blanks[i].first->text()) << " @" << blanks[i].second;
        }
    }
}

// A text view follows the appearance too, its window's own when it keeps one: its ground, its
// text and its selection's highlight (the system's light blue, or the dark appearance's).
TEST_F(CompositorTextTest, TextViewsDrawTheirGroundTextAndSelectionInTheirAppearance) {
    struct Case {
        bool systemDark;
        std::optional<bool> windowDark;
        int ground, selection;  // red channel
    };
    const Case cases[] = {
        {false, std::nullopt, 255, 179},
        {true, std::nullopt, 30, 64},
        {true, false, 255, 179},
        {false, true, 30, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.systemDark ? "dark" : "light") + " system, window " +
                     (c.windowDark ? (*c.windowDark ? "dark" : "light") : "as the system"));
        chrome.element->children.clear();
        sim().windows().setDarkAppearance(c.systemDark);
        auto window = chrome.addWindow("Notes", Rect(100, 100, 500, 200));
        window->darkAppearance = c.windowDark;
        // The selection covers the blanks between the words only: no ink in its middle.
        auto area = window->add(std::make_shared<sim::SimTextElement>(
            "AXTextArea", Rect(120, 130, 400, 100), u"Words          words."));
        area->selectedRange = Range{6, 8};
        const auto image = compositor.drawArea(Rect(100, 100, 500, 200), 2);
        EXPECT_EQ(image.at({580, 280}).red, c.ground);
        const Rect selected = area->layout().boundsOf(Range{6, 8});
        EXPECT_EQ(image.at({120 + selected.midX(), 130 + selected.midY()}).red, c.selection);
        // The text's ink against its ground.
        const Rect word = area->layout().boundsOf(Range{0, 5});
        int lightest = 0, darkest = 255;
        for (double y = 130 + word.minY(); y < 130 + word.maxY(); y += 0.5)
            for (double x = 120 + word.minX(); x < 120 + word.maxX(); x += 0.5) {
                lightest = std::max(lightest, int(image.at({x, y}).red));
                darkest = std::min(darkest, int(image.at({x, y}).red));
            }
        EXPECT_TRUE(c.ground == 30 ? lightest > 200 : darkest < 40) << lightest << " " << darkest;
    }
}

TEST_F(CompositorTextTest, NativeFieldsDrawTheirValueAndSecureFieldsNothing) {
    auto window = chrome.addWindow("Form", Rect(100, 100, 500, 200));
    auto field = window->add(
        std::make_shared<sim::SimTextElement>("AXTextField", Rect(120, 130, 300, 24), u"Hello"));
    auto secret = window->add(
        std::make_shared<sim::SimTextElement>("AXTextField", Rect(120, 200, 300, 24), u"Hello"));
    secret->secure = true;
    const auto image = compositor.drawScreen(0, 1);
    EXPECT_GT(inkIn(image, field->frame, 1), 20);
    EXPECT_EQ(inkIn(image, secret->frame, 1), 0);
    // Text outside its window's frame is clipped away.
    auto overflowing = window->add(std::make_shared<sim::SimTextElement>(
        "AXTextField", Rect(520, 260, 300, 24), u"WWWWWWWWWWWWWWWW"));
    const auto clipped = compositor.drawScreen(0, 1);
    EXPECT_GT(inkIn(clipped, Rect(520, 260, 80, 24), 1), 0);
    for (double x = 601; x < 800; x += 3)
        EXPECT_EQ(clipped.at({x, 270}), image.at({x, 270})) << x;
}

// A field of one line lays a long value out on one line and shows only what fits in its frame:
// its beginning, or while focused the part that ends at its caret; where accessibility puts each
// character is where it is drawn, so the characters scrolled out lie outside the frame.
TEST_F(CompositorTextTest, ASingleLineFieldShowsOneLineInsideItsFrameScrolledToItsCaret) {
    auto window = chrome.addWindow("Form", Rect(100, 100, 500, 200));
    const std::u16string value =
        u"A long value that goes on well past the field's right edge. It ends here.";
    auto field = window->add(
        std::make_shared<sim::SimTextElement>("AXTextField", Rect(120, 130, 200, 24), value));
    auto bounds = [&](Range r) {
        return field->parameterized("AXBoundsForRange", platform::AXValue(r))->asRect().value();
    };
    const std::int64_t n = std::int64_t(value.size());
    ASSERT_EQ(field->layout().lines().size(), 1u);
    EXPECT_LT(bounds(Range{0, n}).height(), 24);
    const auto image = compositor.drawScreen(0, 1);
    EXPECT_GT(inkIn(image, field->frame, 1), 100);
    EXPECT_EQ(inkIn(image, Rect(120, 154, 420, 60), 1), 0);  // nothing under the field
    EXPECT_EQ(inkIn(image, Rect(321, 130, 200, 24), 1), 0);  // nor right of it
    EXPECT_GT(bounds(Range{n - 5, 5}).minX(), field->frame.maxX());

    field->focused = true;
    field->selectedRange = Range{n, 0};
    const Rect end = bounds(Range{n - 5, 5});
    EXPECT_LE(end.maxX(), field->frame.maxX());
    EXPECT_GT(end.minX(), field->frame.minX());
    EXPECT_LT(bounds(Range{0, 1}).maxX(), field->frame.minX());
    EXPECT_GT(inkIn(compositor.drawScreen(0, 1), end, 1), 10);
    // A click at the end's middle puts the caret there: the hit follows the scroll.
    const auto hit = field->parameterized("AXRangeForPosition",
                                          platform::AXValue(Point{end.midX(), end.midY()}));
    ASSERT_TRUE(hit);
    EXPECT_GE(hit->asRange()->location, n - 5);
}

// A right-to-left value starts at the field's right edge: a short one stands at the right, a
// long one shows its beginning there and runs out past the left edge.
TEST_F(CompositorTextTest, ARightToLeftFieldOfOneLineStartsAtItsRightEdge) {
    auto window = chrome.addWindow("Form", Rect(100, 100, 500, 200));
    auto shortField = window->add(std::make_shared<sim::SimTextElement>(
        "AXTextField", Rect(120, 130, 300, 24), u"שלום עולם."));
    const std::u16string longValue = u"זה המשפט הראשון. זה המשפט השני. וזה המשפט השלישי והארוך.";
    auto longField = window->add(
        std::make_shared<sim::SimTextElement>("AXTextField", Rect(120, 200, 150, 24), longValue));
    auto bounds = [](sim::SimTextElement& field, Range r) {
        return field.parameterized("AXBoundsForRange", platform::AXValue(r))->asRect().value();
    };
    const Rect whole = bounds(*shortField, Range{0, 10});
    EXPECT_NEAR(whole.maxX(), shortField->frame.maxX(), 0.01);
    const auto image = compositor.drawScreen(0, 1);
    EXPECT_GT(inkIn(image, whole, 1), 20);
    EXPECT_EQ(inkIn(image, Rect(120, 130, whole.minX() - 121, 24), 1), 0);
    // The first word of the long value, at the right edge; the last one out of the frame.
    const Rect first = bounds(*longField, Range{0, 2});
    EXPECT_NEAR(first.maxX(), longField->frame.maxX(), 0.01);
    EXPECT_LT(bounds(*longField, Range{std::int64_t(longValue.size()) - 6, 6}).maxX(),
              longField->frame.minX());
    EXPECT_GT(inkIn(image, first, 1), 5);
}

}  // namespace
}  // namespace lv
