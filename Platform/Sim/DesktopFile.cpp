/*
 * Fills a SimDesktop either from a JSON description on disk or with one fixed browser setup. The
 * loader sets the screens first, then the trusted flag and languages, then adds applications in
 * file order; each one adds its windows through addWindow, which makes a web page or a native
 * window with text elements. The helpers report bad input by throwing, and loadDesktopFile turns a
 * std::exception into a false result with a message that names the file.
 */
#include "Platform/Sim/DesktopFile.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <unicode/unistr.h>

#include "Platform/Sim/SimWebArea.hpp"

namespace lv::sim {

namespace {

using nlohmann::json;

// A value that is not a number also throws, from the JSON library, so a Rect is built from four
// numbers or not at all.
Rect rectFrom(const json& j) {
    if (!j.is_array() || j.size() != 4) throw std::runtime_error("a frame is [x, y, width, height]");
    return Rect(j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>());
}

// ICU's buffer need not end in a null, so the length is passed along with it. That length counts
// UTF-16 units, not characters.
std::u16string utf16(const std::string& s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    return std::u16string(u.getBuffer(), std::size_t(u.length()));
}

void addWindow(SimApp& app, const json& w, const std::filesystem::path& base) {
    const Rect frame = rectFrom(w.at("frame"));
    if (w.contains("html")) {
        WebPageOptions options;
        if (w.contains("title")) options.windowTitle = w["title"].get<std::string>();
        std::filesystem::path page = w["html"].get<std::string>();
        // A relative page path starts at the folder of the desktop file, so the result does not
        // depend on the working directory.
        if (page.is_relative()) page = base / page;
        if (!loadWebPage(app, page, frame, options))
            throw std::runtime_error("cannot read the page " + page.string());
        return;
    }
    auto window = app.addWindow(w.value("title", std::string()), frame);
    for (const json& e : w.value("elements", json::array())) {
        auto element = makeTextElement(e.value("role", std::string("AXTextArea")),
                                       rectFrom(e.at("frame")),
                                       utf16(e.value("value", std::string())));
        if (e.value("secure", false)) {
            element->secure = true;
            element->subrole = "AXSecureTextField";
        }
        window->add(element);
        if (e.value("focused", false)) app.focus(element);
    }
}

}  // namespace

bool loadDesktopFile(SimDesktop& desktop, const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    try {
        // A syntax error throws here, before the desktop is touched. An error further down leaves
        // the parts already applied in place.
        const json j = json::parse(in);
        const std::filesystem::path base = file.parent_path();
        desktop.clearScreens();
        for (const json& s : j.value("screens", json::array())) {
            const Rect frame = rectFrom(s.at("frame"));
            desktop.addScreen(frame, s.contains("visibleFrame")
                                         ? std::optional<Rect>(rectFrom(s["visibleFrame"]))
                                         : std::nullopt);
        }
        desktop.trusted = j.value("trusted", true);
        if (j.contains("preferredLanguages"))
            desktop.preferredLanguages = j["preferredLanguages"].get<std::vector<std::string>>();
        for (const json& a : j.value("applications", json::array())) {
            std::optional<std::string> bundle;
            if (a.contains("bundleIdentifier")) bundle = a["bundleIdentifier"].get<std::string>();
            // The name falls back to the bundle identifier, and to "App" when that is missing too.
            SimApp& app = desktop.addApplication(bundle, a.value("name", bundle.value_or("App")));
            for (const json& w : a.value("windows", json::array())) addWindow(app, w, base);
            if (a.value("frontmost", false)) desktop.activate(app.pid);
        }
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

void buildDefaultDesktop(SimDesktop& desktop, const std::filesystem::path& sourceDir) {
    desktop.clearScreens();
    // The visible frame is 25 points shorter than the screen. The page's window starts at y 25 and
    // is 875 tall, so it ends at 900, the screen's full height.
    desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    desktop.trusted = true;
    SimApp& chrome = desktop.addApplication("com.google.Chrome", "Google Chrome");
    loadWebPage(chrome, sourceDir / "Tests/Fixtures/chrome.html", Rect(0, 25, 1440, 875));
    desktop.activate(chrome.pid);
}

}  // namespace lv::sim
