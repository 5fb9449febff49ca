/*
 * Thin typed layer over the platform's accessibility interface. A plain or parameterised query
 * yields an optional value, and the typed readers then convert it to the kind the caller wants.
 * Both steps can come back empty, and callers see one empty optional for either.
 */
#include "Accessibility/AXRead.hpp"

#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"

namespace lv::ax {

std::optional<AXValue> attribute(const AXElement& element, std::string_view name) {
    return platform::accessibility().attribute(element, name);
}

std::optional<std::u16string> string(const AXElement& element, std::string_view name) {
    auto v = attribute(element, name);
    // Two failures fold into one here: no value at all, and a value that asString() cannot give as
    // a string. The other typed readers follow the same pattern.
    return v ? v->asString() : std::nullopt;
}

std::optional<bool> boolean(const AXElement& element, std::string_view name) {
    auto v = attribute(element, name);
    return v ? v->asBool() : std::nullopt;
}

std::optional<AXElement> element(const AXElement& e, std::string_view name) {
    auto v = attribute(e, name);
    return v ? v->asElement() : std::nullopt;
}

std::optional<std::vector<AXElement>> elements(const AXElement& e, std::string_view name) {
    auto v = attribute(e, name);
    return v ? v->asElementArray() : std::nullopt;
}

std::string role(const AXElement& e) {
    // Falling back to an empty string lets callers compare roles without testing an optional, but
    // an absent role and an empty one then look alike.
    return toUtf8(string(e, "AXRole").value_or(u""));
}

std::string subrole(const AXElement& e) {
    return toUtf8(string(e, "AXSubrole").value_or(u""));
}

std::optional<AXElement> parent(const AXElement& e) {
    return element(e, "AXParent");
}

std::optional<AXValue> parameterized(const AXElement& element, std::string_view name,
                                     const AXValue& parameter) {
    return platform::accessibility().parameterizedAttribute(element, name, parameter);
}

std::optional<platform::AXTextMarker> marker(const AXElement& element, std::string_view name,
                                             const AXValue& parameter) {
    // The parameter goes through unchanged; only the answer is narrowed to a marker.
    auto v = parameterized(element, name, parameter);
    return v ? v->asTextMarker() : std::nullopt;
}

std::optional<platform::AXTextMarkerRange> markerRange(const AXElement& element,
                                                       std::string_view name,
                                                       const AXValue& parameter) {
    auto v = parameterized(element, name, parameter);
    return v ? v->asTextMarkerRange() : std::nullopt;
}

}  // namespace lv::ax
