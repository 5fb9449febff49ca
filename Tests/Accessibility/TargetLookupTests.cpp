#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/LogCapture.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using sim::Fault;
using sim::SimElement;
using sim::SimTextElement;

constexpr const char* kPDFLine =
    "[targetLookup] Chromium PDF document detected -> unsupported (fallback to OCR)";
constexpr const char* kWebAreaLine = "[targetLookup] Chromium webArea returned nil -> emptySpace";

// The outcome in one word, with the text when something was found.
std::string shown(const TargetLookupResult& result) {
    switch (result.kind()) {
        case TargetLookupResult::Kind::found:
            return "found: " + toUtf8(result.target()->text);
        case TargetLookupResult::Kind::emptySpace:
            return "emptySpace";
        case TargetLookupResult::Kind::unsupported:
            return "unsupported";
    }
    return "?";
}

const std::u16string kNotes = u"Alpha beta gamma. Second sentence here. Third one ends it.";

class TargetLookupTest : public SimTest {
protected:
    TargetLookupResult lookup(Point point, std::optional<pid_t> pid = std::nullopt,
                              SelectionUnit unit = SelectionUnit::sentence()) {
        return reader.targetLookup(point, unit, pid);
    }
    // An application in front with one window and a text area holding `text`.
    std::shared_ptr<SimTextElement> editor(sim::SimApp& app, Rect frame,
                                           std::u16string text = kNotes) {
        auto window = app.addWindow("Document", frame);
        auto area = window->add(sim::makeTextElement("AXTextArea", frame, std::move(text)));
        sim().activate(app.pid);
        return area;
    }
    static Point pointAt(SimTextElement& area, std::u16string_view needle) {
        const auto at = area.value().find(needle);
        EXPECT_NE(at, std::u16string::npos);
        Rect box = area.layout().boxOf(std::int64_t(at));
        return Point{area.frame.origin.x + box.midX(), area.frame.origin.y + box.midY()};
    }
    std::string logged() {
        sim().dispatch().runUntilIdle();
        std::string out;
        for (const auto& line : log->lines("[targetLookup]"))
            out += line + "\n";
        return out;
    }

    AccessibilityReader reader;
    std::unique_ptr<LogCapture> log;
};

// --- Before any accessibility message ------------------------------------------------------------

