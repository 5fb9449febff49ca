#include "Platform/Sim/Desktop/DesktopFile.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string_view>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/InputFile.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

namespace {

using nlohmann::json;

// Every key each level of a desktop file may hold. A key missing here is refused where it
// stands, so a misspelt key says so instead of silently changing nothing: a new key is added
// to its level here and read below.
constexpr std::string_view kDesktopKeys[] = {
    "screens",        "trusted",      "axLatency",
    "globalDefaults", "defaults",     "preferredLanguages",
    "appearance",     "reduceMotion", "installedApplications",
    "openPanel",      "applications"};
constexpr std::string_view kScreenKeys[] = {"frame", "visibleFrame", "backingScaleFactor"};
constexpr std::string_view kInstalledAppKeys[] = {"url", "bundleIdentifier", "name"};
constexpr std::string_view kApplicationKeys[] = {"bundleIdentifier", "name", "frontmost",
                                                 "windows"};
constexpr std::string_view kWindowKeys[] = {"title", "frame", "elements"};
constexpr std::string_view kPageWindowKeys[] = {"title", "frame", "html", "url"};
constexpr std::string_view kElementKeys[] = {"role", "frame", "value",  "secure",
                                             "id",   "font",  "focused"};
constexpr std::string_view kFontKeys[] = {"family", "size", "bold", "italic"};

// Accessibility calls that take longer than this would be a hung application, not a slow one.
constexpr double kLongestAXLatency = 10;
// No desktop needs deeper nesting; a bound keeps every walk over the parsed value short.
constexpr int kDeepestNesting = 32;

std::string kindOf(const json& j) {
    switch (j.type()) {
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string:
            return "a string";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::null:
            return "null";
        default:
            return "a number";
    }
}

// A value of the file with its place in it ("applications[0].windows[1].frame"), so that
// every refusal says where.
class Field {
public:
    Field(const json& value, std::string place) : value_(value), place_(std::move(place)) {}

    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(place_.empty() ? why : place_ + ": " + why);
    }
    void need(bool holds, const char* kind) const {
        if (!holds) fail(std::string(kind) + " is needed, found " + kindOf(value_));
    }

    // An object holding no key but `known`; `what` names it in the refusal.
    const Field& object(std::span<const std::string_view> known, const char* what) const {
        need(value_.is_object(), "an object");
        for (const auto& [key, unused] : value_.items()) {
            if (std::find(known.begin(), known.end(), key) != known.end()) continue;
            std::string list;
            for (auto k : known)
                list += (list.empty() ? "" : ", ") + std::string(k);
            at(key).fail(std::string("unknown key (") + what + " has " + list + ")");
        }
        return *this;
    }

    bool has(const char* key) const { return value_.contains(key); }
    Field at(const std::string& key) const {
        return Field(value_.at(key), place_.empty() ? key : place_ + "." + key);
    }
    Field item(std::size_t i) const {
        return Field(value_.at(i), place_ + "[" + std::to_string(i) + "]");
    }
    Field required(const char* key, const char* what) const {
        if (!has(key)) fail(std::string(what) + " needs \"" + key + "\"");
        return at(key);
    }
    // The items of a list; an absent key is an empty list.
    std::vector<Field> list(const char* key) const {
        std::vector<Field> items;
        if (!has(key)) return items;
        const Field l = at(key);
        l.need(l.value_.is_array(), "a list");
        for (std::size_t i = 0; i < l.value_.size(); ++i)
            items.push_back(l.item(i));
        return items;
    }

    std::string text() const {
        need(value_.is_string(), "a string");
        return value_.get<std::string>();
    }
    bool flag() const {
        need(value_.is_boolean(), "true or false");
        return value_.get<bool>();
    }
    double number(double least, double most, const char* unit) const {
        need(value_.is_number(), "a number");
        const double v = value_.get<double>();
        if (!(v >= least && v <= most)) {
            std::ostringstream bounds;
            bounds << "a number from " << least << " to " << most << unit << " is needed, found "
                   << value_.dump();
            fail(bounds.str());
        }
        return v;
    }
    std::string text(const char* key, std::string absent) const {
        return has(key) ? at(key).text() : absent;
    }
    bool flag(const char* key, bool absent) const { return has(key) ? at(key).flag() : absent; }

    const json& value() const { return value_; }

private:
    const json& value_;
    std::string place_;
};

