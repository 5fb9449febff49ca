#include "Platform/Sim/Desktop/DesktopFile.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/ChromeVerification.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using platform::AXValue;

fs::path fixture(const std::string& name) {
    return fs::path(LV_SOURCE_DIR) / "Tests" / "Fixtures" / name;
}

class DesktopFileTest : public SimTest {
protected:
    DesktopFileTest() {
        char tmpl[] = "/tmp/lv-desktop-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~DesktopFileTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes `text` to a file in the test's own folder.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    static Point pointAt(sim::SimElement& element, std::u16string_view needle) {
        auto& area = dynamic_cast<sim::SimTextElement&>(element);
        const auto at = area.value().find(needle);
        EXPECT_NE(at, std::u16string::npos);
        Rect box = area.layout().boxOf(std::int64_t(at));
        return Point{area.frame.origin.x + box.midX(), area.frame.origin.y + box.midY()};
    }

    fs::path dir;
};

TEST_F(DesktopFileTest, TextEditDesktopLoadsAsDescribed) {
    std::string error;
    ASSERT_TRUE(sim::loadDesktopFile(sim(), fixture("desktop-textedit.json"), error)) << error;

    const auto services = sim().services();
    EXPECT_EQ(services.screens->screens(),
              (std::vector<platform::Screen>{
                  {Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)},
                  {Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1080), 1},
              }));
    EXPECT_TRUE(sim().trusted);
    EXPECT_EQ(sim().preferredLanguages, (std::vector<std::string>{"de-DE", "en-US"}));

    const auto running = services.workspace->runningApplications();
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0].bundleIdentifier, "com.apple.TextEdit");
    EXPECT_EQ(running[1].bundleIdentifier, "com.google.Chrome");
    EXPECT_EQ(services.workspace->frontmostApplication()->processIdentifier,
              running[0].processIdentifier);

    // The editor: its window title as written, the text area focused and readable, the
    // password field never read.
    sim::SimApp& textEdit = *sim().app(running[0].processIdentifier);
    auto window = textEdit.windows().at(0);
    EXPECT_EQ(services.accessibility->attribute(window->handle(), "AXTitle")->asString(),
              u"Notizen – Entwurf");
    auto area = window->children.at(0);
    auto field = window->children.at(1);
    EXPECT_EQ(textEdit.focusedElement(), area);
    EXPECT_EQ(field->subrole, "AXSecureTextField");
    // The area's own face; the field keeps the system-like default.
    const auto& areaFont = dynamic_cast<sim::SimTextElement&>(*area).font();
    EXPECT_EQ(areaFont.family, "Liberation Serif");
    EXPECT_EQ(areaFont.size, 18);
    EXPECT_EQ(dynamic_cast<sim::SimTextElement&>(*field).font(), sim::TextStyle{});

    AccessibilityReader reader;
    auto found =
        reader.targetLookup(pointAt(*area, u"second"), SelectionUnit::sentence(), std::nullopt);
    ASSERT_TRUE(found.target());
    EXPECT_EQ(toUtf8(found.target()->text), "A second sentence follows it.");
    EXPECT_EQ(reader
                  .targetLookup(Point{field->frame.midX(), field->frame.midY()},
                                SelectionUnit::sentence(), std::nullopt)
                  .kind(),
              TargetLookupResult::Kind::emptySpace);

    // The browser beside it: the page from the file's folder, at the address given; brought
    // to the front, it passes the self-check.
    sim::SimApp& chrome = *sim().app(running[1].processIdentifier);
    auto web = std::dynamic_pointer_cast<sim::SimWebArea>(
        chrome.windows().at(0)->children.at(0)->children.at(0));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->attribute("AXURL")->asString(), u"file:///fixtures/chrome.html");
    EXPECT_EQ(services.accessibility->attribute(web->window()->handle(), "AXTitle")->asString(),
              u"Lumivane Chrome Test");
    sim().activate(chrome.pid);
    std::vector<std::string> lines;
    EXPECT_EQ(ChromeVerification::run([&](const std::string& l) { lines.push_back(l); }), 0);
    EXPECT_EQ(lines.size(), 7u);
}