TEST_F(TargetLookupTest, NoProcessToAskIsEmptySpaceWithoutAnyMessage) {
    sim::SimApp& textEdit = sim().addApplication("com.apple.TextEdit", "TextEdit");
    auto area = editor(textEdit, Rect(100, 100, 600, 200));
    const Point point = pointAt(*area, u"Second");
    ASSERT_EQ(shown(lookup(point)), "found: Second sentence here.");

    struct Case {
        const char* name;
        std::optional<pid_t> frontmost;
        std::optional<pid_t> asked;
    };
    const Case cases[] = {
        {"no frontmost application", std::nullopt, std::nullopt},
        {"this program in front", sim().ownPid, std::nullopt},
        {"this program asked for by name", textEdit.pid, sim().ownPid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().frontmostPid = c.frontmost;
        sim().clearCalls();
        EXPECT_EQ(shown(lookup(point, c.asked)), "emptySpace");
        EXPECT_TRUE(sim().calls().empty()) << sim().calls().front().name;
    }
}

TEST_F(TargetLookupTest, FailedHitTestIsUnsupported) {
    sim::SimApp& textEdit = sim().addApplication("com.apple.TextEdit", "TextEdit");
    auto area = editor(textEdit, Rect(100, 100, 600, 200));
    const Point point = pointAt(*area, u"Second");

    textEdit.element->faults.insert_or_assign("elementAtPosition", Fault::fail);
    EXPECT_EQ(shown(lookup(point)), "unsupported") << "the hit test fails";
    textEdit.element->faults.clear();

    EXPECT_EQ(shown(lookup(Point{1000, 700})), "unsupported") << "no element at the point";
    EXPECT_EQ(shown(lookup(point, pid_t(9999))), "unsupported") << "the process has gone";

    sim().trusted = false;
    EXPECT_EQ(shown(lookup(point)), "unsupported") << "the permission was withdrawn";
    sim().trusted = true;
    EXPECT_EQ(shown(lookup(point)), "found: Second sentence here.");
}

TEST_F(TargetLookupTest, HitInAnotherProcessIsEmptySpace) {
    sim::SimApp& textEdit = sim().addApplication("com.apple.TextEdit", "TextEdit");
    auto area = editor(textEdit, Rect(100, 100, 600, 200));
    const Point point = pointAt(*area, u"Second");

    // Another application's window lies over the text.
    sim::SimApp& notes = sim().addApplication("com.example.notes", "Notes");
    notes.addWindow("Overlapping", Rect(50, 50, 400, 400));
    sim().activate(notes.pid);
    EXPECT_EQ(shown(lookup(point, textEdit.pid)), "emptySpace");

    sim().activate(textEdit.pid);
    EXPECT_EQ(shown(lookup(point, textEdit.pid)), "found: Second sentence here.");

    // A hit whose process cannot be read counts as another process.
    area->faults.insert_or_assign("pid", Fault::fail);
    EXPECT_EQ(shown(lookup(point, textEdit.pid)), "emptySpace");
}

// --- The generic walk --------------------------------------------------------------------------

TEST_F(TargetLookupTest, NothingIsReadFromOrAroundAPasswordField) {
    sim::SimApp& app = sim().addApplication("com.example.notes", "Notes");
    // A readable text area with a password field laid over its first line.
    auto area = editor(app, Rect(100, 100, 600, 200),
                       u"Readable words cover the whole first line of this area. And more.");
    auto field =
        area->add(sim::makeTextElement("AXTextField", Rect(100, 100, 300, 20), u"hunter2"));
    field->secure = true;
    field->subrole = "AXSecureTextField";
    const Point point{200, 110};

    EXPECT_EQ(shown(lookup(point)), "emptySpace");

    // An element inside the field that holds no text itself meets the field on the way up.
    field->add(sim::makeElement("AXGroup", Rect(150, 100, 100, 20)));
    EXPECT_EQ(shown(lookup(point)), "emptySpace");

    // Without its subrole the field reads as nothing and the walk reaches the area above it,
    // which is what the password check stops.
    field->subrole.clear();
    EXPECT_EQ(shown(lookup(point)),
              "found: Readable words cover the whole first line of this area.");
}

TEST_F(TargetLookupTest, GenericWalkVisitsTheHitAndElevenAncestors) {
    struct Case {
        const char* bundle;
        int groupsAbove;  // nested groups between the text area and the hit
        const char* expected;
    };
    const Case cases[] = {
        {"com.apple.TextEdit", 0, "found: Second sentence here."},
        {"com.apple.TextEdit", 11, "found: Second sentence here."},  // the area is the 12th
        {"com.apple.TextEdit", 12, "emptySpace"},                    // the area is the 13th
        // A Chromium-family window without a web area (its address bar) goes the generic way.
        {"com.google.Chrome", 3, "found: Second sentence here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " with " + std::to_string(c.groupsAbove) + " groups");
        sim::SimApp& app = sim().addApplication(c.bundle, "App");
        auto area = editor(app, Rect(100, 100, 600, 200));
        std::shared_ptr<SimElement> top = area;
        for (int i = 0; i < c.groupsAbove; ++i)
            top = top->add(sim::makeElement("AXGroup", area->frame));
        const Point point = pointAt(*area, u"Second");
        EXPECT_EQ(shown(lookup(point)), c.expected);

        // The click path's form answers the same target, or none.
        auto target = reader.target(point, SelectionUnit::sentence(), std::nullopt);
        EXPECT_EQ(target ? "found: " + toUtf8(target->text) : std::string("emptySpace"),
                  c.expected);
    }
}

TEST_F(TargetLookupTest, UnreadableContentIsUnsupportedByIdentifierOrRole) {
    struct Case {
        std::optional<std::string> bundle;
        const char* hitRole;
        const char* expected;
    };
    const Case cases[] = {
        {"com.apple.Preview", "AXGroup", "unsupported"},
        {"com.adobe.Acrobat.Pro", "AXGroup", "unsupported"},
        {"com.adobe.Reader", "AXGroup", "unsupported"},
        {"com.readdle.PDFExpert-Mac", "AXGroup", "unsupported"},
        // The identifier tests are case-sensitive.
        {"com.example.pdfviewer", "AXGroup", "emptySpace"},
        {"com.apple.preview", "AXGroup", "emptySpace"},
        {"com.example.acrobat.reader", "AXGroup", "emptySpace"},
        {"com.example.notes", "AXLayoutArea", "unsupported"},
        {"com.example.notes", "AXPage", "unsupported"},
        {"com.example.notes", "AXImage", "unsupported"},
        {"com.example.notes", "AXCanvas", "unsupported"},
        {"com.example.notes", "AXUnknown", "unsupported"},
        {"com.example.notes", "AXPlugin", "unsupported"},
        {"com.example.notes", "AXEmbeddedObject", "unsupported"},
        {"com.example.notes", "AXGroup", "emptySpace"},
        {std::nullopt, "AXGroup", "emptySpace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle.value_or("<no identifier>") + " / " + c.hitRole);
        sim::SimApp& app = sim().addApplication(c.bundle, "Viewer");
        auto window = app.addWindow("Document", Rect(100, 100, 600, 400));
        window->add(sim::makeElement(c.hitRole, Rect(150, 150, 300, 200)));
        sim().activate(app.pid);
        EXPECT_EQ(shown(lookup(Point{200, 200})), c.expected);
    }

    // Readable text in a PDF viewer is read like any other.
    sim::SimApp& preview = sim().addApplication("com.apple.Preview", "Preview");
    auto area = editor(preview, Rect(100, 100, 600, 200));
    EXPECT_EQ(shown(lookup(pointAt(*area, u"Third"))), "found: Third one ends it.");
}

// --- Web areas -----------------------------------------------------------------------------------

// A short first paragraph inside a nested block, then empty page below it.
constexpr std::string_view kShortPage =
    "<html><head><title>Doc</title></head><body>"
    "<div><p>Short line here. Another one.</p></div>"
    "</body></html>";

TEST_F(TargetLookupTest, WebAreaWithoutTextIsPDFOrEmptySpaceAndNeverWalked) {
    log = std::make_unique<LogCapture>(sim());
    struct Case {
        const char* url;
        bool pdf;
    };
    const Case cases[] = {
        {"chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html", true},
        {"https://example.com/files/REPORT.PDF", true},
        {"https://example.com/pdf/view?id=3", true},
        // The viewer identifier and "/pdf" are case-sensitive.
        {"https://example.com/MHJFBMDGCFJBBPAEOJOFOHOEFGIEHJAI/index.html", false},
        {"https://example.com/PDF/view?id=3", false},
        {"https://example.com/article.html", false},
    };
    for (const Case& c : cases) {
        sim::SimApp& chrome = sim().addApplication("com.google.Chrome", "Google Chrome");
        auto web = sim::loadWebPageFromString(chrome, kShortPage, Rect(0, 25, 1440, 875),
                                              {.url = std::string(c.url)});
        ASSERT_TRUE(web);
        sim().activate(chrome.pid);
        const Rect line = *web->boundsOfText(u"Short line here. Another one.");
        // Below the text the hit is the web area itself; beside the short line it is the
        // paragraph, whose page address only the cached web area knows.
        const Point below{700, 600};
        const Point beside{1200, line.midY()};
        for (Point point : {below, beside}) {
            SCOPED_TRACE(std::string(c.url) + (point == below ? " below" : " beside"));
            log->clear();
            sim().clearCalls();
            EXPECT_EQ(shown(lookup(point)), c.pdf ? "unsupported" : "emptySpace");
            EXPECT_EQ(logged(), std::string(c.pdf ? kPDFLine : kWebAreaLine) + "\n");
            // The web area answered for the point: no generic read was tried.
            EXPECT_EQ(sim().callCount("AXRangeForPosition"), 0u);
        }
        // On the text itself the page answers as usual and nothing is logged here.
        log->clear();
        EXPECT_EQ(shown(lookup(*web->centerOfText(u"line"))), "found: Short line here.");
        EXPECT_EQ(logged(), "");
    }
}

TEST_F(TargetLookupTest, WebImagesAndPasswordFieldsAreNotText) {
    log = std::make_unique<LogCapture>(sim());
    sim::SimApp& chrome = sim().addApplication("com.google.Chrome", "Google Chrome");
    auto web = sim::loadWebPageFromString(
        chrome,
        "<html><body><p>A caption above.</p><img alt=\"A cat\" width=\"200\" height=\"150\">"
        "<p><input type=\"password\" value=\"hunter2\"></p></body></html>",
        Rect(0, 25, 1440, 875), {.url = std::string("https://example.com/cats.html")});
    sim().activate(chrome.pid);

    // An image: the web strategy declines without claiming the point, the generic walk finds
    // no text, and the image's role decides. Nothing is logged on that road.
    auto image = web->findByRole("AXImage").at(0);
    sim().clearCalls();
    EXPECT_EQ(shown(lookup(Point{image->frame.midX(), image->frame.midY()})), "unsupported");
    EXPECT_EQ(logged(), "");
    EXPECT_GT(sim().callCount("AXRangeForPosition"), 0u);

    // A password field of the page stays inside the web area's answer.
    auto field = web->findByRole("AXTextField").at(0);
    ASSERT_EQ(field->subrole, "AXSecureTextField");
    EXPECT_EQ(shown(lookup(Point{field->frame.midX(), field->frame.midY()})), "emptySpace");
    EXPECT_EQ(logged(), std::string(kWebAreaLine) + "\n");
}

}  // namespace
}  // namespace lv::test
