/*
 * Reads stored property values as the type a caller wants, converting between booleans, numbers
 * and text where it can. The Defaults lookups fetch a value with object() and hand it to the
 * matching PropertyValue method, so conversion rules live in one place. A missing key gives false,
 * 0 or nullopt, depending on the type asked for.
 */
#include "Platform/Defaults.hpp"

#include "Platform/Text.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace lv::platform {

bool PropertyValue::boolValue() const {
    if (auto* b = get<bool>()) return *b;
    if (auto* i = get<std::int64_t>()) return *i != 0;
    if (auto* d = get<double>()) return *d != 0;
    if (auto* s = get<std::string>()) {
        const std::string l = asciiLowercased(*s);
        if (l == "yes" || l == "true") return true;
        // Other text counts by its leading integer: "12abc" is true, while "no" parses as 0 and is
        // false.
        return std::atoll(s->c_str()) != 0;
    }
    return false;
}

double PropertyValue::doubleValue() const {
    if (auto* b = get<bool>()) return *b ? 1 : 0;
    // Integers beyond 2^53 may round, as a double cannot hold them all.
    if (auto* i = get<std::int64_t>()) return static_cast<double>(*i);
    if (auto* d = get<double>()) return *d;
    // Takes the leading number and ignores the rest: "3.5pt" gives 3.5, "abc" gives 0.
    if (auto* s = get<std::string>()) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::optional<std::string> PropertyValue::stringValue() const {
    if (auto* s = get<std::string>()) return *s;
    // Booleans are numbers to the platform, so they read as "1" and "0".
    if (auto* b = get<bool>()) return std::string(*b ? "1" : "0");
    if (auto* i = get<std::int64_t>()) return std::to_string(*i);
    if (auto* d = get<double>()) {
        // The shortest text that reads back as the same number: 0.1 is "0.1".
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        if (ec != std::errc()) return std::nullopt;
        // to_chars writes no terminating null, so the length must come from `end`.
        return std::string(buf, end);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> PropertyValue::stringArrayValue() const {
    auto* array = get<Array>();
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    for (const PropertyValue& v : *array) {
        auto* s = v.get<std::string>();
        // One element that is not a string rejects the whole array, without conversion; an empty
        // array still gives an empty list.
        if (!s) return std::nullopt;
        out.push_back(*s);
    }
    return out;
}

// A missing key and a stored false look alike here; callers that need a fallback, such as
// storedBool, use object() directly.
bool Defaults::boolForKey(std::string_view key) {
    auto v = object(key);
    return v && v->boolValue();
}

double Defaults::doubleForKey(std::string_view key) {
    auto v = object(key);
    return v ? v->doubleValue() : 0;
}

std::optional<std::string> Defaults::stringForKey(std::string_view key) {
    auto v = object(key);
    return v ? v->stringValue() : std::nullopt;
}

std::optional<std::vector<std::string>> Defaults::stringArrayForKey(std::string_view key) {
    auto v = object(key);
    return v ? v->stringArrayValue() : std::nullopt;
}

}  // namespace lv::platform
