#pragma once

#include <cstdint>
#include <string>

#include "Platform/Accessibility.hpp"

namespace lv {

// One text run of a web block: a static-text node with its marker range and its offset in the
// block's text (the runs' texts joined with nothing between them).
struct StaticTextSegment {
    platform::AXElement element;
    std::u16string text;
    platform::AXTextMarker startMarker;
    platform::AXTextMarker endMarker;
    std::int64_t blockOffset = 0;
};

}  // namespace lv
