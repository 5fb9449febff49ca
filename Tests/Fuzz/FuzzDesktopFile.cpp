// Desktop files as a user or a broken tool might write them: the loader must refuse what it cannot
// use with a message, and what it accepts must be safe to point at.

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "FuzzSupport.hpp"
#include "Platform/Sim/Desktop/DesktopFile.hpp"

namespace fs = std::filesystem;
using namespace lv;

namespace {

// Pages may only be the fixtures copied beside the file: a desktop file can name any path, and
// /dev/zero or a FIFO would hang the run without saying anything about the loader.
const fs::path& folder() {
    static const fs::path dir = [] {
        const fs::path made = fuzz::scratchFolder() / "desktop";
        fs::create_directories(made);
        for (const auto& entry : fs::directory_iterator(fs::path(LV_SOURCE_DIR) / "Tests/Fixtures"))
            if (entry.path().extension() == ".html")
                fs::copy_file(entry.path(), made / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        return made;
    }();
    return dir;
}

bool namesOnlyFixturePages(const nlohmann::json& j) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if (key == "html" &&
                (!value.is_string() || !fs::is_regular_file(folder() / value.get<std::string>()) ||
                 value.get<std::string>().find('/') != std::string::npos))
                return false;
            if (!namesOnlyFixturePages(value)) return false;
        }
    } else if (j.is_array()) {
        for (const auto& value : j)
            if (!namesOnlyFixturePages(value)) return false;
    }
    return true;
}

// Every simulated element of the session, windows first, at most `limit`.
void collect(const std::shared_ptr<sim::SimElement>& element,
             std::vector<std::shared_ptr<sim::SimElement>>& out, std::size_t limit) {
    if (out.size() >= limit) return;
    out.push_back(element);
    for (const auto& child : element->children)
        collect(child, out, limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded() && !namesOnlyFixturePages(parsed)) return -1;

    const fs::path file = folder() / "desktop.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    fuzz::Session session;
    sim::SimDesktop& desktop = *session.desktop;
    std::string error;
    if (!sim::loadDesktopFile(desktop, file, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }

    // Point at the middle and the corners of every element, as a hover would.
    AccessibilityReader reader;
    for (pid_t pid = 501; auto* app = desktop.app(pid); ++pid) {
        std::vector<std::shared_ptr<sim::SimElement>> elements;
        collect(app->element, elements, 64);
        for (const auto& element : elements) {
            const Rect f = element->frame;
            for (Point p : {Point{f.midX(), f.midY()}, f.origin, Point{f.maxX() - 1, f.maxY() - 1}})
                for (const auto& unit : {SelectionUnit::sentence(), SelectionUnit::paragraph()})
                    reader.targetLookup(p, unit, pid);
        }
    }
    return 0;
}
