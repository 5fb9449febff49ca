/*
 * Runs the text lookup end to end against a known page in a live Chrome window. It finds the
 * window by title, collects its accessibility elements once, then for each fixture locates a word
 * on screen and asks the reader what text lies at that word's centre. The answer's text and
 * rectangle count decide pass or fail. Permission, a running Chrome and the fixture window are
 * needed before any fixture is tried.
 */
#include "Accessibility/ChromeVerification.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"

namespace lv::ChromeVerification {

using platform::AXElement;

namespace {

constexpr const char* kBundleID = "com.google.Chrome";
constexpr const char16_t* kWindowTitle = u"Lumivane Chrome Test";
// Bounds on the walk through the window: depths 0 to 24 are visited, and collecting stops at 400
// elements. Fixture nodes beyond either bound are reported as failures.
constexpr int kMaxDepth = 24;
constexpr std::size_t kMaxElements = 400;

struct Fixture {
    // Must equal the element's whole AXValue, since nodes are found by exact comparison. The
    // expected text may be longer than this, as a sentence can run across several nodes: "bold
    // text" expects the full sentence around it.
    std::u16string nodeText;
    std::u16string needle;
    SelectionUnit unit;
    std::u16string expected;
    // A lower bound, because the number of lines depends on how the page wraps. The long sentence
    // needs at least 2, so the window must be narrow enough to wrap it.
    std::size_t minimumRects;
};

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> table = {
        {u"I like dogs. Cats are cute too. I have three cats.", u"cute", SelectionUnit::sentence(),
         u"Cats are cute too.", 1},
        {u"I like dogs. Cats are cute too. I have three cats.", u"cute", SelectionUnit::paragraph(),
         u"I like dogs. Cats are cute too. I have three cats.", 1},
        {u"bold text", u"bold", SelectionUnit::sentence(),
         u"This sentence has bold text and a link inside it.", 1},
        {u"link inside it", u"inside", SelectionUnit::paragraph(),
         u"This sentence has bold text and a link inside it. This is the next sentence.", 1},
        {u"고양이가 귀엽습니다. 🐈 다음 문장에는 이모지가 있습니다! 세 번째 문장입니다.", u"이모지",
         SelectionUnit::sentence(), u"🐈 다음 문장에는 이모지가 있습니다!", 1},
        {u"This longer sentence wraps across several visual lines so that the highlight should "
         u"follow only the selected text. Another sentence follows.",
         u"longer", SelectionUnit::sentence(),
         u"This longer sentence wraps across several visual lines so that the highlight should "
         u"follow only the selected text.",
         2},
    };
    return table;
}

// Collects in document order, parent before children. The size test runs on entry, so once the
// list is full the remaining calls return without reading any children.
void visit(const AXElement& element, int depth, std::vector<AXElement>& out) {
    if (depth > kMaxDepth || out.size() >= kMaxElements) return;
    out.push_back(element);
    for (const AXElement& child :
         ax::elements(element, "AXChildren").value_or(std::vector<AXElement>{}))
        visit(child, depth + 1, out);
}

// Gives a quoted, comma-separated list for the log; a missing element or a failed query prints as
// "[]".
std::string parameterNames(const std::optional<AXElement>& element) {
    std::string out = "[";
    if (element) {
        auto names = platform::accessibility().parameterizedAttributeNames(*element);
        if (names)
            for (std::size_t i = 0; i < names->size(); ++i)
                out += (i ? ", \"" : "\"") + (*names)[i] + "\"";
    }
    return out + "]";
}

}  // namespace

std::int32_t run(const std::function<void(const std::string&)>& logLine) {
    auto log = [&](const std::string& line) {
        if (logLine)
            logLine(line);
        else
            std::printf("%s\n", line.c_str());
    };
    AccessibilityReader reader;
    auto& ax = platform::accessibility();
    const bool trusted = ax.isProcessTrusted(false);
    log(std::string("Accessibility permission: ") + (trusted ? "true" : "false"));
    if (!trusted) return 2;

    std::optional<platform::RunningApplication> chrome;
    for (const auto& app : platform::workspace().runningApplications())
        if (app.bundleIdentifier == std::string(kBundleID)) {
            chrome = app;
            break;
        }
    if (!chrome) return 2;
    // Must come before the window is read, because Chromium exposes its page content only after
    // being asked.
    reader.prepare(chrome->processIdentifier, std::string(kBundleID));
    const AXElement appElement = ax.application(chrome->processIdentifier);

    std::optional<AXElement> window;
    // A substring test, so extra text around the page title in the window title does no harm. The
    // first matching window wins.
    for (const AXElement& w :
         ax::elements(appElement, "AXWindows").value_or(std::vector<AXElement>{}))
        if (ax::string(w, "AXTitle").value_or(u"").find(kWindowTitle) != std::u16string::npos) {
            window = w;
            break;
        }
    if (!window) {
        log("Open Tests/Fixtures/chrome.html in the active Chrome tab first.");
        return 2;
    }

    std::vector<AXElement> elements;
    // One snapshot serves every fixture, so the page must stay loaded and unchanged during the
    // run.
    visit(*window, 0, elements);

    int failures = 0;
    for (const Fixture& f : fixtures()) {
        std::optional<AXElement> node;
        for (const AXElement& e : elements)
            if (ax::string(e, "AXValue") == f.nodeText) {
                node = e;
                break;
            }
        std::optional<Rect> box;
        if (node) {
            // Offsets count UTF-16 units, as the accessibility range does. In the first fixture
            // "cute" starts at 22, giving the range {22, 4}.
            const auto at = f.nodeText.find(f.needle);
            if (at != std::u16string::npos)
                box = reader.bounds(*node, Range{std::int64_t(at), std::int64_t(f.needle.size())});
        }
        // Reached when the node, the word or its bounds could not be found. It counts as a
        // failure, and the remaining fixtures still run.
        if (!box) {
            log("FAIL: fixture node / bounds: " + toUtf8(f.needle));
            ++failures;
            continue;
        }

        const Point centre{box->midX(), box->midY()};
        const double started = platform::dispatch().uptime();
        // Without a process id the lookup goes to the frontmost application, so Chrome has to be
        // in front with the word visible.
        auto result = reader.targetLookup(centre, f.unit, std::nullopt);
        const double elapsed = platform::dispatch().uptime() - started;
        // Whole milliseconds, rounded down: 0.0129 s is logged as 12.
        const long long millis = static_cast<long long>(std::trunc(elapsed * 1000));

        const auto& target = result.target();
        // The text must match exactly, including punctuation and the absence of surrounding
        // spaces.
        const bool pass =
            target && target->text == f.expected && target->rects.size() >= f.minimumRects;
        log(std::string(pass ? "PASS" : "FAIL") + ": " + toUtf8(f.needle) + " " +
            f.unit.caseName() + ", " + std::to_string(millis) +
            "ms, rects=" + std::to_string(target ? target->rects.size() : 0) +
            ", text=" + (target ? toUtf8(target->text) : std::string("nil")));
        if (!pass) {
            ++failures;
            // The node is known to exist here, since its bounds were measured; its parameterised
            // attributes show what the browser offered for the lookup.
            log("Node parameters: " + parameterNames(node));
        }
    }
    return failures > 0 ? 1 : 0;
}

}  // namespace lv::ChromeVerification
