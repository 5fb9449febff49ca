#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"

namespace lv::sim {

// A titled window of this program on screen, and the page heading it shows (none: no heading).
struct ProgramWindow {
    std::string title;
    std::optional<std::string> page;
    friend bool operator==(const ProgramWindow&, const ProgramWindow&) = default;
};

// What a person sees of this program's windows right now: the highlight rectangles with their
// colour, the pill's text, the paste preview's text, the capture's dimming with its selection,
// and the titled windows. Read from the windows, views and layers the program built, as the
// window server shows them.
struct ProgramScreen {
    std::vector<Rect> highlight;      // global, top-left origin
    std::optional<std::string> mode;  // "copy" (blue) or "cut" (red), by the highlight's colour
    std::optional<std::string> pill;  // the text of the pill shown; "" for a spinner
    std::optional<Rect> pillFrame;    // where its panel shows, global, top-left origin
    std::optional<std::string> pastePreview;
    std::optional<Rect> pastePreviewFrame;
    int windowsShown = 0;  // windows of this program on screen
    // A screen-wide panel that takes the mouse and shows a dim: the capture. Its selection is
    // the union of the holes cut into the dim, global, top-left origin.
    bool captureDim = false;
    std::optional<Rect> captureSelection;
    std::vector<ProgramWindow> windows;  // titled windows, back to front
    std::vector<std::string> minimized;  // titles of the windows minimised into the Dock

    static ProgramScreen read(SimWindows& windows, const ScreenSpace& space);
};

}  // namespace lv::sim
