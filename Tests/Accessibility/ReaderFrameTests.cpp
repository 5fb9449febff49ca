/*
 * Exercises how an AccessibilityReader recognises Chromium-family applications, switches their
 * accessibility tree on and ties a cached web area to one process. The tests add applications to
 * the simulator, pass their pid and bundle identifier to prepare, then look at the reader's state
 * and at what reached the application elements. The reader keeps two separate pids: the last
 * Chromium process it prepared, and the owner of the cached web area. Preparing an application
 * outside the family moves the second and leaves the first alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::AXValue;

class ReaderFrameTest : public SimTest {
protected:
    // How often the tree switch-on was written to an application element.
    static int switchOns(const sim::SimApp& app) {
        // Writes are keyed by attribute name, so this gives 0 or 1 however often the attribute was
        // set; use writesTo to count repeats.
        return int(app.element->writes.count("AXEnhancedUserInterface"));
    }
    // Counts logged calls whose receiver is the application element itself, so calls on its
    // windows or their children don't match. The name carries its "set:" prefix, and the count
    // starts at the last clearCalls.
    std::size_t writesTo(const sim::SimApp& app, std::string_view name) {
        std::size_t n = 0;
        for (const auto& call : sim().calls())
            if (call.receiver == app.element.get() && call.name == name) ++n;
        return n;
    }
};

TEST_F(ReaderFrameTest, ChromiumFamilyIsASubstringTestIgnoringCase) {
    struct Case {
        const char* bundleIdentifier;
        bool family;
    };
    const Case cases[] = {
        {"com.google.Chrome", true},
        {"COM.GOOGLE.CHROME.CANARY", true},
        {"com.naver.Whale", true},
        {"company.thebrowser.Browser", true},
        {"com.brave.Browser", true},
        {"com.microsoft.edgemac", true},
        {"com.vivaldi.Vivaldi", true},
        {"notion.id", true},
        {"com.google.antigravity", true},
        {"com.microsoft.VSCode", true},
        {"com.github.Electron", true},
        {"com.tinyspeck.slackmacgap", true},
        {"com.hnc.Discord", true},
        {"com.todesktop.cursor", true},
        {"md.obsidian", true},
        // Plain substrings: any identifier holding "code" counts, a code editor's included.
        {"com.apple.dt.Xcode", true},
        {"com.example.Barcoder", true},
        {"com.apple.Safari", false},
        {"com.apple.TextEdit", false},
        {"org.mozilla.firefox", false},
        {"com.apple.mail", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessibilityReader::isChromiumBundleID(c.bundleIdentifier), c.family)
            << c.bundleIdentifier;
}

TEST_F(ReaderFrameTest, CreationSetsTheProcessWideTimeout) {
    AccessibilityReader reader;
    // Constructing the reader is enough to set this timeout; no prepare has run yet.
    EXPECT_FLOAT_EQ(sim().systemWideTimeout(), 0.15f);
    EXPECT_EQ(reader.preparedChromePID(), std::nullopt);
    auto [webArea, pid] = reader.cachedWebArea();
    EXPECT_EQ(webArea, std::nullopt);
    // With nothing cached the pid is 0, not an empty optional like the web area beside it.
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(reader.cutFailureReason, "");
}

TEST_F(ReaderFrameTest, PrepareSwitchesEachChromiumProcessOnOnceInARow) {
    auto& chrome = sim().addApplication("com.google.Chrome", "Chrome");
    auto& slack = sim().addApplication("com.tinyspeck.slackmacgap", "Slack");
    AccessibilityReader reader;

    reader.prepare(chrome.pid, chrome.bundleIdentifier);
    EXPECT_EQ(chrome.element->writes.at("AXEnhancedUserInterface"), AXValue(true));
    EXPECT_EQ(chrome.element->writes.at("AXManualAccessibility"), AXValue(true));
    // The application element gets its own timeout as well as the process-wide one.
    EXPECT_FLOAT_EQ(sim().messagingTimeout(chrome.element->handle()), 0.15f);
    EXPECT_EQ(reader.preparedChromePID(), chrome.pid);

    // Enhanced interface first, then manual accessibility; once only for the same process.
    sim().clearCalls();
    reader.prepare(chrome.pid, chrome.bundleIdentifier);
    EXPECT_EQ(writesTo(chrome, "set:AXEnhancedUserInterface"), 0u);

    // The reader remembers one prepared pid, not a set of them. Slack takes Chrome's place, so
    // going back to Chrome writes both attributes again.
    reader.prepare(slack.pid, slack.bundleIdentifier);
    reader.prepare(chrome.pid, chrome.bundleIdentifier);
    EXPECT_EQ(writesTo(slack, "set:AXEnhancedUserInterface"), 1u);
    EXPECT_EQ(writesTo(slack, "set:AXManualAccessibility"), 1u);
    EXPECT_EQ(writesTo(chrome, "set:AXEnhancedUserInterface"), 1u);  // again after Slack
    EXPECT_EQ(reader.preparedChromePID(), chrome.pid);

    // The first prepare was cleared from the log and the second wrote nothing, so only the return
    // to Chrome is left. Comparing the whole vector checks the order and also that no other
    // attribute was set.
    auto calls = sim().calls();
    std::vector<std::string> chromeWrites;
    for (const auto& call : calls)
        if (call.receiver == chrome.element.get() && call.name.starts_with("set:"))
            chromeWrites.push_back(call.name);
    EXPECT_EQ(chromeWrites, (std::vector<std::string>{"set:AXEnhancedUserInterface",
                                                      "set:AXManualAccessibility"}));
}

TEST_F(ReaderFrameTest, PrepareLeavesOtherProcessesAlone) {
    auto& textEdit = sim().addApplication("com.apple.TextEdit", "TextEdit");
    auto& helper = sim().addApplication(std::nullopt, "Helper");
    auto& chrome = sim().addApplication("com.google.Chrome", "Chrome");
    AccessibilityReader reader;
    // Preparing Chrome first gives the reader a pid that the calls below could wrongly replace or
    // reset.
    reader.prepare(chrome.pid, chrome.bundleIdentifier);
    sim().clearCalls();

    reader.prepare(textEdit.pid, textEdit.bundleIdentifier);
    reader.prepare(helper.pid, helper.bundleIdentifier);
    // The bundle identifier decides, not the process.
    reader.prepare(chrome.pid, std::nullopt);
    // An empty log is stricter than having no writes: these calls must not set a timeout on an
    // element or read from one either.
    EXPECT_TRUE(sim().calls().empty());
    EXPECT_EQ(reader.preparedChromePID(), chrome.pid);
    EXPECT_EQ(switchOns(textEdit), 0);
    EXPECT_EQ(switchOns(helper), 0);
}

TEST_F(ReaderFrameTest, PrepareOfAnotherProcessDropsTheCachedWebArea) {
    auto& chrome = sim().addApplication("com.google.Chrome", "Chrome");
    auto& textEdit = sim().addApplication("com.apple.TextEdit", "TextEdit");
    auto webArea = chrome.addWindow("Page", Rect(0, 0, 800, 600))
                       ->add(sim::makeElement("AXWebArea", Rect(0, 0, 800, 600)));
    AccessibilityReader reader;

    // The cache is filled before any prepare, so the prepared pid is still empty when Chrome is
    // prepared. The web area survives because its own pid matches, not because Chrome was prepared
    // earlier.
    reader.setCachedWebArea(webArea->handle(), chrome.pid);
    reader.prepare(chrome.pid, chrome.bundleIdentifier);
    EXPECT_EQ(reader.cachedWebArea().first, webArea->handle());  // same process: kept

    reader.prepare(textEdit.pid, textEdit.bundleIdentifier);
    auto [cached, pid] = reader.cachedWebArea();
    EXPECT_EQ(cached, std::nullopt);
    // The new pid is recorded even though there is no web area to go with it.
    EXPECT_EQ(pid, textEdit.pid);
    EXPECT_EQ(reader.preparedChromePID(), chrome.pid);  // only the cache moves on
}

// The writes are fire-and-forget: a process whose tree cannot be switched on counts as prepared.
TEST_F(ReaderFrameTest, PrepareIgnoresFailedWrites) {
    auto& chrome = sim().addApplication("com.google.Chrome", "Chrome");
    chrome.element->settableAttributes.clear();
    // Only the first of the two writes is given a fault, which shows whether the second is still
    // attempted after it.
    chrome.element->faults["set:AXEnhancedUserInterface"] = sim::Fault::fail;
    AccessibilityReader reader;
    reader.prepare(chrome.pid, chrome.bundleIdentifier);
    EXPECT_EQ(reader.preparedChromePID(), chrome.pid);
    EXPECT_EQ(chrome.element->writes.count("AXManualAccessibility"), 1u);

    // The pid is remembered from the argument alone, without an application behind it.
    reader.prepare(4711, "com.google.Chrome");  // no such process
    EXPECT_EQ(reader.preparedChromePID(), 4711);
}

}  // namespace
}  // namespace lv::test