// A frame of real geometry: four numbers, none beyond kLargestCoordinate in size, widths and
// heights not negative. Anything else would make every position on it meaningless.
Rect rectFrom(const Field& f) {
    if (!f.value().is_array() || f.value().size() != 4) f.fail("a frame is [x, y, width, height]");
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!f.value()[i].is_number()) f.fail("a frame holds four numbers");
        v[i] = f.value()[i].get<double>();
        if (!(std::abs(v[i]) <= kLargestCoordinate))
            f.fail("a frame's numbers lie within ±" +
                   std::to_string(std::int64_t(kLargestCoordinate)));
    }
    if (v[2] < 0 || v[3] < 0) f.fail("a frame's width and height are not negative");
    return Rect(v[0], v[1], v[2], v[3]);
}

platform::PropertyValue propertyFrom(const Field& f) {
    const json& value = f.value();
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        platform::PropertyValue::Array out;
        for (std::size_t i = 0; i < value.size(); ++i)
            out.push_back(propertyFrom(f.item(i)));
        return out;
    }
    f.fail("a default is a Boolean, a number, a text or a list of them");
}

// A native element's face: {"family": "…", "size": points, "bold": …, "italic": …}; what is left
// out keeps the system-like default.
TextStyle fontFrom(const Field& f) {
    f.object(kFontKeys, "a font");
    TextStyle style;
    style.family = f.text("family", style.family);
    if (f.has("size")) {
        const Field size = f.at("size");
        size.need(size.value().is_number(), "a number");
        style.size = size.value().get<double>();
        if (!(style.size > 0 && style.size <= 2000))
            size.fail("a font size is a number of points above 0 and at most 2000");
    }
    style.bold = f.flag("bold", false);
    style.italic = f.flag("italic", false);
    return style;
}

// A screen's pixels per point: a Retina display's 2 unless the file says 1, as the displays a
// Mac drives are one or the other.
double backingScaleFrom(const Field& screen) {
    if (!screen.has("backingScaleFactor")) return 2;
    const Field scale = screen.at("backingScaleFactor");
    if (!scale.value().is_number() ||
        (scale.value().get<double>() != 1 && scale.value().get<double>() != 2))
        scale.fail("\"backingScaleFactor\" is 1 or 2");
    return scale.value().get<double>();
}

void addWindow(SimApp& app, const Field& w, const std::filesystem::path& base) {
    const bool page = w.value().is_object() && w.has("html");
    w.object(page ? std::span<const std::string_view>(kPageWindowKeys)
                  : std::span<const std::string_view>(kWindowKeys),
             page ? "a page window" : "a window");
    const Rect frame = rectFrom(w.required("frame", "a window"));
    if (page) {
        WebPageOptions options;
        if (w.has("title")) options.windowTitle = w.at("title").text();
        if (w.has("url")) options.url = w.at("url").text();
        const Field html = w.at("html");
        std::filesystem::path file = html.text();
        if (file.is_relative()) file = base / file;
        std::string why;
        if (!loadWebPage(app, file, frame, options, &why))
            html.fail("cannot read the page " + file.string() + ": " + why);
        return;
    }
    const std::string title = w.text("title", std::string());
    auto window = app.addWindow(title, frame);
    window->values.insert_or_assign("AXTitle", AXValue(toUtf16(title)));  // titles may be any text
    for (const Field& e : w.list("elements")) {
        e.object(kElementKeys, "an element");
        auto element = makeTextElement(e.text("role", "AXTextArea"),
                                       rectFrom(e.required("frame", "an element")),
                                       toUtf16(e.text("value", std::string())));
        if (e.flag("secure", false)) {
            element->secure = true;
            element->subrole = "AXSecureTextField";
        }
        element->fieldId = e.text("id", std::string());
        if (e.has("font")) element->setFont(fontFrom(e.at("font")));
        window->add(element);
        if (e.flag("focused", false)) app.focus(element);
    }
}

// Parses JSON no deeper than kDeepestNesting.
json parseNested(const std::string& text) {
    return json::parse(text, [](int depth, json::parse_event_t, json&) {
        if (depth > kDeepestNesting)
            throw std::runtime_error("nested deeper than " + std::to_string(kDeepestNesting) +
                                     " levels");
        return true;
    });
}

}  // namespace

