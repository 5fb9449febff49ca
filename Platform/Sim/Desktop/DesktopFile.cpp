#include "Platform/Sim/Desktop/DesktopFile.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/InputFile.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

namespace {

using nlohmann::json;

// The native elements the simulated applications know how to lay out and edit.
constexpr std::string_view kElementRoles[] = {"AXTextArea", "AXTextField", "AXSearchField",
                                              "AXComboBox", "AXStaticText"};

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

// A file that is no JSON: "LINE:COLUMN: why", to follow the file's name.
struct JsonSyntax : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value of the file with its place in it ("applications[0].windows[1].frame"), so that
// every refusal says where. An object remembers the keys it was asked for; closing it refuses any
// other key where it stands, so a misspelt key says so instead of silently changing nothing, and
// the keys a level takes are the ones its reader asks for.
class Field {
public:
    Field(const json& value, std::string place)
        : value_(value), place_(std::move(place)), asked_(std::make_shared<Keys>()) {}

    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(place_.empty() ? why : place_ + ": " + why);
    }
    void need(bool holds, const char* kind) const {
        if (!holds) fail(std::string(kind) + " is needed, found " + kindOf(value_));
    }

    // Starts reading an object...
    const Field& object() const {
        need(value_.is_object(), "an object");
        return *this;
    }
    // ...and ends it: a key nobody asked for is refused, naming the keys `what` has.
    void close(const char* what) const {
        for (const auto& [key, unused] : value_.items()) {
            if (std::find(asked_->begin(), asked_->end(), key) != asked_->end()) continue;
            std::string list;
            for (const auto& k : *asked_)
                list += (list.empty() ? "" : ", ") + k;
            Field(value_.at(key), placeOf(key))
                .fail(std::string("unknown key (") + what + " has " + list + ")");
        }
    }

    bool has(const char* key) const {
        if (std::find(asked_->begin(), asked_->end(), key) == asked_->end()) asked_->push_back(key);
        return value_.contains(key);
    }
    Field at(const std::string& key) const {
        has(key.c_str());
        return Field(value_.at(key), placeOf(key));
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
    using Keys = std::vector<std::string>;
    std::string placeOf(const std::string& key) const {
        return place_.empty() ? key : place_ + "." + key;
    }

    const json& value_;
    std::string place_;
    std::shared_ptr<Keys> asked_;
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
    f.object();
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
    f.close("a font");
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
    w.object();
    const std::string title = w.text("title", std::string());
    const Rect frame = rectFrom(w.required("frame", "a window"));
    // A window its application keeps light (or dark) whatever the system's appearance.
    std::optional<bool> dark;
    if (w.has("appearance")) {
        const std::string appearance = w.text("appearance", "light");
        if (appearance != "light" && appearance != "dark")
            w.at("appearance").fail("\"appearance\" is \"light\" or \"dark\"");
        dark = appearance == "dark";
    }
    const bool page = w.has("html");
    if (page) {
        WebPageOptions options;
        options.darkAppearance = dark;
        if (w.has("title")) options.windowTitle = title;
        if (w.has("url")) options.url = w.at("url").text();
        const Field html = w.at("html");
        std::filesystem::path file = html.text();
        w.close("a page window");
        if (file.is_relative()) file = base / file;
        std::string why;
        if (!loadWebPage(app, file, frame, options, &why))
            html.fail("cannot read the page " + file.string() + ": " + why);
        return;
    }
    auto window = app.addWindow(title, frame);
    window->values.insert_or_assign("AXTitle", AXValue(toUtf16(title)));  // titles may be any text
    window->darkAppearance = dark;
    for (const Field& e : w.list("elements")) {
        e.object();
        const std::string role = e.text("role", "AXTextArea");
        if (std::find(std::begin(kElementRoles), std::end(kElementRoles), role) ==
            std::end(kElementRoles))
            e.at("role").fail(
                "a role is AXTextArea, AXTextField, AXSearchField, AXComboBox or "
                "AXStaticText");
        auto element = makeTextElement(role, rectFrom(e.required("frame", "an element")),
                                       toUtf16(e.text("value", std::string())));
        if (e.flag("secure", false)) {
            element->secure = true;
            element->subrole = "AXSecureTextField";
        }
        element->fieldId = e.text("id", std::string());
        if (e.has("font")) element->setFont(fontFrom(e.at("font")));
        const bool focused = e.flag("focused", false);
        e.close("an element");
        window->add(element);
        if (focused) app.focus(element);
    }
    w.close("a window");
}

// Reads JSON only to find where it stops being JSON: the byte the parser stopped at, the token it
// was reading, and why.
class JsonFaultFinder : public nlohmann::json_sax<json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& fault) override {
        at = position;
        last = token;
        tooLarge = fault.id == 406;
        what = fault.what();
        return false;
    }

    std::size_t at = 0;
    std::string last, what;
    bool tooLarge = false;
};

