#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Geometry.hpp"

namespace lv::platform {

// Backend-private state behind an element handle.
class AXElementImpl {
public:
    virtual ~AXElementImpl() = default;
};

// A reference to one accessibility element of some process. Copies refer to the same element and
// keep it alive; two handles are equal when they name the same element.
class AXElement {
public:
    AXElement() = default;
    explicit AXElement(std::shared_ptr<const AXElementImpl> impl) : impl_(std::move(impl)) {}

    explicit operator bool() const { return impl_ != nullptr; }
    const AXElementImpl* impl() const { return impl_.get(); }
    friend bool operator==(const AXElement& a, const AXElement& b) { return a.impl_ == b.impl_; }

private:
    std::shared_ptr<const AXElementImpl> impl_;
};

// An opaque position inside a web area's text. Only the backend that made it can read it; the
// program compares, stores and passes markers back.
struct AXTextMarker {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const AXTextMarker&, const AXTextMarker&) = default;
};

struct AXTextMarkerRange {
    AXTextMarker start;
    AXTextMarker end;
    friend bool operator==(const AXTextMarkerRange&, const AXTextMarkerRange&) = default;
};

// One value read from or written to an element: the wrapper types of the accessibility API.
class AXValue {
public:
    using Array = std::vector<AXValue>;
    using Storage = std::variant<bool, double, std::u16string, Point, Size, Rect, Range, AXElement,
                                 Array, AXTextMarker, AXTextMarkerRange>;

    AXValue(bool v) : v_(v) {}
    AXValue(double v) : v_(v) {}
    AXValue(int v) : v_(static_cast<double>(v)) {}
    AXValue(std::int64_t v) : v_(static_cast<double>(v)) {}
    AXValue(std::u16string v) : v_(std::move(v)) {}
    AXValue(const char16_t* v) : v_(std::u16string(v)) {}
    AXValue(Point v) : v_(v) {}
    AXValue(Size v) : v_(v) {}
    AXValue(Rect v) : v_(v) {}
    AXValue(Range v) : v_(v) {}
    AXValue(AXElement v) : v_(std::move(v)) {}
    AXValue(Array v) : v_(std::move(v)) {}
    AXValue(AXTextMarker v) : v_(std::move(v)) {}
    AXValue(AXTextMarkerRange v) : v_(std::move(v)) {}

    const Storage& storage() const { return v_; }

    template <typename T>
    std::optional<T> as() const {
        if (auto* p = std::get_if<T>(&v_)) return *p;
        return std::nullopt;
    }
    std::optional<bool> asBool() const { return as<bool>(); }
    std::optional<double> asNumber() const { return as<double>(); }
    std::optional<std::u16string> asString() const { return as<std::u16string>(); }
    std::optional<Point> asPoint() const { return as<Point>(); }
    std::optional<Size> asSize() const { return as<Size>(); }
    std::optional<Rect> asRect() const { return as<Rect>(); }
    std::optional<Range> asRange() const { return as<Range>(); }
    std::optional<AXElement> asElement() const { return as<AXElement>(); }
    std::optional<AXTextMarker> asTextMarker() const { return as<AXTextMarker>(); }
    std::optional<AXTextMarkerRange> asTextMarkerRange() const { return as<AXTextMarkerRange>(); }
    const Array* asArray() const { return std::get_if<Array>(&v_); }

    // The elements of an array value; nothing when this is no array or an entry is no element.
    std::optional<std::vector<AXElement>> asElementArray() const;

    friend bool operator==(const AXValue&, const AXValue&) = default;

private:
    Storage v_;
};

inline std::optional<std::vector<AXElement>> AXValue::asElementArray() const {
    const Array* array = asArray();
    if (!array) return std::nullopt;
    std::vector<AXElement> out;
    out.reserve(array->size());
    for (const AXValue& v : *array) {
        auto e = v.asElement();
        if (!e) return std::nullopt;
        out.push_back(std::move(*e));
    }
    return out;
}

// The accessibility interface of the operating system. Every call that fails, times out or has
// nothing to answer returns an empty optional or false.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AXElement systemWide() = 0;
    virtual AXElement application(pid_t pid) = 0;
    virtual bool setMessagingTimeout(const AXElement& element, float seconds) = 0;

    virtual std::optional<AXValue> attribute(const AXElement& element, std::string_view name) = 0;
    virtual std::optional<std::vector<std::string>> attributeNames(const AXElement& element) = 0;
    virtual std::optional<AXValue> parameterizedAttribute(const AXElement& element,
                                                          std::string_view name,
                                                          const AXValue& parameter) = 0;
    virtual std::optional<std::vector<std::string>> parameterizedAttributeNames(
        const AXElement& element) = 0;
    virtual std::optional<bool> isAttributeSettable(const AXElement& element,
                                                    std::string_view name) = 0;
    virtual bool setAttribute(const AXElement& element, std::string_view name,
                              const AXValue& value) = 0;

    // The deepest element at a global point (top-left origin), asked of an application element or
    // of the system-wide element. Coordinates travel as single-precision floats.
    virtual std::optional<AXElement> elementAtPosition(const AXElement& root, float x, float y) = 0;
    virtual std::optional<pid_t> pid(const AXElement& element) = 0;

    // Whether this process may use the interface; with prompt, the system asks the user to allow
    // it.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

}  // namespace lv::platform
