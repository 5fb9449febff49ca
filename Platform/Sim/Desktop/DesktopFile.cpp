#include "Platform/Sim/Desktop/DesktopFile.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

namespace {

using nlohmann::json;

// A frame of real geometry: four numbers, none beyond kLargestCoordinate in size, widths and
// heights not negative. Anything else would make every position on it meaningless.
Rect rectFrom(const json& j) {
    if (!j.is_array() || j.size() != 4)
        throw std::runtime_error("a frame is [x, y, width, height]");
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number()) throw std::runtime_error("a frame holds four numbers");
        v[i] = j[i].get<double>();
        if (!(std::abs(v[i]) <= kLargestCoordinate))
            throw std::runtime_error("a frame's numbers lie within ±" +
                                     std::to_string(std::int64_t(kLargestCoordinate)));
    }
    if (v[2] < 0 || v[3] < 0)
        throw std::runtime_error("a frame's width and height are not negative");
    return Rect(v[0], v[1], v[2], v[3]);
}

// A list under `key`; absent means empty, anything but a list is refused.
const json& listAt(const json& j, const char* key) {
    static const json empty = json::array();
    if (!j.contains(key)) return empty;
    const json& list = j[key];
    if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    return list;
}

const json& objectIn(const json& j, const char* what) {
    if (!j.is_object()) throw std::runtime_error(std::string(what) + " is not an object");
    return j;
}

platform::PropertyValue propertyFrom(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        platform::PropertyValue::Array out;
        for (const json& e : value)
            out.push_back(propertyFrom(e));
        return out;
    }
    throw std::runtime_error("a default is a Boolean, a number, a text or a list of them");
}

// A native element's face: {"family": "…", "size": points, "bold": …, "italic": …}; what is left
// out keeps the system-like default.
TextStyle fontFrom(const json& f) {
    objectIn(f, "a font");
    TextStyle style;
    style.family = f.value("family", style.family);
    style.size = f.value("size", style.size);
    if (!std::isfinite(style.size) || style.size <= 0 || style.size > 2000)
        throw std::runtime_error("a font size is a number of points above 0 and at most 2000");
    style.bold = f.value("bold", false);
    style.italic = f.value("italic", false);
    return style;
}

// A screen's pixels per point: a Retina display's 2 unless the file says 1, as the displays a
// Mac drives are one or the other.
double backingScaleFrom(const json& screen) {
    if (!screen.contains("backingScaleFactor")) return 2;
    const json& scale = screen["backingScaleFactor"];
    if (!scale.is_number() || (scale.get<double>() != 1 && scale.get<double>() != 2))
        throw std::runtime_error("\"backingScaleFactor\" is 1 or 2");
    return scale.get<double>();
}

