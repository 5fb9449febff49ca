#pragma once

#include <string>

#include "Platform/Geometry.hpp"

namespace lv {

// What a finished capture hands back: the recognised lines joined by "\n" (empty when the
// recognition failed or found nothing), the captured rectangle and the point where the button
// came up, both global with the origin at the top left of the primary screen.
struct AreaCaptureResult {
    std::string text;
    Rect quartzRect;
    Point endPoint;
};

}  // namespace lv
