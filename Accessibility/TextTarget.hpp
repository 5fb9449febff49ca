#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility.hpp"
#include "Platform/Geometry.hpp"

namespace lv {

// One found piece of text with its highlight rectangles (global, top-left origin).
struct TextTarget {
    std::u16string text;
    std::vector<Rect> rects;
    pid_t pid = 0;
    std::optional<platform::AXElement> element;
    std::optional<Range> range;
    bool isEditable = false;
    std::optional<platform::AXElement> webArea;
    std::optional<platform::AXTextMarkerRange> markerSelection;
};

}  // namespace lv
