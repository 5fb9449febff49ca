#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/LogCapture.hpp"
#include "Support/SimTest.hpp"
#include "Support/WebPageTest.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using platform::AXElement;
using platform::AXTextMarker;
using sim::SimElement;
using sim::SimStaticText;
using sim::SimWebArea;

class WebBlocksTest : public WebPageTest {
protected:
    // The role, DOM id, frame and first text run of an element, or "none": enough to tell the
    // elements of a test page apart when a comparison fails.
    static std::string name(const std::shared_ptr<SimElement>& element) {
        if (!element) return "none";
        std::string d = element->describe();
        const Rect f = element->frame;
        d += " (" + std::to_string(int(f.origin.x)) + ", " + std::to_string(int(f.origin.y)) +
             ", " + std::to_string(int(f.size.width)) + ", " + std::to_string(int(f.size.height)) +
             ")";
        for (auto e = element; e;) {
            if (auto run = std::dynamic_pointer_cast<SimStaticText>(e))
                return d + " \"" + toUtf8(run->text()) + "\"";
            e = e->children.empty() ? nullptr : e->children.front();
        }
        return d;
    }
    static std::string name(const std::optional<AXElement>& element) {
        if (!element) return "none";
        auto e = sim::simElement(*element);
        return e ? name(e) : "<foreign>";
    }
    std::vector<std::string> texts(const std::vector<StaticTextSegment>& segments) {
        std::vector<std::string> out;
        for (const auto& s : segments)
            out.push_back(toUtf8(s.text));
        return out;
    }
    // "run text@offset" for a marker, so that failures read as positions in the page.
    std::string at(const std::shared_ptr<SimWebArea>& web, const std::optional<AXTextMarker>& m) {
        if (!m) return "none";
        auto pos = web->position(*m);
        if (!pos || !pos->text) return "<undecodable>";
        return toUtf8(pos->text->text()) + "@" + std::to_string(pos->offset);
    }
};

// --- Block classification ---------------------------------------------------------------------

TEST_F(WebBlocksTest, BlockSearchClimbsFromTheHoveredRunToItsBlock) {
    auto web = fixture("web-basic.html");
    const auto paragraphs = web->findByRole("AXParagraph");
    const auto items = web->findByRole("AXListItem");
    const auto card = web->findByRole("AXGroup").at(0);
    ASSERT_EQ(paragraphs.size(), 3u);
    ASSERT_EQ(items.size(), 3u);
    struct Case {
        std::u16string hovered;
        std::shared_ptr<SimElement> block;
    };
    const Case cases[] = {
        {u"bold words", paragraphs[0]},
        {u"link", paragraphs[0]},  // through the link, which is no container
        {u"Apples", items[0]},
        {u"Pears", items[1]},
        {u"Nested pear", items[2]},
        // A wrapper with one block below it and some text of its own is taken as the block.
        {u"Loose text after it.", card},
        {u"Quoted line two.", web->findByRole("AXBlockquote").at(0)},
        {u"wraps its link over lines", paragraphs[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.hovered));
        auto found = reader.blockElement(web->handle(), runIn(web, c.hovered)->handle(),
                                         web->centerOfText(c.hovered));
        EXPECT_EQ(name(found), name(c.block));
    }
}

TEST_F(WebBlocksTest, BlockSearchTakesBlocksAndFieldsThemselvesAndRefusesThePage) {
    auto basic = fixture("web-basic.html");
    auto paragraph = basic->findByRole("AXParagraph").at(0);
    EXPECT_EQ(name(reader.blockElement(basic->handle(), paragraph->handle(), std::nullopt)),
              name(paragraph));
    EXPECT_EQ(name(reader.blockElement(basic->handle(), basic->handle(), Point{20, 140})), "none");
    EXPECT_EQ(
        name(reader.blockElement(basic->handle(), basic->scrollArea()->handle(), Point{20, 140})),
        "none");

    auto editable = fixture("web-editable.html");
    auto notes = editable->findById("notes");
    auto editor = editable->findById("editor");
    auto secret = editable->findById("secret");
    EXPECT_EQ(name(reader.blockElement(
                  editable->handle(),
                  runIn(editable, u"First line of notes. Second sentence here.")->handle(),
                  std::nullopt)),
              name(notes));
    EXPECT_EQ(name(reader.blockElement(editable->handle(), runIn(editable, u"bold")->handle(),
                                       std::nullopt)),
              name(editor));
    // A password field is a block of its own, but it never gives up a text run.
    EXPECT_EQ(name(reader.blockElement(editable->handle(), secret->handle(), std::nullopt)),
              name(secret));
    EXPECT_TRUE(reader.collectStaticTextSegments(secret->handle(), editable->handle()).empty());
}

