#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility.hpp"

namespace lv::ax {

using platform::AXElement;
using platform::AXValue;

// Typed reads of one attribute. A read that fails, answers nothing or answers another kind of
// value counts as absent.
std::optional<AXValue> attribute(const AXElement& element, std::string_view name);
std::optional<std::u16string> string(const AXElement& element, std::string_view name);
std::optional<bool> boolean(const AXElement& element, std::string_view name);
std::optional<AXElement> element(const AXElement& element, std::string_view name);
std::optional<std::vector<AXElement>> elements(const AXElement& element, std::string_view name);

// "AXRole" and "AXSubrole" as UTF-8; the empty string when absent.
std::string role(const AXElement& element);
std::string subrole(const AXElement& element);
std::optional<AXElement> parent(const AXElement& element);

std::optional<AXValue> parameterized(const AXElement& element, std::string_view name,
                                     const AXValue& parameter);
// Parameterised reads that count only when the answer is a text marker, or a marker range.
std::optional<platform::AXTextMarker> marker(const AXElement& element, std::string_view name,
                                             const AXValue& parameter);
std::optional<platform::AXTextMarkerRange> markerRange(const AXElement& element,
                                                       std::string_view name,
                                                       const AXValue& parameter);

}  // namespace lv::ax