void addWindow(SimApp& app, const json& w, const std::filesystem::path& base) {
    objectIn(w, "a window");
    const Rect frame = rectFrom(w.at("frame"));
    if (w.contains("html")) {
        WebPageOptions options;
        if (w.contains("title")) options.windowTitle = w["title"].get<std::string>();
        if (w.contains("url")) options.url = w["url"].get<std::string>();
        std::filesystem::path page = w["html"].get<std::string>();
        if (page.is_relative()) page = base / page;
        if (!loadWebPage(app, page, frame, options))
            throw std::runtime_error("cannot read the page " + page.string());
        return;
    }
    const std::string title = w.value("title", std::string());
    auto window = app.addWindow(title, frame);
    window->values.insert_or_assign("AXTitle", AXValue(toUtf16(title)));  // titles may be any text
    for (const json& e : listAt(w, "elements")) {
        objectIn(e, "an element");
        auto element =
            makeTextElement(e.value("role", std::string("AXTextArea")), rectFrom(e.at("frame")),
                            toUtf16(e.value("value", std::string())));
        if (e.value("secure", false)) {
            element->secure = true;
            element->subrole = "AXSecureTextField";
        }
        element->fieldId = e.value("id", std::string());
        if (e.contains("font")) element->setFont(fontFrom(e["font"]));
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
        const json j = json::parse(in);
        objectIn(j, "the desktop");
        const std::filesystem::path base = file.parent_path();
        // Every conversion to the bottom-left coordinates needs a primary screen.
        if (listAt(j, "screens").empty()) throw std::runtime_error("a desktop needs a screen");
        desktop.clearScreens();
        for (const json& s : listAt(j, "screens")) {
            const Rect frame = rectFrom(objectIn(s, "a screen").at("frame"));
            if (frame.width() <= 0 || frame.height() <= 0)
                throw std::runtime_error("a screen needs a positive width and height");
            desktop.addScreen(frame,
                              s.contains("visibleFrame")
                                  ? std::optional<Rect>(rectFrom(s["visibleFrame"]))
                                  : std::nullopt,
                              backingScaleFrom(s));
        }
        desktop.trusted = j.value("trusted", true);
        desktop.axLatency = j.value("axLatency", desktop.axLatency);
        if (!(desktop.axLatency >= 0)) throw std::runtime_error("axLatency must not be negative");
        const json globals = j.value("globalDefaults", json::object());
        for (const auto& [key, value] : objectIn(globals, "\"globalDefaults\"").items())
            desktop.setGlobalDefault(key, propertyFrom(value));
        // Settings the user made earlier, in the program's own domain.
        const json defaults = j.value("defaults", json::object());
        for (const auto& [key, value] : objectIn(defaults, "\"defaults\"").items())
            desktop.services().defaults->set(key, propertyFrom(value));
        if (j.contains("preferredLanguages"))
            desktop.preferredLanguages = j["preferredLanguages"].get<std::vector<std::string>>();
        const std::string appearance = j.value("appearance", std::string("light"));
        if (appearance != "light" && appearance != "dark")
            throw std::runtime_error("\"appearance\" is \"light\" or \"dark\"");
        desktop.windows().setDarkAppearance(appearance == "dark");
        desktop.windows().setReduceMotion(j.value("reduceMotion", false));
        // Applications on disk: what the workspace finds by identifier, with their names; an
        // icon is the bundle's Contents/Resources/AppIcon.png.
        for (const json& i : listAt(j, "installedApplications")) {
            objectIn(i, "an installed application");
            SimDesktop::InstalledApp installed;
            installed.url = i.at("url").get<std::string>();
            if (installed.url.is_relative()) installed.url = base / installed.url;
            if (i.contains("bundleIdentifier"))
                installed.bundleIdentifier = i["bundleIdentifier"].get<std::string>();
            if (i.contains("name")) installed.localizedName = i["name"].get<std::string>();
            desktop.installedApps.push_back(std::move(installed));
        }
        for (const json& a : listAt(j, "applications")) {
            objectIn(a, "an application");
            std::optional<std::string> bundle;
            if (a.contains("bundleIdentifier")) bundle = a["bundleIdentifier"].get<std::string>();
            SimApp& app = desktop.addApplication(bundle, a.value("name", bundle.value_or("App")));
            for (const json& w : listAt(a, "windows"))
                addWindow(app, w, base);
            if (a.value("frontmost", false)) desktop.activate(app.pid);
        }
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

std::shared_ptr<SimWebArea> buildDefaultDesktop(SimDesktop& desktop,
                                                const std::filesystem::path& sourceDir) {
    return buildDefaultDesktopWithPage(desktop, sourceDir / "Tests/Fixtures/chrome.html");
}

std::shared_ptr<SimWebArea> buildDefaultDesktopWithPage(SimDesktop& desktop,
                                                        const std::filesystem::path& page) {
    desktop.clearScreens();
    desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    desktop.trusted = true;
    // A returning user: the welcome window was seen and closed once.
    desktop.services().defaults->set("hasSeenWelcome", true);
    desktop.axLatency = kDefaultAXLatency;
    SimApp& chrome = desktop.addApplication("com.google.Chrome", "Google Chrome");
    auto area = loadWebPage(chrome, page, Rect(0, 25, 1440, 875));
    desktop.activate(chrome.pid);
    return area;
}

}  // namespace lv::sim
