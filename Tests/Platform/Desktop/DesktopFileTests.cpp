#include "Platform/Sim/Desktop/DesktopFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/ChromeVerification.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/InputFile.hpp"
#include "Support/SimTest.hpp"
#include "Support/TemporaryFolder.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using platform::AXValue;

fs::path desktopFixture(const std::string& name) {
    return fs::path(LV_SOURCE_DIR) / "Tests" / "Fixtures" / name;
}

class DesktopFileTest : public SimTest {
protected:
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

    const TemporaryFolder folder{"lv-desktop"};
    const fs::path& dir = folder.path();
};

TEST_F(DesktopFileTest, TextEditDesktopLoadsAsDescribed) {
    std::string error;
    ASSERT_TRUE(sim::loadDesktopFile(sim(), desktopFixture("desktop-textedit.json"), error))
        << error;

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
        "openPanel": "Apps/TextEdit.app",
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
    // The person picks that bundle in the open panel.
    EXPECT_EQ(platform::windows().runOpenPanel({}).url, *url);
    EXPECT_FALSE(sim().naturalScrolling());
    EXPECT_EQ(sim().storedDefault("feedback"), platform::PropertyValue(false));
    EXPECT_EQ(sim().storedDefault("excludedAppBundleIDs"),
              platform::PropertyValue(platform::PropertyValue::Array{"com.apple.TextEdit"}));
    EXPECT_EQ(sim().applications().at(0)->windows().at(0)->children.at(0)->fieldId, "notes");
}

