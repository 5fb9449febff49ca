#pragma once

#include <string>
#include <vector>

#include "Accessibility/StaticTextSegment.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/Geometry.hpp"

namespace lv {

// Sentences resolved over a web block's joined text and mapped back to text markers.
struct SentenceResolution {
    platform::AXTextMarkerRange markerRange;
    std::u16string fullText;
    Range sentenceRange;
    std::u16string sentenceText;
    std::vector<StaticTextSegment> segments;
    platform::AXTextMarker sMarker;
    platform::AXTextMarker eMarker;
};

}  // namespace lv