TEST_F(DesktopFileTest, SettingsLatencyAndFieldIdsForSessions) {
    const fs::path file = write("desktop.json", R"({
        "screens": [{"frame": [0, 0, 1440, 900]}],
        "axLatency": 0.002, "appearance": "dark", "reduceMotion": true,
        "installedApplications": [{"url": "Apps/TextEdit.app", "bundleIdentifier": "com.apple.TextEdit",
                                   "name": "TextEdit"}],
        "globalDefaults": {"com.apple.swipescrolldirection": false},
        "defaults": {"excludedAppBundleIDs": ["com.apple.TextEdit"], "feedback": false},
        "applications": [{"name": "TextEdit", "windows": [{"frame": [0, 0, 500, 300],
            "elements": [{"id": "notes", "frame": [10, 10, 400, 200], "value": "Hi."}]}]}]})");
    std::string error;
    ASSERT_TRUE(sim::loadDesktopFile(sim(), file, error)) << error;
    EXPECT_EQ(sim().axLatency, 0.002);
    EXPECT_TRUE(sim().windows().darkAppearance());
    EXPECT_TRUE(sim().windows().reduceMotion());
    const auto url = platform::workspace().urlForApplication("com.apple.TextEdit");
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, file.parent_path() / "Apps/TextEdit.app");
    EXPECT_EQ(platform::workspace().localizedName(*url), "TextEdit");
    EXPECT_FALSE(sim().naturalScrolling());
    EXPECT_EQ(sim().storedDefault("feedback"), platform::PropertyValue(false));
    EXPECT_EQ(sim().storedDefault("excludedAppBundleIDs"),
              platform::PropertyValue(platform::PropertyValue::Array{"com.apple.TextEdit"}));
    EXPECT_EQ(sim().applications().at(0)->windows().at(0)->children.at(0)->fieldId, "notes");

    const fs::path bad = write("bad.json", R"({"screens": [{"frame": [0, 0, 9, 9]}],
        "defaults": {"x": {"nested": 1}}})");
    EXPECT_FALSE(sim::loadDesktopFile(sim(), bad, error));
    EXPECT_NE(error.find("a default is a Boolean, a number, a text or a list of them"),
              std::string::npos);
}

TEST_F(DesktopFileTest, MalformedFilesAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::string json;
        std::string message;  // a part of the message
    };
    const std::string screen = R"("screens": [{"frame": [0, 0, 1440, 900]}])";
    const Case cases[] = {
        {"not JSON", "{\"screens\": [", "parse error"},
        {"an appearance of its own", "{" + screen + R"(, "appearance": "sepia"})",
         "\"appearance\" is \"light\" or \"dark\""},
        {"a list at the top", "[]", "the desktop is not an object"},
        {"no screen", R"({"trusted": true})", "a desktop needs a screen"},
        {"empty screen list", R"({"screens": []})", "a desktop needs a screen"},
        {"screen frame of three numbers", R"({"screens": [{"frame": [0, 0, 1440]}]})",
         "a frame is [x, y, width, height]"},
        {"screen without a size", R"({"screens": [{"frame": [0, 0, 0, 900]}]})",
         "a screen needs a positive width and height"},
        {"screen without a frame", R"({"screens": [{"visibleFrame": [0, 0, 1, 1]}]})", "frame"},
        {"frame of words", R"({"screens": [{"frame": ["a", 0, 1440, 900]}]})", "number"},
        // Macs drive displays at one or two pixels a point.
        {"backing scale of three",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "backingScaleFactor": 3}]})",
         "\"backingScaleFactor\" is 1 or 2"},
        {"backing scale as a word",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "backingScaleFactor": "2"}]})",
         "\"backingScaleFactor\" is 1 or 2"},
        // Geometry no screen or window can have: every position derived from it would overflow.
        {"screen far beyond any display",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [-2e7, 0, 10, 10]}]})",
         "a frame's numbers lie within ±10000000"},
        {"window 7e19 wide",
         "{" + screen + R"(, "applications": [{"windows": [{"frame": [0, 0, 7e19, 100]}]}]})",
         "a frame's numbers lie within ±10000000"},
        {"element 1e30 tall",
         "{" + screen +
             R"(, "applications": [{"windows": [{"frame": [0, 0, 9, 9], "elements": [)"
             R"({"frame": [0, 0, 100, 1e30], "value": "x"}]}]}]})",
         "a frame's numbers lie within ±10000000"},
        {"element of negative width",
         "{" + screen +
             R"(, "applications": [{"windows": [{"frame": [0, 0, 9, 9], "elements": [)"
             R"({"frame": [0, 0, -5, 10], "value": "x"}]}]}]})",
         "a frame's width and height are not negative"},
        {"applications as an object", "{" + screen + R"(, "applications": {"a": {}}})",
         "\"applications\" is not a list"},
        {"application as a word", "{" + screen + R"(, "applications": ["TextEdit"]})",
         "an application is not an object"},
        {"trust as a word", "{" + screen + R"(, "trusted": "yes"})", "boolean"},
        {"window without a frame",
         "{" + screen + R"(, "applications": [{"windows": [{"title": "W"}]}]})", "frame"},
        {"elements as a word",
         "{" + screen +
             R"(, "applications": [{"windows": [{"frame": [0, 0, 9, 9], "elements": "x"}]}]})",
         "\"elements\" is not a list"},
        {"font size of zero",
         "{" + screen +
             R"(, "applications": [{"windows": [{"frame": [0, 0, 9, 9], "elements": [)"
             R"({"frame": [0, 0, 9, 9], "font": {"size": 0}}]}]}]})",
         "a font size is a number of points above 0 and at most 2000"},
        {"missing page",
         "{" + screen +
             R"(, "applications": [{"windows": [{"frame": [0, 0, 9, 9], "html": "nope.html"}]}]})",
         "cannot read the page " + (dir / "nope.html").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write("desktop.json", c.json);
        std::string error;
        EXPECT_FALSE(sim::loadDesktopFile(sim(), file, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    }

    std::string error;
    EXPECT_FALSE(sim::loadDesktopFile(sim(), dir / "absent.json", error));
    EXPECT_EQ(error, "cannot open " + (dir / "absent.json").string());
}

}  // namespace
}  // namespace lv::test