bool loadDesktopFile(SimDesktop& desktop, const std::filesystem::path& file, std::string& error) {
    std::string why;
    const auto text = readInputFile(file, kMostDesktopBytes, why);
    if (!text) {
        error = "cannot open " + file.string() + ": " + why;
        return false;
    }
    try {
        const json j = parseNested(*text);
        const Field top(j, "");
        top.object(kDesktopKeys, "a desktop");
        const std::filesystem::path base = file.parent_path();
        // Every conversion to the bottom-left coordinates needs a primary screen.
        const auto screens = top.list("screens");
        if (screens.empty()) top.fail("a desktop needs a screen");
        desktop.clearScreens();
        for (const Field& s : screens) {
            s.object(kScreenKeys, "a screen");
            const Field frameField = s.required("frame", "a screen");
            const Rect frame = rectFrom(frameField);
            if (frame.width() <= 0 || frame.height() <= 0)
                frameField.fail("a screen needs a positive width and height");
            desktop.addScreen(frame,
                              s.has("visibleFrame")
                                  ? std::optional<Rect>(rectFrom(s.at("visibleFrame")))
                                  : std::nullopt,
                              backingScaleFrom(s));
        }
        desktop.trusted = top.flag("trusted", true);
        if (top.has("axLatency"))
            desktop.axLatency = top.at("axLatency").number(0, kLongestAXLatency, " seconds");
        if (top.has("globalDefaults")) {
            const Field globals = top.at("globalDefaults");
            globals.need(globals.value().is_object(), "an object");
            for (const auto& [key, value] : globals.value().items())
                desktop.setGlobalDefault(key, propertyFrom(globals.at(key)));
        }
        // Settings the user made earlier, in the program's own domain.
        if (top.has("defaults")) {
            const Field defaults = top.at("defaults");
            defaults.need(defaults.value().is_object(), "an object");
            for (const auto& [key, value] : defaults.value().items())
                desktop.services().defaults->set(key, propertyFrom(defaults.at(key)));
        }
        if (top.has("preferredLanguages")) {
            desktop.preferredLanguages.clear();
            for (const Field& l : top.list("preferredLanguages"))
                desktop.preferredLanguages.push_back(l.text());
        }
        const std::string appearance = top.text("appearance", "light");
        if (appearance != "light" && appearance != "dark")
            top.at("appearance").fail("\"appearance\" is \"light\" or \"dark\"");
        desktop.windows().setDarkAppearance(appearance == "dark");
        desktop.windows().setReduceMotion(top.flag("reduceMotion", false));
        // Applications on disk: what the workspace finds by identifier, with their names; an
        // icon is the bundle's Contents/Resources/AppIcon.png.
        for (const Field& i : top.list("installedApplications")) {
            i.object(kInstalledAppKeys, "an installed application");
            SimDesktop::InstalledApp installed;
            installed.url = i.required("url", "an installed application").text();
            if (installed.url.is_relative()) installed.url = base / installed.url;
            if (i.has("bundleIdentifier"))
                installed.bundleIdentifier = i.at("bundleIdentifier").text();
            if (i.has("name")) installed.localizedName = i.at("name").text();
            desktop.installedApps.push_back(std::move(installed));
        }
        // What the person answers when the program runs an open panel: an application
        // bundle, which the panel lets them choose, or "cancel" (the answer without the key).
        if (top.has("openPanel")) {
            const Field field = top.at("openPanel");
            const std::string answer = field.text();
            std::filesystem::path bundle = answer;
            if (answer != "cancel" && bundle.extension() != ".app")
                field.fail("\"cancel\" or an application bundle (a path ending in \".app\") is "
                           "needed");
            if (bundle.is_relative()) bundle = base / bundle;
            desktop.openPanelAnswer = answer == "cancel" ? platform::OpenPanelResult{}
                                                         : platform::OpenPanelResult{true, bundle};
        }
        for (const Field& a : top.list("applications")) {
            a.object(kApplicationKeys, "an application");
            std::optional<std::string> bundle;
            if (a.has("bundleIdentifier")) bundle = a.at("bundleIdentifier").text();
            SimApp& app = desktop.addApplication(bundle, a.text("name", bundle.value_or("App")));
            for (const Field& w : a.list("windows"))
                addWindow(app, w, base);
            if (a.flag("frontmost", false)) desktop.activate(app.pid);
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