// "line 3, column 7" of the byte at `offset` (0-based); columns count bytes from 1.
std::string lineAndColumn(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::size_t line = 1 + std::count(text.begin(), text.begin() + offset, '\n');
    const std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t column =
        offset + 1 - (lineStart == std::string::npos || lineStart >= offset ? 0 : lineStart + 1);
    return std::to_string(line) + ":" + std::to_string(column);
}

// Where and why `text` is no JSON, in a person's words: "2:14: the file ends before its JSON is
// complete".
std::string jsonFault(const std::string& text) {
    JsonFaultFinder finder;
    json::sax_parse(text, &finder);
    const std::string& what = finder.what;
    const auto says = [&](const char* part) { return what.find(part) != std::string::npos; };
    std::size_t offset = finder.at == 0 ? 0 : finder.at - 1;
    std::string why;
    if (finder.tooLarge) {
        offset = finder.at - std::min(finder.at, finder.last.size());
        why = "the number " + finder.last + " is too large";
    } else if (says("unexpected end of input") || finder.at > text.size()) {
        // The parser read past the last byte: the file was cut off, inside a text, a number or
        // a word as much as between values.
        why = "the file ends before its JSON is complete";
    } else if (says("control character")) {
        why = "a line break or control character inside a text is written with a backslash";
    } else if (says("invalid string")) {
        why = "a text holds a bad escape or bytes that are not UTF-8";
    } else if (says("expected end of input")) {
        why = "something follows the end of the JSON value";
    } else if (says("expected ':'")) {
        why = "a key is followed by a colon";
    } else if (says("invalid literal") || says("invalid number")) {
        why =
            "a value is true, false, null, a number, a text in double quotes, a list or an "
            "object";
    } else if (!finder.last.empty()) {
        why = "unexpected \"" + finder.last.substr(finder.last.size() - 1) + "\"";
    } else {
        why = "not valid JSON";
    }
    return lineAndColumn(text, offset) + ": " + why;
}

// Follows the parser through the file to know the place of each value, so that a key given twice
// in one object is refused where it stands: the parser itself would keep the last one silently.
class KeyPlaces {
public:
    void event(json::parse_event_t event, const json& parsed) {
        using E = json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                levels_.push_back({event == E::array_start, 0, {}, {}});
                break;
            case E::key: {
                Level& level = levels_.back();
                level.key = parsed.get<std::string>();
                if (std::find(level.keys.begin(), level.keys.end(), level.key) != level.keys.end())
                    throw std::runtime_error(place() +
                                             ": the key is given twice (an object names each "
                                             "key once)");
                level.keys.push_back(level.key);
                break;
            }
            case E::object_end:
            case E::array_end:
                levels_.pop_back();
                [[fallthrough]];
            case E::value:
                if (!levels_.empty() && levels_.back().list) ++levels_.back().index;
                break;
        }
    }

private:
    struct Level {
        bool list;
        std::size_t index;
        std::string key;
        std::vector<std::string> keys;
    };
    // "applications[0].windows[1].title", as Field names places.
    std::string place() const {
        std::string out;
        for (const Level& level : levels_) {
            if (level.list)
                out += "[" + std::to_string(level.index) + "]";
            else
                out += (out.empty() ? "" : ".") + level.key;
        }
        return out;
    }
    std::vector<Level> levels_;
};

// Parses JSON no deeper than kDeepestNesting, each key once in its object; what is no JSON is
// refused with its line and column.
json parseNested(const std::string& text) {
    KeyPlaces places;
    try {
        return json::parse(text, [&places](int depth, json::parse_event_t event, json& parsed) {
            if (depth > kDeepestNesting)
                throw std::runtime_error("nested deeper than " + std::to_string(kDeepestNesting) +
                                         " levels");
            places.event(event, parsed);
            return true;
        });
    } catch (const json::exception&) {
        throw JsonSyntax(jsonFault(text));
    }
}

}  // namespace