TEST_F(WebBlocksTest, HoveredContainerChoosesTheBlockChildUnderOrNearestThePoint) {
    // Three paragraphs 10 pt apart; their texts "One." (8,103,32,20), "Two." (8,133,32,20) and
    // "Three." (8,163,48,20).
    auto web = page("<div id=list><p>One.</p><p>Two.</p><p>Three.</p></div>");
    auto list = web->findById("list");
    const auto paragraphs = web->findByRole("AXParagraph");
    struct Case {
        const char* what;
        std::optional<Point> point;
        std::shared_ptr<SimElement> expected;
    };
    const Case cases[] = {
        {"inside the second text", Point{20, 143}, paragraphs[1]},
        {"31 pt right of the second text", Point{71, 143}, paragraphs[1]},
        // Inside the third text, but the second's slop holds it and comes first in child order.
        {"15 pt below the second text", Point{20, 168}, paragraphs[1]},
        {"within the second's slop, nearer the third's centre", Point{71, 150}, paragraphs[1]},
        {"far above", Point{24, -500}, paragraphs[0]},
        {"far below", Point{24, 700}, paragraphs[2]},
        {"equally far from the first and second centres", Point{-976, 128}, paragraphs[0]},
        // Without a point the upward walk runs; the list has no runs of its own.
        {"no point", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(name(reader.blockElement(web->handle(), list->handle(), c.point)),
                  name(c.expected));
    }
}

TEST_F(WebBlocksTest, NotionPageContainerYieldsOnlyAChildBlock) {
    auto web = fixture("notion.html");
    std::shared_ptr<SimElement> pageContent;
    for (auto& group : web->findByRole("AXGroup"))
        for (auto& c : group->classList)
            if (c == "notion-page-content") pageContent = group;
    ASSERT_TRUE(pageContent);
    auto toggleBlock = pageContent->children.at(1);

    // The toggle's own line lies within the first block's slop; its child's line does not.
    EXPECT_EQ(name(reader.blockElement(web->handle(), pageContent->handle(),
                                       web->centerOfText(u"Toggle heading text."))),
              name(pageContent->children.at(0)));
    EXPECT_EQ(name(reader.blockElement(web->handle(), pageContent->handle(),
                                       web->centerOfText(u"A child inside the toggle."))),
              name(toggleBlock));
    EXPECT_EQ(name(reader.blockElement(web->handle(), pageContent->handle(), std::nullopt)),
              "none");
    EXPECT_EQ(name(reader.blockElement(web->handle(), pageContent->handle(), Point{100, 700})),
              name(pageContent->children.back()));

    // One block child is taken even when that child is itself a page container.
    auto single = page(
        "<div id=outer><div id=inner class='notion-page-content notion-selectable'>"
        "<p>Inside.</p></div></div>");
    EXPECT_EQ(name(reader.blockElement(single->handle(), single->findById("outer")->handle(),
                                       std::nullopt)),
              name(single->findById("inner")));
    // A page container with no block child at all is no block.
    auto bare = page("<div id=bare class='notion-scroller'>Loose words.</div>");
    EXPECT_EQ(
        name(reader.blockElement(bare->handle(), bare->findById("bare")->handle(), std::nullopt)),
        "none");
}

TEST_F(WebBlocksTest, NotionRunsResolveToTheirOwnBlockWithoutNestedOrToggleChildren) {
    auto web = fixture("notion.html");
    struct Case {
        std::u16string hovered;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {u"two", {"The first block has ", "two", " sentences. This is the second."}},
        {u"Toggle heading text.", {"Toggle heading text."}},
        {u"A child inside the toggle.", {"A child inside the toggle."}},
        {u"Parent bullet.", {"Parent bullet."}},
        {u"Nested block under the bullet.", {"Nested block under the bullet."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.hovered));
        auto run = runIn(web, c.hovered);
        auto block =
            reader.blockElement(web->handle(), run->handle(), web->centerOfText(c.hovered));
        ASSERT_TRUE(block);
        // The block is the run's own editable line, never an enclosing Notion block.
        EXPECT_EQ(name(block), name(run->parentElement()));
        EXPECT_EQ(texts(reader.collectStaticTextSegments(*block, web->handle())), c.runs);
    }

    // Blocks whose text sits directly in them: the toggle's children and the nested block are
    // blocks of their own, left out of the parent's text.
    auto inline_ = page(
        "<div id=toggle class='notion-selectable notion-toggle-block'><span>Toggle heading.</span>"
        "<div class='notion-toggle-block-children'><div id=child>Child text.</div></div></div>"
        "<div id=bullet class='notion-selectable notion-bulleted_list-block'>Parent bullet."
        "<div><div id=nested class='notion-selectable notion-text-block'>Nested block.</div></div>"
        "</div>");
    const struct {
        std::u16string hovered;
        std::string block;
        std::vector<std::string> runs;
    } direct[] = {
        {u"Toggle heading.", "toggle", {"Toggle heading."}},
        // The walk stops at the toggle's children container: the child's own wrapper is the block.
        {u"Child text.", "child", {"Child text."}},
        {u"Parent bullet.", "bullet", {"Parent bullet."}},
        {u"Nested block.", "nested", {"Nested block."}},
    };
    for (const auto& c : direct) {
        SCOPED_TRACE(toUtf8(c.hovered));
        auto block = reader.blockElement(inline_->handle(), runIn(inline_, c.hovered)->handle(),
                                         std::nullopt);
        EXPECT_EQ(name(block), name(inline_->findById(c.block)));
        if (block) {
            EXPECT_EQ(texts(reader.collectStaticTextSegments(*block, inline_->handle())), c.runs);
        }
    }
}

TEST_F(WebBlocksTest, UpwardWalkStopsAtItsLimits) {
    // 25 words of 3 characters in a 40 pt column: 25 lines, 500 pt, taller than 0.4 of the screen.
    std::string tall =
        "<div id=outer><div id=inner>Hovered words.</div><div style='width: 40px; font-family: "
        "monospace; line-height: 20px'>";
    for (int i = 0; i < 25; ++i)
        tall += "abc ";
    tall += "</div></div>";
    // One line of 190 characters: 1520 pt, cut to the 1424 pt column, wider than 0.9 of it.
    const std::string wide = "<div id=outer><div id=inner>Hovered words.</div><div>" +
                             std::string(190, 'w') + " x</div></div>";
    const std::string small =
        "<div id=outer><div id=inner>Hovered words.</div><div>Short.</div></div>";
    std::string deep = "<div id=d20>";
    for (int i = 19; i >= 1; --i)
        deep += "<div id=d" + std::to_string(i) + ">";
    deep += "Hovered words.";
    for (int i = 0; i < 20; ++i)
        deep += "</div>";
    struct Case {
        const char* what;
        std::string html;
        std::string block;  // DOM id, or "" for the hovered run itself
    };
    const Case cases[] = {
        {"a small wrapper is climbed", small, "outer"},
        {"a wrapper taller than 40 % of the screen stops the walk", tall, "inner"},
        {"a wrapper wider than 90 % of the screen stops the walk", wide, "inner"},
        {"two block children stop the walk",
         "<div id=outer><div id=inner>Hovered words.</div><p>A.</p><p>B.</p></div>", "inner"},
        {"page content stops the walk below it",
         "<div class=notion-page-content><div id=w2><div id=w1>Hovered words.</div></div></div>",
         "w2"},
        {"page content as the parent leaves the run itself",
         "<div class=notion-page-content>Hovered words.</div>", ""},
        {"at most 16 ancestors are climbed", deep, "d16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto web = page(c.html);
        auto run = runIn(web, u"Hovered words.");
        auto block = reader.blockElement(web->handle(), run->handle(), std::nullopt);
        EXPECT_EQ(name(block), c.block.empty() ? name(run) : name(web->findById(c.block)));
    }
}

// --- Segments ----------------------------------------------------------------------------------

TEST_F(WebBlocksTest, SegmentsAreTheBlocksRunsInOrderWithTheirMarkersAndOffsets) {
    auto web = fixture("web-basic.html");
    auto paragraph = web->findByRole("AXParagraph").at(0);
    auto segments = reader.collectStaticTextSegments(paragraph->handle(), web->handle());
    EXPECT_EQ(texts(segments), (std::vector<std::string>{"First paragraph with ", "bold words",
                                                         " and a ", "link", ". Spaces collapse."}));
    std::int64_t offset = 0;
    for (const auto& s : segments) {
        SCOPED_TRACE(toUtf8(s.text));
        EXPECT_EQ(s.blockOffset, offset);
        EXPECT_EQ(at(web, s.startMarker), toUtf8(s.text) + "@0");
        EXPECT_EQ(at(web, s.endMarker), toUtf8(s.text) + "@" + std::to_string(s.text.size()));
        offset += std::int64_t(s.text.size());
    }

    // A nested list item is a block of its own; a run as the root is its own only segment.
    auto pears = web->findByRole("AXListItem").at(1);
    EXPECT_EQ(texts(reader.collectStaticTextSegments(pears->handle(), web->handle())),
              (std::vector<std::string>{"Pears"}));
    auto apples = runIn(web, u"Apples");
    EXPECT_EQ(texts(reader.collectStaticTextSegments(apples->handle(), web->handle())),
              (std::vector<std::string>{"Apples"}));

    // A run whose marker range cannot be read is left out.
    web->webFaults.withoutMarkerRange.insert(runIn(web, u"bold words").get());
    EXPECT_EQ(texts(reader.collectStaticTextSegments(paragraph->handle(), web->handle())),
              (std::vector<std::string>{"First paragraph with ", " and a ", "link",
                                        ". Spaces collapse."}));
}

TEST_F(WebBlocksTest, SegmentCollectionProcessesAtMost128Nodes) {
    // The paragraph, then link and run in turn: the 128th node is the 64th link, so its run and
    // every later one are never reached.
    std::string html = "<p id=p>";
    for (int i = 0; i < 100; ++i)
        html += "<a href='#'>w" + std::to_string(i) + "</a>";
    html += "</p>";
    auto web = page(html);
    sim().clearCalls();
    auto segments = reader.collectStaticTextSegments(web->findById("p")->handle(), web->handle());
    ASSERT_EQ(segments.size(), 63u);
    EXPECT_EQ(toUtf8(segments.back().text), "w62");
    EXPECT_LE(sim().callCount("AXRole"), 128u);
}

// --- Markers at block offsets --------------------------------------------------------------------

TEST_F(WebBlocksTest, MarkerAtOffsetWalksFromTheNearerEndOfItsRun) {
    auto web = page("<p id=p>Abcdef<b>ghijk</b></p>");
    auto segments = reader.collectStaticTextSegments(web->findById("p")->handle(), web->handle());
    ASSERT_EQ(texts(segments), (std::vector<std::string>{"Abcdef", "ghijk"}));
    struct Case {
        std::int64_t offset;
        std::string expected;
        std::size_t forward, backward;  // marker steps asked of the page
    };
    const Case cases[] = {
        {0, "Abcdef@0", 0, 0}, {2, "Abcdef@2", 2, 0},  {3, "Abcdef@3", 3, 0},
        {4, "Abcdef@4", 0, 2}, {6, "Abcdef@6", 0, 0},  // the border belongs to the earlier run
        {7, "ghijk@1", 1, 0},  {10, "ghijk@4", 0, 1},  {11, "ghijk@5", 0, 0},
        {12, "ghijk@5", 0, 0}, {-1, "Abcdef@0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        sim().clearCalls();
        EXPECT_EQ(at(web, reader.marker(c.offset, segments, web->handle())), c.expected);
        EXPECT_EQ(sim().callCount("AXNextTextMarkerForTextMarker"), c.forward);
        EXPECT_EQ(sim().callCount("AXPreviousTextMarkerForTextMarker"), c.backward);
    }
    EXPECT_FALSE(reader.marker(0, {}, web->handle()));

    // A step that fails ends the walk with the marker reached so far.
    auto area = sim::simElement(web->handle());
    area->faults["AXNextTextMarkerForTextMarker"] = sim::Fault::fail;
    EXPECT_EQ(at(web, reader.marker(2, segments, web->handle())), "Abcdef@0");
}

// A walk counts characters, starts from the nearest marker whose place in the run is known, and
// gives up when its time runs out rather than answer a wrong place.
TEST_F(WebBlocksTest, MarkerWalksCountCharactersFromTheNearestKnownMarker) {
    auto web = page("<p id=p>🐈🐈🐈🐈 abcdefghijklmnopqrstuvwxyz</p>");
    auto segments = reader.collectStaticTextSegments(web->findById("p")->handle(), web->handle());
    ASSERT_EQ(segments.size(), 1u);
    auto run = runIn(web, segments[0].text);
    // "abc..." starts at unit 9: four emoji of two units each and a blank.
    const AccessibilityReader::KnownMarker atM{web->marker(*run, 21), 21};
    struct Case {
        const char* what;
        std::int64_t offset;
        std::vector<AccessibilityReader::KnownMarker> known;
        std::size_t forward, backward;
    };
    const std::vector<Case> cases = {
        {"after the emoji, from the start: one step per emoji", 9, {}, 5, 0},
        {"from the end", 30, {}, 0, 5},
        {"from a known marker before", 23, {atM}, 2, 0},
        {"from a known marker after", 19, {atM}, 0, 2},
        {"a known marker farther than an end is passed over", 33, {atM}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim().clearCalls();
        EXPECT_EQ(reader.marker(c.offset, segments, web->handle(), c.known),
                  web->marker(*run, c.offset));
        EXPECT_EQ(sim().callCount("AXNextTextMarkerForTextMarker"), c.forward);
        EXPECT_EQ(sim().callCount("AXPreviousTextMarkerForTextMarker"), c.backward);
    }

    // 13 steps at 10 ms pass the walk's 0.1 s.
    sim().axLatency = 0.01;
    EXPECT_TRUE(reader.marker(14, segments, web->handle()));  // 10 steps
    EXPECT_FALSE(reader.marker(17, segments, web->handle()));
}

TEST_F(WebBlocksTest, BlockMarkerRangeIsTheBlocksOwnRangeOrSpansItsRuns) {
    auto web = fixture("web-basic.html");
    auto hovered = runIn(web, u"bold words");
    auto range = reader.blockMarkerRange(web->handle(), hovered->handle());
    ASSERT_TRUE(range);
    EXPECT_EQ(at(web, range->start), "First paragraph with @0");
    EXPECT_EQ(at(web, range->end), ". Spaces collapse.@18");

    web->webFaults.withoutMarkerRange.insert(web->findByRole("AXParagraph").at(0).get());
    auto fromRuns = reader.blockMarkerRange(web->handle(), hovered->handle());
    ASSERT_TRUE(fromRuns);
    EXPECT_EQ(*fromRuns, *range);

    EXPECT_FALSE(reader.blockMarkerRange(web->handle(), web->handle()));
}

// --- Diagnostic lines ------------------------------------------------------------------------

TEST_F(WebBlocksTest, UpwardWalkWritesTheHoveredElementTheChainAndTheChoice) {
    auto web = fixture("web-basic.html");
    LogCapture log(sim());
    auto block =
        reader.blockElement(web->handle(), runIn(web, u"bold words")->handle(), std::nullopt);
    ASSERT_TRUE(block);
    // The paragraph's one line, as the page lays it out.
    Rect line = Rect::null();
    for (auto& run : web->findByRole("AXParagraph").at(0)->children)
        line = line.unionWith(run->frame);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "[NotionDiag] 1. Hovered Element: role=AXStaticText, subrole=, value=\"bold "
                  "words\"",
                  "[NotionDiag] 2. Ancestor Chain (1 levels):",
                  "[NotionDiag]    [#0] role=AXParagraph, subrole=, indepEditable=false, "
                  "isNotion=false, isPage=false, children=5, text=\"First paragraph with bold "
                  "words and a li\"",
                  "[NotionDiag] 3. Chosen blockElement: role=AXParagraph, subrole=, "
                  "indepEditable=false, bounds=Optional(" +
                      logfmt::rect(line) + ")",
              }));
}

TEST_F(WebBlocksTest, EachWayOfChoosingWritesItsOwnLine) {
    auto web = page(
        "<div id=one><p id=only>Only child.</p></div>"
        "<div id=two><p>First.</p><p>Second.</p></div>"
        "<div id=group>Group text.</div>"
        "<div id=page class=notion-page-content>Page text.</div>"
        "<div id=empty><img src=x.png alt='No text'></div>");
    struct Case {
        std::string hovered;
        std::optional<Point> point;
        std::string line;  // the last line written
    };
    const Case cases[] = {
        {"only", std::nullopt,
         "[NotionDiag] 3. Chosen blockElement: (immediate self) role=AXParagraph, subrole="},
        {"one", std::nullopt,
         "[NotionDiag] 3. Chosen blockElement: (single block child) role=AXParagraph, subrole="},
        {"two", Point{20, 0},
         "[NotionDiag] 3. Chosen blockElement: (nearest block child) role=AXParagraph, subrole="},
        {"group", std::nullopt,
         "[NotionDiag] 3. Chosen blockElement: (text-bearing group) role=AXGroup, segments=1"},
        {"empty", std::nullopt,
         "[NotionDiag] 3. Rejected blockElement because chosen has 0 text segments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hovered);
        LogCapture log(sim());
        reader.blockElement(web->handle(), web->findById(c.hovered)->handle(), c.point);
        auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.line);
    }

    // A run whose walk ends on a page container: the run itself is chosen, never the page.
    LogCapture log(sim());
    auto pageRun = runIn(web, u"Page text.");
    EXPECT_EQ(name(reader.blockElement(web->handle(), pageRun->handle(), std::nullopt)),
              name(pageRun));
    auto lines = log.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "[NotionDiag] 2. Ancestor Chain (1 levels):");
    EXPECT_EQ(lines[2],
              "[NotionDiag]    [#0] role=AXGroup, subrole=, indepEditable=false, isNotion=false, "
              "isPage=true, children=1, text=\"Page text.\"");
}

