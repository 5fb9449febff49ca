#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lv::platform {

// A property-list value as the user defaults store it.
class PropertyValue {
public:
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, Array, Dictionary>;

    PropertyValue(bool v) : v_(v) {}
    PropertyValue(int v) : v_(static_cast<std::int64_t>(v)) {}
    PropertyValue(std::int64_t v) : v_(v) {}
    PropertyValue(double v) : v_(v) {}
    PropertyValue(std::string v) : v_(std::move(v)) {}
    PropertyValue(const char* v) : v_(std::string(v)) {}
    PropertyValue(Array v) : v_(std::move(v)) {}
    PropertyValue(Dictionary v) : v_(std::move(v)) {}

    const Storage& storage() const { return v_; }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&v_);
    }

    // Readings with the platform's conversions (numbers and "YES"/"true" strings as Booleans,
    // numeric strings as numbers).
    bool boolValue() const;
    double doubleValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<std::vector<std::string>> stringArrayValue() const;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

private:
    Storage v_;
};

// The standard user defaults of this application: its own domain, then the global domain, then
// the registration domain, searched in that order.
class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<PropertyValue> object(std::string_view key) = 0;
    virtual void set(std::string_view key, PropertyValue value) = 0;
    virtual void removeObject(std::string_view key) = 0;
    // Supplies values for absent keys for the life of the process; writes nothing to disk.
    virtual void registerDefaults(const PropertyValue::Dictionary& defaults) = 0;
    // A key of the global domain only.
    virtual std::optional<PropertyValue> globalObject(std::string_view key) = 0;
    // The user's preferred languages, most preferred first (BCP 47 tags such as "ko-KR").
    virtual std::vector<std::string> preferredLanguages() = 0;

    // The defaults-changed notification: called after every write, on the writing thread.
    virtual int addChangeObserver(std::function<void()> observer) = 0;
    virtual void removeChangeObserver(int token) = 0;

    bool boolForKey(std::string_view key);
    double doubleForKey(std::string_view key);
    std::optional<std::string> stringForKey(std::string_view key);
    std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key);
};

}  // namespace lv::platform