bool loadDesktopFile(SimDesktop& desktop, const std::filesystem::path& file, std::string& error) {
    std::string why;
    const auto text = readInputFile(file, kMostDesktopBytes, why);
    if (!text) {
        error = "cannot open " + file.string() + ": " + why;
        return false;
    }
    return loadDesktopText(desktop, file, *text, error);
}

bool loadDesktopText(SimDesktop& desktop, const std::filesystem::path& file,
                     const std::string& text, std::string& error) {
    try {
        const json j = parseNested(text);
        const Field top(j, "");
        top.object();
        const std::filesystem::path base = file.parent_path();
        // Every conversion to the bottom-left coordinates needs a primary screen.
        const auto screens = top.list("screens");
        if (screens.empty()) top.fail("a desktop needs a screen");
        desktop.clearScreens();
        for (const Field& s : screens) {
            s.object();
            const Field frameField = s.required("frame", "a screen");
            const Rect frame = rectFrom(frameField);
            if (frame.width() <= 0 || frame.height() <= 0)
                frameField.fail("a screen needs a positive width and height");
            std::optional<Rect> visible;
            if (s.has("visibleFrame")) {
                // What the menu bar and the Dock leave of the screen: a part of it.
                const Field visibleField = s.at("visibleFrame");
                visible = rectFrom(visibleField);
                if (visible->minX() < frame.minX() || visible->minY() < frame.minY() ||
                    visible->maxX() > frame.maxX() || visible->maxY() > frame.maxY())
                    visibleField.fail("a visible frame lies within its screen's frame");
            }
            desktop.addScreen(frame, visible, backingScaleFrom(s));
            s.close("a screen");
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
            for (const Field& l : top.list("preferredLanguages")) {
                desktop.preferredLanguages.push_back(l.text());
                if (desktop.preferredLanguages.back().empty())
                    l.fail("a language is a tag such as \"en-US\", not an empty text");
            }
        }
        const std::string appearance = top.text("appearance", "light");
        if (appearance != "light" && appearance != "dark")
            top.at("appearance").fail("\"appearance\" is \"light\" or \"dark\"");
        desktop.windows().setDarkAppearance(appearance == "dark");
        desktop.windows().setReduceMotion(top.flag("reduceMotion", false));
        // Applications on disk: what the workspace finds by identifier, with their names; an
        // icon is the bundle's Contents/Resources/AppIcon.png.
        for (const Field& i : top.list("installedApplications")) {
            i.object();
            SimDesktop::InstalledApp installed;
            const Field url = i.required("url", "an installed application");
            installed.url = url.text();
            if (installed.url.extension() != ".app")
                url.fail("an application bundle (a path ending in \".app\") is needed");
            if (installed.url.is_relative()) installed.url = base / installed.url;
            if (i.has("bundleIdentifier"))
                installed.bundleIdentifier = i.at("bundleIdentifier").text();
            if (i.has("name")) installed.localizedName = i.at("name").text();
            i.close("an installed application");
            desktop.installedApps.push_back(std::move(installed));
        }
        // What the person answers when the program runs an open panel: an application
        // bundle, which the panel lets them choose, or "cancel" (the answer without the key).
        if (top.has("openPanel")) {
            const Field field = top.at("openPanel");
            const std::string answer = field.text();
            std::filesystem::path bundle = answer;
            if (answer != "cancel" && bundle.extension() != ".app")
                field.fail(
                    "\"cancel\" or an application bundle (a path ending in \".app\") is "
                    "needed");
            if (bundle.is_relative()) bundle = base / bundle;
            desktop.openPanelAnswer = answer == "cancel" ? platform::OpenPanelResult{}
                                                         : platform::OpenPanelResult{true, bundle};
        }
        std::optional<std::string> frontmost;  // the name of the application in front
        for (const Field& a : top.list("applications")) {
            a.object();
            std::optional<std::string> bundle;
            if (a.has("bundleIdentifier")) bundle = a.at("bundleIdentifier").text();
            const std::string name = a.text("name", bundle.value_or("App"));
            SimApp& app = desktop.addApplication(bundle, name);
            for (const Field& w : a.list("windows"))
                addWindow(app, w, base);
            if (a.flag("frontmost", false)) {
                // One application is in front; which of two would be is anybody's guess.
                if (frontmost)
                    a.at("frontmost")
                        .fail("\"" + *frontmost + "\" and \"" + name +
                              "\" are both frontmost; one application is");
                frontmost = name;
                desktop.activate(app.pid);
            }
            a.close("an application");
        }
        top.close("a desktop");
    } catch (const JsonSyntax& e) {
        error = file.string() + ":" + e.what();
        return false;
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
