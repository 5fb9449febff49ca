#include "Accessibility/ChromeVerification.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/DesktopFile.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using sim::Fault;

std::string fixturePage() {
    std::ifstream in(std::filesystem::path(LV_SOURCE_DIR) / "Tests/Fixtures/chrome.html");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture page with one piece of its source replaced.
std::string pageWith(const std::string& from, const std::string& to) {
    std::string page = fixturePage();
    const auto at = page.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) page.replace(at, from.size(), to);
    return page;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

const Rect kWindow(0, 25, 1440, 875);
const char* const kPermission = "Accessibility permission: true";
const char* const kOpenFixture = "Open Tests/Fixtures/chrome.html in the active Chrome tab first.";

// What the check prints on the fixture page in virtual time (no latency).
const std::vector<std::string> kPassLines = {
    "PASS: cute sentence, 0ms, rects=1, text=Cats are cute too.",
    "PASS: cute paragraph, 0ms, rects=1, text=I like dogs. Cats are cute too. I have three cats.",
    "PASS: bold sentence, 0ms, rects=1, text=This sentence has bold text and a link inside it.",
    "PASS: inside paragraph, 0ms, rects=1, text=This sentence has bold text and a link inside it. "
    "This is the next sentence.",
    "PASS: 이모지 sentence, 0ms, rects=1, text=🐈 다음 문장에는 이모지가 있습니다!",
    "PASS: longer sentence, 0ms, rects=3, text=This longer sentence wraps across several visual "
    "lines so that the highlight should follow only the selected text.",
};

class ChromeVerificationTest : public SimTest {
protected:
    // Runs the check, keeping its lines.
    int run() {
        lines.clear();
        return ChromeVerification::run([this](const std::string& line) { lines.push_back(line); });
    }
    // Chrome in front showing `html` in a window of its own.
    std::shared_ptr<sim::SimWebArea> openInChrome(const std::string& html) {
        sim::SimApp& chrome = sim().addApplication("com.google.Chrome", "Google Chrome");
        auto web = sim::loadWebPageFromString(chrome, html, kWindow);
        sim().activate(chrome.pid);
        return web;
    }
    // Starts over on an empty session, for tables of desktops.
    void freshDesktop() {
        auto next = std::make_unique<sim::SimDesktop>();
        next->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        next->install();
        desktop = std::move(next);
    }
    std::string nodeParameters(const sim::SimWebArea& web, std::u16string_view nodeText) {
        auto node = web.findStaticText(nodeText);
        EXPECT_TRUE(node);
        std::string out = "Node parameters: [";
        const auto names =
            *desktop->services().accessibility->parameterizedAttributeNames(node->handle());
        for (std::size_t i = 0; i < names.size(); ++i)
            out += (i ? ", \"" : "\"") + names[i] + "\"";
        return out + "]";
    }

    std::vector<std::string> lines;
};

TEST_F(ChromeVerificationTest, CannotRunWithoutPermissionBrowserOrFixtureWindow) {
    struct Case {
        const char* name;
        std::function<void(sim::SimDesktop&)> setUp;
        std::vector<std::string> expected;
    };
    const std::string page = fixturePage();
    const Case cases[] = {
        {"no permission",
         [&](sim::SimDesktop& d) {
             sim::loadWebPageFromString(d.addApplication("com.google.Chrome", "Chrome"), page,
                                        kWindow);
             d.trusted = false;
         },
         {"Accessibility permission: false"}},
        {"no browser",
         [&](sim::SimDesktop& d) { d.addApplication("com.apple.TextEdit", "TextEdit"); },
         {kPermission}},
        {"another channel of the browser",
         [&](sim::SimDesktop& d) {
             sim::loadWebPageFromString(d.addApplication("com.google.Chrome.canary", "Canary"),
                                        page, kWindow);
         },
         {kPermission}},
        {"browser without windows",
         [&](sim::SimDesktop& d) { d.addApplication("com.google.Chrome", "Chrome"); },
         {kPermission, kOpenFixture}},
        {"browser showing another page",
         [&](sim::SimDesktop& d) {
             sim::loadWebPageFromString(d.addApplication("com.google.Chrome", "Chrome"),
                                        "<title>New Tab</title><p>Hello.</p>", kWindow);
         },
         {kPermission, kOpenFixture}},
        {"windows unreadable",
         [&](sim::SimDesktop& d) {
             auto& chrome = d.addApplication("com.google.Chrome", "Chrome");
             sim::loadWebPageFromString(chrome, page, kWindow);
             chrome.element->faults.insert_or_assign("AXWindows", Fault::fail);
         },
         {kPermission, kOpenFixture}},
        {"only the second browser process shows the page",
         [&](sim::SimDesktop& d) {
             d.addApplication("com.google.Chrome", "Chrome");
             sim::loadWebPageFromString(d.addApplication("com.google.Chrome", "Chrome"), page,
                                        kWindow);
         },
         {kPermission, kOpenFixture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDesktop();
        c.setUp(sim());
        EXPECT_EQ(run(), 2);
        EXPECT_EQ(joined(lines), joined(c.expected));
    }
}

TEST_F(ChromeVerificationTest, DefaultDesktopPassesEveryRow) {
    sim::buildDefaultDesktop(sim(), LV_SOURCE_DIR);
    // Every call takes a Mac-like round trip on the virtual clock, and each row's time is the
    // sum of its calls'; the rows are compared without it.
    EXPECT_EQ(sim().axLatency, sim::kDefaultAXLatency);
    sim().axLatency = 0;
    EXPECT_EQ(run(), 0);
    std::vector<std::string> expected = {kPermission};
    expected.insert(expected.end(), kPassLines.begin(), kPassLines.end());
    EXPECT_EQ(joined(lines), joined(expected));

    // The browser's tree was switched on as a hover would.
    sim::SimApp* chrome = sim().app(*sim().frontmostPid);
    ASSERT_TRUE(chrome);
    EXPECT_TRUE(chrome->element->writes.count("AXEnhancedUserInterface") ||
                chrome->element->writes.count("AXManualAccessibility"));
}

TEST_F(ChromeVerificationTest, WrappingRowOnOneLineFailsWithTheNodeParameters) {
    // Without the narrow width the sentence fits one line of the wide window.
    auto web = openInChrome(pageWith(" style=\"width: 320px\"", ""));
    ASSERT_TRUE(web);
    EXPECT_EQ(run(), 1);
    std::vector<std::string> expected = {kPermission};
    expected.insert(expected.end(), kPassLines.begin(), kPassLines.end() - 1);
    expected.push_back(
        "FAIL: longer sentence, 0ms, rects=1, text=This longer sentence wraps across several "
        "visual lines so that the highlight should follow only the selected text.");
    expected.push_back(nodeParameters(
        *web,
        u"This longer sentence wraps across several visual lines so that the highlight "
        u"should follow only the selected text. Another sentence follows."));
    EXPECT_EQ(joined(lines), joined(expected));
    EXPECT_NE(lines.back(), "Node parameters: []");
}

TEST_F(ChromeVerificationTest, LookupThatFindsNothingShowsNoTarget) {
    auto web = openInChrome(fixturePage());
    // The lookups go to the frontmost application; another one in front finds nothing there.
    sim().activate(sim().addApplication("com.apple.TextEdit", "TextEdit").pid);
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(lines.size(), 13u) << joined(lines);
    EXPECT_EQ(lines[1], "FAIL: cute sentence, 0ms, rects=0, text=nil");
    EXPECT_EQ(lines[2],
              nodeParameters(*web, u"I like dogs. Cats are cute too. I have three cats."));
    EXPECT_EQ(lines[11], "FAIL: longer sentence, 0ms, rects=0, text=nil");
    for (std::size_t i = 1; i < lines.size(); i += 2) {
        EXPECT_TRUE(lines[i].starts_with("FAIL: ")) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(", rects=0, text=nil")) << lines[i];
        EXPECT_TRUE(lines[i + 1].starts_with("Node parameters: [\"")) << lines[i + 1];
    }
}

TEST_F(ChromeVerificationTest, UnlocatedFixtureFailsItsRowAndTheOthersGoOn) {
    // The Korean paragraph reads differently, and the first node answers no bounds.
    auto web = openInChrome(pageWith("이모지가", "그림이"));
    web->findStaticText(u"I like dogs. Cats are cute too. I have three cats.")
        ->faults.insert_or_assign("AXBoundsForRange", Fault::fail);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(joined(lines), joined({
                                 kPermission,
                                 "FAIL: fixture node / bounds: cute",
                                 "FAIL: fixture node / bounds: cute",
                                 kPassLines[2],
                                 kPassLines[3],
                                 "FAIL: fixture node / bounds: 이모지",
                                 kPassLines[5],
                             }));
}

TEST_F(ChromeVerificationTest, TimingIsThatOfTheLookupAloneInWholeMilliseconds) {
    sim::buildDefaultDesktop(sim(), LV_SOURCE_DIR);
    // 1/512 s per message keeps the virtual clock exact in binary.
    sim().axLatency = 1.0 / 512;
    std::vector<std::size_t> callsAtLine;
    ChromeVerification::run([&](const std::string& line) {
        lines.push_back(line);
        callsAtLine.push_back(sim().calls().size());
    });
    ASSERT_EQ(lines.size(), 7u) << joined(lines);
    const auto calls = sim().calls();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The lookup's first message is its hit test; the node search and bounds come before.
        std::size_t start = callsAtLine[i - 1];
        while (start < calls.size() && calls[start].name != "elementAtPosition")
            ++start;
        ASSERT_LT(start, callsAtLine[i]);
        const std::size_t messages = callsAtLine[i] - start;
        const std::size_t at = lines[i].find(", ") + 2;
        const std::string millis = lines[i].substr(at, lines[i].find("ms, rects=") - at);
        EXPECT_EQ(millis, std::to_string(messages * 1000 / 512));
    }
}

// The position of `target` in a depth-first pre-order walk from `root`, or -1.
int preorderIndex(const sim::SimElement& root, const sim::SimElement* target) {
    int index = 0;
    std::function<bool(const sim::SimElement&)> walk = [&](const sim::SimElement& e) {
        if (&e == target) return true;
        ++index;
        for (const auto& child : e.children)
            if (walk(*child)) return true;
        return false;
    };
    return walk(root) ? index : -1;
}

TEST_F(ChromeVerificationTest, TreeWalkStopsBelowDepth24AndAt400Elements) {
    // Window, scroll area and web area sit at depths 0 to 2, each paragraph at 3 and its text
    // at 4; every wrapping <div> adds a level. Ahead of the wrapping text, the 18th element of the
    // plain page, each filler link adds two elements, their paragraph and a rule one each.
    auto wrapped = [](int divs) {
        std::string open, close;
        for (int i = 0; i < divs; ++i)
            open += "<div>", close += "</div>";
        std::string page = pageWith("<h1>", open + "<h1>");
        return page.replace(page.find("</body>"), 0, close);
    };
    // Links flow on a few lines of one paragraph, so the fixture stays on the screen.
    auto padded = [](int links, bool rule) {
        std::string filler = "<p>";
        for (int i = 0; i < links; ++i)
            filler += "<a href=\"#\">x </a>";
        filler += rule ? "</p><hr>" : "</p>";
        return pageWith("<h1>", filler + "<h1>");
    };
    struct Case {
        const char* name;
        std::string page;
        int wrappingTextIndex;
        bool found;
        int status;
    };
    const Case cases[] = {
        // The link's text lies one level deeper than the others and is already out of reach.
        {"texts at depth 24", wrapped(20), 37, true, 1},
        {"texts at depth 25", wrapped(21), 38, false, 1},
        {"wrapping text is the 400th element", padded(190, true), 399, true, 0},
        {"wrapping text is the 401st element", padded(191, false), 400, false, 1},
    };
    const std::u16string wrappingText =
        u"This longer sentence wraps across several visual lines so that the highlight should "
        u"follow only the selected text. Another sentence follows.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDesktop();
        auto web = openInChrome(c.page);
        ASSERT_EQ(preorderIndex(*web->window(), web->findStaticText(wrappingText).get()),
                  c.wrappingTextIndex);
        const int status = run();
        ASSERT_EQ(lines.size(), 7u) << joined(lines);
        EXPECT_EQ(status, c.status) << joined(lines);
        EXPECT_EQ(lines[6], c.found ? kPassLines[5] : "FAIL: fixture node / bounds: longer");
    }
}

}  // namespace
}  // namespace lv::test