TEST_F(DesktopFileTest, MalformedFilesAreRefusedSayingWhere) {
    struct Case {
        const char* name;
        std::string json;
        std::string message;  // the message after the file's name, or its start
    };
    const std::string screen = R"("screens": [{"frame": [0, 0, 1440, 900]}])";
    const std::string window = "{" + screen + R"(, "applications": [{"windows": [)";
    const std::string element =
        window +
        R"({"frame": [0, 0, 9, 9]}, {"frame": [0, 0, 9, 9], "elements": [{"frame": [0, 0, 9, 9]}, )";
    const Case cases[] = {
        {"an appearance of its own", "{" + screen + R"(, "appearance": "sepia"})",
         "appearance: \"appearance\" is \"light\" or \"dark\""},
        {"an open panel answer that is no application",
         "{" + screen + R"(, "openPanel": "/Users/me/notes.txt"})",
         "openPanel: \"cancel\" or an application bundle (a path ending in \".app\") is needed"},
        {"an installed application that is no bundle",
         "{" + screen + R"(, "installedApplications": [{"url": "/Users/me/notes.txt"}]})",
         "installedApplications[0].url: an application bundle (a path ending in \".app\") is "
         "needed"},
        {"an installed application without a path",
         "{" + screen + R"(, "installedApplications": [{"url": ""}]})",
         "installedApplications[0].url: an application bundle"},
        {"an empty language", "{" + screen + R"(, "preferredLanguages": ["de-DE", ""]})",
         "preferredLanguages[1]: a language is a tag such as \"en-US\", not an empty text"},
        {"a visible frame beyond its screen",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 901]}]})",
         "screens[0].visibleFrame: a visible frame lies within its screen's frame"},
        {"a list at the top", "[]", "an object is needed, found a list"},
        {"no screen", R"({"trusted": true})", "a desktop needs a screen"},
        {"empty screen list", R"({"screens": []})", "a desktop needs a screen"},
        {"screen frame of three numbers", R"({"screens": [{"frame": [0, 0, 1440]}]})",
         "screens[0].frame: a frame is [x, y, width, height]"},
        {"screen without a size", R"({"screens": [{"frame": [0, 0, 0, 900]}]})",
         "screens[0].frame: a screen needs a positive width and height"},
        {"screen without a frame", R"({"screens": [{"visibleFrame": [0, 0, 1, 1]}]})",
         "screens[0]: a screen needs \"frame\""},
        {"frame of words", R"({"screens": [{"frame": ["a", 0, 1440, 900]}]})",
         "screens[0].frame: a frame holds four numbers"},
        // Macs drive displays at one or two pixels a point.
        {"backing scale of three",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "backingScaleFactor": 3}]})",
         "screens[0].backingScaleFactor: \"backingScaleFactor\" is 1 or 2"},
        {"backing scale as a word",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "backingScaleFactor": "2"}]})",
         "screens[0].backingScaleFactor: \"backingScaleFactor\" is 1 or 2"},
        // Geometry no screen or window can have: every position derived from it would overflow.
        {"screen far beyond any display",
         R"({"screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [-2e7, 0, 10, 10]}]})",
         "screens[0].visibleFrame: a frame's numbers lie within ±10000000"},
        {"window 7e19 wide", window + R"({"frame": [0, 0, 7e19, 100]}]}]})",
         "applications[0].windows[0].frame: a frame's numbers lie within ±10000000"},
        {"element 1e30 tall", element + R"({"frame": [0, 0, 100, 1e30]}]}]}]})",
         "applications[0].windows[1].elements[1].frame: a frame's numbers lie within ±10000000"},
        {"element without a frame", element + R"({"value": "x"}]}]}]})",
         "applications[0].windows[1].elements[1]: an element needs \"frame\""},
        {"element of negative width", element + R"({"frame": [0, 0, -5, 10]}]}]}]})",
         "applications[0].windows[1].elements[1].frame: a frame's width and height are not "
         "negative"},
        {"applications as an object", "{" + screen + R"(, "applications": {"a": {}}})",
         "applications: a list is needed, found an object"},
        {"application as a word", "{" + screen + R"(, "applications": ["TextEdit"]})",
         "applications[0]: an object is needed, found a string"},
        {"trust as a word", "{" + screen + R"(, "trusted": "yes"})",
         "trusted: true or false is needed, found a string"},
        {"window without a frame", window + R"({"title": "W"}]}]})",
         "applications[0].windows[0]: a window needs \"frame\""},
        {"elements as a word", window + R"({"frame": [0, 0, 9, 9], "elements": "x"}]}]})",
         "applications[0].windows[0].elements: a list is needed, found a string"},
        {"a value of the wrong kind",
         element + R"({"frame": [0, 0, 9, 9]}, {"frame": [0, 0, 9, 9], "value": 3}]}]}]})",
         "applications[0].windows[1].elements[2].value: a string is needed, found a number"},
        {"an element of a role no application draws",
         element + R"({"frame": [0, 0, 9, 9], "role": "AXButton"}]}]}]})",
         "applications[0].windows[1].elements[1].role: a role is AXTextArea, AXTextField, "
         "AXSearchField, AXComboBox or AXStaticText"},
        {"font size of zero", element + R"({"frame": [0, 0, 9, 9], "font": {"size": 0}}]}]}]})",
         "applications[0].windows[1].elements[1].font.size: a font size is a number of points "
         "above 0 and at most 2000"},
        {"a default of an object", "{" + screen + R"(, "defaults": {"x": [1, {"n": 1}]}})",
         "defaults.x[1]: a default is a Boolean, a number, a text or a list of them"},
        {"a language of a number", "{" + screen + R"(, "preferredLanguages": ["en", 7]})",
         "preferredLanguages[1]: a string is needed, found a number"},
        // An accessibility call that takes longer would be a hung application; a word is no
        // duration at all.
        {"latency of a billion seconds", "{" + screen + R"(, "axLatency": 1e9})",
         "axLatency: a number from 0 to 10 seconds is needed, found 1000000000.0"},
        {"negative latency", "{" + screen + R"(, "axLatency": -0.1})",
         "axLatency: a number from 0 to 10 seconds is needed, found -0.1"},
        {"latency as a word", "{" + screen + R"(, "axLatency": "fast"})",
         "axLatency: a number is needed, found a string"},
        // A misspelt key at any level is named where it stands rather than doing nothing.
        {"unknown key at the top", "{" + screen + R"(, "axLatancy": 0})",
         "axLatancy: unknown key (a desktop has screens, trusted, axLatency, globalDefaults, "
         "defaults, preferredLanguages, appearance, reduceMotion, installedApplications, "
         "openPanel, applications)"},
        {"unknown key of a screen", R"({"screens": [{"frame": [0, 0, 9, 9], "scale": 2}]})",
         "screens[0].scale: unknown key (a screen has frame, visibleFrame, backingScaleFactor)"},
        {"unknown key of an application", "{" + screen + R"(, "applications": [{"front": true}]})",
         "applications[0].front: unknown key"},
        {"unknown key of a window", window + R"({"frame": [0, 0, 9, 9], "titel": "W"}]}]})",
         "applications[0].windows[0].titel: unknown key"},
        {"elements in a page window",
         window + R"({"frame": [0, 0, 9, 9], "html": "p.html", "elements": []}]}]})",
         "applications[0].windows[0].elements: unknown key (a page window has title, frame, "
         "appearance, html, url)"},
        {"unknown key of an element", element + R"({"frame": [0, 0, 9, 9], "vlaue": "x"}]}]}]})",
         "applications[0].windows[1].elements[1].vlaue: unknown key"},
        {"unknown key of a font",
         element + R"({"frame": [0, 0, 9, 9], "font": {"weight": 700}}]}]}]})",
         "applications[0].windows[1].elements[1].font.weight: unknown key"},
        {"unknown key of an installed application",
         "{" + screen + R"(, "installedApplications": [{"url": "A.app", "icon": "x"}]})",
         "installedApplications[0].icon: unknown key"},
        // The parser would keep the last of two values without a word.
        {"a key given twice", "{" + screen + R"(, "trusted": false, "trusted": true})",
         "trusted: the key is given twice (an object names each key once)"},
        {"a key given twice deep down",
         "{" + screen + R"(, "applications": [{}, {"windows": [{"frame": [0, 0, 9, 9], )" +
             R"("elements": [{}, {"id": "a", "id": "b"}]}]}]})",
         "applications[1].windows[0].elements[1].id: the key is given twice"},
        {"two applications in front",
         "{" + screen +
             R"(, "applications": [{"name": "Notes", "frontmost": true}, {"name": "Mail"}, )" +
             R"({"name": "TextEdit", "frontmost": true}]})",
         "applications[2].frontmost: \"Notes\" and \"TextEdit\" are both frontmost; one "
         "application is"},
        {"nesting without end",
         "{" + screen + R"(, "defaults": {"x": )" + std::string(40, '[') + std::string(40, ']') +
             "}}",
         "nested deeper than 32 levels"},
        {"missing page", window + R"({"frame": [0, 0, 9, 9], "html": "nope.html"}]}]})",
         "applications[0].windows[0].html: cannot read the page " + (dir / "nope.html").string() +
             ": No such file or directory"},
        {"page that never ends", window + R"({"frame": [0, 0, 9, 9], "html": "/dev/zero"}]}]})",
         "applications[0].windows[0].html: cannot read the page /dev/zero: is not a regular "
         "file"},
        {"page that is a folder", window + R"({"frame": [0, 0, 9, 9], "html": "/etc"}]}]})",
         "applications[0].windows[0].html: cannot read the page /etc: is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write("desktop.json", c.json);
        std::string error;
        EXPECT_FALSE(sim::loadDesktopFile(sim(), file, error));
        EXPECT_EQ(error.rfind(file.string() + ": " + c.message, 0), 0u) << error;
    }

    std::string error;
    EXPECT_FALSE(sim::loadDesktopFile(sim(), dir / "absent.json", error));
    EXPECT_EQ(error,
              "cannot open " + (dir / "absent.json").string() + ": No such file or directory");
    // What is no JSON is named by line and column, in the program's own words.
    const struct {
        const char* text;
        const char* message;
    } faults[] = {
        {"{\"screens\": [", "1:14: the file ends before its JSON is complete"},
        {"{\n  \"trusted\": tru\n}",
         "2:17: a value is true, false, null, a number, a text in "
         "double quotes, a list or an object"},
        {"{\"a\": 1,}", "1:9: unexpected \"}\""},
        {"{\"a\" 1}", "1:6: a key is followed by a colon"},
        {"{} x", "1:4: something follows the end of the JSON value"},
        {"{\"axLatency\":\n  -1e999}", "2:3: the number -1e999 is too large"},
        // Cut off anywhere, inside a text, an escape, a character or a word too.
        {"{\"screens\": [{\"fra", "1:19: the file ends before its JSON is complete"},
        {"{\"t\": \"x\\u12", "1:13: the file ends before its JSON is complete"},
        {"{\"t\": \"\xc3", "1:9: the file ends before its JSON is complete"},
        {"{\"t\":\n tr", "2:4: the file ends before its JSON is complete"},
        {"{\"t\": \"a\nb\"}",
         "1:9: a line break or control character inside a text is "
         "written with a backslash"},
    };
    for (const auto& f : faults) {
        const fs::path file = write("bad.json", f.text);
        EXPECT_FALSE(sim::loadDesktopFile(sim(), file, error));
        EXPECT_EQ(error, file.string() + ":" + f.message) << f.text;
    }
}