TEST_F(WebBlocksTest, ChosenPageContainerIsRejected) {
    // The hovered run's walk finds nothing, so the hovered element is chosen: here a page
    // container reached directly.
    auto web = page("<div id=frame class=notion-frame><span>Frame words.</span></div>");
    LogCapture log(sim());
    // A frame with no block child and text of its own is refused before any walk.
    EXPECT_FALSE(reader.blockElement(web->handle(), web->findById("frame")->handle(), Point{}));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[NotionDiag] 1. Hovered Element: role=AXGroup, subrole=, value=\"\"");

    // A page container that is not a container role reaches the final check and is rejected.
    auto list = page("<ul id=list class=notion-page-body><li>Item.</li></ul>");
    LogCapture log2(sim());
    EXPECT_FALSE(reader.blockElement(list->handle(), list->findById("list")->handle(), Point{}));
    auto lines2 = log2.lines();
    ASSERT_FALSE(lines2.empty());
    EXPECT_EQ(lines2.back(),
              "[NotionDiag] 3. Rejected blockElement because chosen is Notion page container");
}

TEST_F(WebBlocksTest, HoveredValueIsLoggedToSixtyCharacters) {
    // 58 letters, a thumbs-up with a skin tone (one character, four UTF-16 units), then more.
    const std::u16string value = std::u16string(58, u'a') + u"\U0001F44D\U0001F3FD" + u"bcd";
    auto web = page("<p>" + toUtf8(value) + "</p>");
    LogCapture log(sim());
    reader.blockElement(web->handle(), runIn(web, value)->handle(), std::nullopt);
    auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[NotionDiag] 1. Hovered Element: role=AXStaticText, subrole=, value=\"" +
                            std::string(58, 'a') + "\U0001F44D\U0001F3FD" + "b\"");
}

}  // namespace
}  // namespace lv::test
