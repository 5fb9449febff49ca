// Pages of any depth: the tree is capped as a browser caps it (elements past the cap attach to
// the deepest allowed ancestor, their text kept in order), and building, laying out and asking
// such a page does not overflow the stack. How the time grows with depth and width is measured
// by the page benchmarks (Benchmarks/PageBenchmarks.cpp), not here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Sim/Apps/HtmlNesting.hpp"
#include "Support/WebPageTest.hpp"

namespace lv::test {
namespace {

std::string repeat(std::string_view s, int n) {
    std::string out;
    out.reserve(s.size() * std::size_t(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct Tree {
    int depth = 0;     // of the deepest node below the web area
    std::string text;  // every static text, in document order, joined by '|'
    int links = 0;
};

// Read without recursion, so the test itself survives the page it checks.
Tree readTree(const sim::SimElement& root) {
    Tree tree;
    std::vector<std::pair<const sim::SimElement*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        tree.depth = std::max(tree.depth, depth);
        if (e->role == "AXLink") ++tree.links;
        if (auto* run = dynamic_cast<const sim::SimStaticText*>(e))
            tree.text += (tree.text.empty() ? "" : "|") + toUtf8(run->text());
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            stack.push_back({it->get(), depth + 1});
    }
    return tree;
}

class PageDepthTest : public WebPageTest {};

TEST_F(PageDepthTest, DeepPagesAreCappedWithEveryTextKeptInOrder) {
    struct Case {
        const char* name;
        std::string html;
        std::string text;
    };
    std::string numbered;
    std::string expected;
    for (int i = 1; i <= 700; ++i) {
        numbered += "<div>L" + std::to_string(i) + ".";
        expected += (i > 1 ? "|" : "") + std::string("L") + std::to_string(i) + ".";
    }
    numbered += repeat("</div>", 700) + "<p>After.</p>";
    expected += "|After.";
    const Case cases[] = {
        // Past the cap, later text still comes after the deep part, in its own paragraph.
        {"8,000 nested blocks",
         repeat("<div>", 8000) + "Inside." + repeat("</div>", 8000) + "<p>After.</p>",
         "Inside.|After."},
        {"200,000 nested blocks, never closed", repeat("<div>", 200000) + "Inside.", "Inside."},
        {"each level with its own text", numbered, expected},
        {"nested inline elements and links",
         "<p>" + repeat("<span><b><a href=x>", 30000) + "Inside." +
             repeat("</a></b></span>", 30000) + " After.</p>",
         "Inside.| After."},
        {"a break and hidden text past the cap",
         repeat("<div>", 600) + "One<br>two<span hidden>gone</span><script>x</script>",
         "One|\n|two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page(c.html);
        const Tree tree = readTree(*web);
        EXPECT_TRUE(tree.text == c.text) << tree.text.substr(0, 200);
        EXPECT_LE(tree.depth, sim::kDeepestPageElement + 1);
        EXPECT_LE(tree.links, sim::kDeepestPageElement);
        // The deepest text is laid out and found where it is drawn.
        auto first = web->findStaticText(toUtf16(c.text.substr(0, c.text.find('|'))));
        ASSERT_TRUE(first);
        EXPECT_GT(first->frame.width(), 0);
        EXPECT_FALSE(web->dump().empty());
    }
}

// The cap comes before the parser, which would take time growing with the square of the depth;
// a page of ordinary depth reaches it unchanged, however many elements leave their end tags out.
TEST_F(PageDepthTest, OrdinaryPagesReachTheParserUnchanged) {
    std::vector<std::string> pages = {
        "<ul>" + repeat("<li>item", 2000) + "</ul>",
        repeat("<p>paragraph", 2000),
        "<dl>" + repeat("<dt>term<dd>meaning", 1000) + "</dl>",
        "<table>" + repeat("<tr><td>a<td>b", 1000) + "</table>",
        "<select>" + repeat("<option>one", 1000) + "</select>",
        repeat("<h1>one<h2>two", 1000),
        "<script>" + repeat("<div>", 2000) + "</script><textarea>" + repeat("<b>", 2000) +
            "</textarea><!-- " + repeat("<i>", 2000) + " -->",
        "<svg>" + repeat("<path d='M0 0'/>", 2000) + "</svg>",
        repeat("<div title='a > b'><img src=x><br><input></div>", 2000),
    };
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(LV_SOURCE_DIR) / "Tests/Fixtures")) {
        if (entry.path().extension() != ".html") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        pages.push_back(text.str());
    }
    for (const auto& html : pages) {
        SCOPED_TRACE(html.substr(0, 60));
        EXPECT_TRUE(sim::capHtmlNesting(html) == html);
    }
}

}  // namespace
}  // namespace lv::test