// The quoted keys in the first {…} at or after `from` in `text`: "{"frame", "visibleFrame"}".
std::set<std::string> keysInBraces(const std::string& text, std::size_t from) {
    std::set<std::string> keys;
    const std::size_t open = text.find('{', from), close = text.find('}', open);
    EXPECT_NE(close, std::string::npos) << text.substr(from, 80);
    if (close == std::string::npos) return keys;
    for (std::size_t q = text.find('"', open); q < close; q = text.find('"', q + 1)) {
        const std::size_t end = text.find('"', q + 1);
        keys.insert(text.substr(q + 1, end - q - 1));
        q = end;
    }
    return keys;
}

// The documentation's table of a desktop file's keys is kept by hand; the reader holds no list
// of its own but the keys it asks for. Each level's documented keys are held against the ones the
// reader names when it refuses an unknown key there, both ways.
TEST_F(DesktopFileTest, TheDocumentedKeysAreTheKeysTheReaderTakes) {
    std::ifstream in(fs::path(LV_SOURCE_DIR) / "docs" / "session-scripts.md");
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string docs = all.substr(all.find("## Desktop files"));
    ASSERT_GT(docs.size(), 100u);
    const auto after = [&](const std::string& anchor) {
        const std::size_t at = docs.find(anchor);
        EXPECT_NE(at, std::string::npos) << anchor;
        return keysInBraces(docs, at == std::string::npos ? 0 : at);
    };
    // The top level is the first table's first column.
    std::set<std::string> top;
    const std::size_t tableEnd = docs.find("\n\n", docs.find("\n| `\""));
    for (std::size_t row = docs.find("\n| `\""); row < tableEnd;
         row = docs.find("\n| `\"", row + 1))
        top.insert(docs.substr(row + 5, docs.find('"', row + 5) - row - 5));
    const std::set<std::string> nativeWindow = after("A window is `{");
    const std::set<std::string> pageWindow = after("elements, or `{");

    // What the reader names at each level, from a refusal of a key nobody asks for.
    const std::string screen = R"("screens": [{"frame": [0, 0, 9, 9]}])";
    const std::string window = "{" + screen + R"(, "applications": [{"windows": [)";
    const auto reader = [&](const std::string& json) {
        std::string error;
        EXPECT_FALSE(sim::loadDesktopFile(sim(), write("keys.json", json), error)) << json;
        const std::size_t has = error.find(" has ");
        EXPECT_NE(has, std::string::npos) << error;
        std::set<std::string> keys;
        std::string list = has == std::string::npos ? "" : error.substr(has + 5);
        list = list.substr(0, list.find(')'));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t comma = std::min(list.find(", ", at), list.size());
            keys.insert(list.substr(at, comma - at));
            at = comma + 2;
        }
        return keys;
    };
    const auto union_ = [](std::set<std::string> a, const std::set<std::string>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const std::set<std::string> readerNative =
        reader(window + R"({"frame": [0, 0, 9, 9], "zz": 0}]}]})");
    const std::set<std::string> readerPage =
        reader(window + R"({"frame": [0, 0, 9, 9], "html": "p.html", "zz": 0}]}]})");
    const struct {
        const char* level;
        std::set<std::string> documented, read;
    } levels[] = {
        {"a desktop", top, reader("{" + screen + R"(, "zz": 0})")},
        {"a screen", after("| `\"screens\"`"),
         reader(R"({"screens": [{"frame": [0, 0, 9, 9], "zz": 0}]})")},
        {"an installed application", after("| `\"installedApplications\"`"),
         reader("{" + screen + R"(, "installedApplications": [{"url": "A.app", "zz": 0}]})")},
        {"an application", after("| `\"applications\"`"),
         reader("{" + screen + R"(, "applications": [{"zz": 0}]})")},
        // A window without "html" asks whether it has one.
        {"a window, either kind", union_(nativeWindow, pageWindow),
         union_(readerNative, readerPage)},
        {"a page window", pageWindow, readerPage},
        {"an element", after("An element is `{"),
         reader(window + R"({"frame": [0, 0, 9, 9], "elements": [{"frame": [0, 0, 9, 9], )" +
                R"("zz": 0}]}]}]})")},
        {"a font", after("`\"font\"` is `{"),
         reader(window + R"({"frame": [0, 0, 9, 9], "elements": [{"frame": [0, 0, 9, 9], )" +
                R"("font": {"zz": 0}}]}]}]})")},
    };
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        EXPECT_FALSE(l.documented.empty());
        EXPECT_EQ(l.documented, l.read);
    }
}

// Files that are not files: a device or a pipe would never end or never begin, a folder has no
// text, and a file past its bound would be read whole.
TEST_F(DesktopFileTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    {
        std::ofstream big(dir / "big.json");
        big << "{\"screens\": [{\"frame\": [0, 0, 9, 9]}], \"defaults\": {\"x\": \""
            << std::string(sim::kMostDesktopBytes, 'x') << "\"}}";
    }
    struct Case {
        fs::path file;
        std::string why;
    };
    const Case cases[] = {{"/dev/zero", "is not a regular file"},
                          {dir / "pipe", "is not a regular file"},
                          {dir, "is a folder"},
                          {dir / "big.json", "is larger than 16 MB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string error;
        EXPECT_FALSE(sim::loadDesktopFile(sim(), c.file, error));
        EXPECT_EQ(error, "cannot open " + c.file.string() + ": " + c.why);
    }
}

}  // namespace
}  // namespace lv::test
