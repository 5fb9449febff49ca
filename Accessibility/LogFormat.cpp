#include "Accessibility/LogFormat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"

namespace lv::logfmt {

std::string number(double v) {
    char buf[64];
    // The shortest text that reads back as the same number.
    auto [end, error] = std::to_chars(buf, buf + sizeof buf, v);
    return error == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::string truncated(double v) {
    // Beyond the integers the whole number is printed as a double would be.
    const auto whole = toInteger(v);
    return whole ? std::to_string(*whole) : number(std::trunc(v));
}

std::string rect(const Rect& r) {
    return "(" + number(r.origin.x) + ", " + number(r.origin.y) + ", " + number(r.size.width) +
           ", " + number(r.size.height) + ")";
}

std::string point(Point p) {
    return "(" + truncated(p.x) + ", " + truncated(p.y) + ")";
}

std::string range(const Range& r) {
    return "{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
}

std::string marker(const platform::AXTextMarker& m) {
    static const char* digits = "0123456789abcdef";
    std::string out = "<";
    for (auto b : m.bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

std::string value(const std::optional<platform::AXValue>& v) {
    if (!v) return "nil";
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return boolean(x);
            else if constexpr (std::is_same_v<T, double>)
                return number(x);
            else if constexpr (std::is_same_v<T, std::u16string>)
                return quoted(x);
            else if constexpr (std::is_same_v<T, Point>)
                return "{" + number(x.x) + ", " + number(x.y) + "}";
            else if constexpr (std::is_same_v<T, Size>)
                return "{" + number(x.width) + ", " + number(x.height) + "}";
            else if constexpr (std::is_same_v<T, Rect>)
                return "AXValue CGRect " + rect(x);
            else if constexpr (std::is_same_v<T, Range>)
                return "AXValue CFRange " + range(x);
            else if constexpr (std::is_same_v<T, platform::AXTextMarker>)
                return marker(x);
            else if constexpr (std::is_same_v<T, platform::AXTextMarkerRange>)
                return marker(x.start) + "..." + marker(x.end);
            else if constexpr (std::is_same_v<T, platform::AXElement>)
                return "<AXUIElement>";
            else
                return "<array of " + std::to_string(x.size()) + ">";
        },
        v->storage());
}

std::string quoted(const std::u16string& text) {
    return "\"" + toUtf8(text) + "\"";
}

std::string boolean(bool b) {
    return b ? "true" : "false";
}

std::u16string firstCharacters(const std::u16string& text, std::int64_t characters) {
    const std::int64_t units = std::clamp<std::int64_t>(
        platform::text().characterPrefixLength(text, characters), 0, std::int64_t(text.size()));
    return text.substr(0, std::size_t(units));
}

}  // namespace lv::logfmt
