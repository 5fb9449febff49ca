#pragma once

#include <optional>
#include <string>

#include "Platform/Geometry.hpp"

namespace lv {

// The range check a cut applies before it trusts a selection reported by another process.
namespace CutSelection {

// The UTF-16 range of `expected` inside the `selected` part of `text`, in the text's coordinates.
// The selection must lie within the text and hold the expected text exactly, or with blanks
// around it, which the answer leaves out. Nothing otherwise.
std::optional<Range> exactRange(const std::u16string& text, Range selected,
                                const std::u16string& expected);

}  // namespace CutSelection

}  // namespace lv
