#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"

namespace lv::sim {

// What a person sees of this program's windows right now: the highlight rectangles with their
// colour, the pill's text and the paste preview's text. Read from the windows, views and layers
// the program built, as the window server shows them.
struct ProgramScreen {
    std::vector<Rect> highlight;      // global, top-left origin
    std::optional<std::string> mode;  // "copy" (blue) or "cut" (red), by the highlight's colour
    std::optional<std::string> pill;  // the text of the pill shown; "" for a spinner
    std::optional<std::string> pastePreview;
    int windowsShown = 0;  // windows of this program on screen

    static ProgramScreen read(SimWindows& windows, double primaryScreenHeight);
};

}  // namespace lv::sim
