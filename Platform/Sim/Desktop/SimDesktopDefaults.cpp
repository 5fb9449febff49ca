/*
 * Stores the program's preferences in three layers: its own domain, the global domain and the
 * registered defaults, searched in that order. The first two are read from JSON files at
 * construction, and the file of a domain is rewritten whole after a change to it; without a folder
 * everything stays in memory. A mutex guards the layers and the observer list. Writing or removing
 * a key saves under that lock and tells the observers once it is released.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"

#include "Platform/Sim/Text/Unicode.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

namespace lv::sim {

using platform::AXElement;
using platform::AXValue;
using platform::PropertyValue;

// Defaults: the application's domain and the global domain, each a JSON file in the folder.

namespace {

// Arrays and dictionaries recurse into their elements; the other kinds go straight to the JSON
// library. fromJson() is the way back.
nlohmann::json toJson(const PropertyValue& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, PropertyValue::Array>) {
                nlohmann::json a = nlohmann::json::array();
                for (auto& e : x)
                    a.push_back(toJson(e));
                return a;
            } else if constexpr (std::is_same_v<T, PropertyValue::Dictionary>) {
                nlohmann::json o = nlohmann::json::object();
                for (auto& [k, e] : x)
                    o[k] = toJson(e);
                return o;
            } else {
                return nlohmann::json(x);
            }
        },
        v.storage());
}

std::optional<PropertyValue> fromJson(const nlohmann::json& j) {
    if (j.is_boolean()) return PropertyValue(j.get<bool>());
    // Must come before is_number(), which is also true for integers. This way 3 comes back as an
    // integer and 3.0 as a double.
    if (j.is_number_integer()) return PropertyValue(j.get<std::int64_t>());
    if (j.is_number()) return PropertyValue(j.get<double>());
    if (j.is_string()) return PropertyValue(j.get<std::string>());
    if (j.is_array()) {
        PropertyValue::Array a;
        for (auto& e : j)
            if (auto v = fromJson(e)) a.push_back(*v);
        return PropertyValue(std::move(a));
    }
    if (j.is_object()) {
        PropertyValue::Dictionary d;
        for (auto& [k, e] : j.items())
            if (auto v = fromJson(e)) d.insert_or_assign(k, *v);
        return PropertyValue(std::move(d));
    }
    return std::nullopt;
}

// One layer of preferences. An empty path means that load() and save() do nothing, which is how
// the registered defaults stay in memory only.
struct Domain {
    std::filesystem::path file;
    PropertyValue::Dictionary values;

    void load() {
        if (file.empty()) return;
        std::ifstream in(file);
        if (!in) return;
        // With exceptions turned off, malformed text comes back as discarded. That, or a top level
        // that is not an object, leaves the domain without stored values instead of failing.
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return;
        for (auto& [k, e] : j.items())
            if (auto v = fromJson(e)) values.insert_or_assign(k, *v);
    }
    void save() const {
        if (file.empty()) return;
        std::error_code ec;
        // A failure here is not reported; it shows when the temporary file cannot be written, and
        // save() then gives up.
        std::filesystem::create_directories(file.parent_path(), ec);
        // Text that is not UTF-8 is stored with replacement characters rather than throwing;
        // the file is replaced whole so an interrupted save never leaves half a domain.
        const std::string text = toJson(PropertyValue(values))
                                     .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        // The temporary file sits next to the real one, so the rename stays within one folder.
        std::filesystem::path temp = file;
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << text << '\n';
            // Leaves before the rename, so after a failed write the previous file is still in
            // place. On success the end of the block closes the stream before the file is moved.
            if (!out.flush()) return;
        }
        std::filesystem::rename(temp, file, ec);
    }
};

}  // namespace

class SimDesktop::Defaults : public platform::Defaults {
public:
    Defaults(SimDesktop& d, const std::filesystem::path& folder) : d_(d) {
        if (!folder.empty()) {
            app_.file = folder / "com.lumivane.app.json";
            global_.file = folder / "NSGlobalDomain.json";
        }
        app_.load();
        global_.load();
    }

    std::optional<PropertyValue> object(std::string_view key) override {
        std::lock_guard lock(mutex_);
        // The first layer that has the key wins. A key registered as 1 and set to 2 reads as 2,
        // and reads as 1 again once the set value is removed, provided the global domain lacks it.
        for (const Domain* domain : {&app_, &global_, &registration_}) {
            auto it = domain->values.find(std::string(key));
            if (it != domain->values.end()) return it->second;
        }
        return std::nullopt;
    }
    void set(std::string_view key, PropertyValue value) override {
        {
            std::lock_guard lock(mutex_);
            app_.values.insert_or_assign(std::string(key), std::move(value));
            app_.save();
        }
        notify();
    }
    // Uncovers any global or registered value for the key. The save and the notification happen
    // even if the key was not there.
    void removeObject(std::string_view key) override {
        {
            std::lock_guard lock(mutex_);
            app_.values.erase(std::string(key));
            app_.save();
        }
        notify();
    }
    // Registering a key again replaces its earlier default. Nothing is saved and no observer is
    // called.
    void registerDefaults(const PropertyValue::Dictionary& defaults) override {
        std::lock_guard lock(mutex_);
        for (auto& [k, v] : defaults)
            registration_.values.insert_or_assign(k, v);
    }
    std::optional<PropertyValue> globalObject(std::string_view key) override {
        std::lock_guard lock(mutex_);
        auto it = global_.values.find(std::string(key));
        if (it == global_.values.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> preferredLanguages() override { return d_.preferredLanguages; }
    int addChangeObserver(std::function<void()> observer) override {
        std::lock_guard lock(mutex_);
        observers_.emplace(++nextToken_, std::move(observer));
        return nextToken_;
    }
    void removeChangeObserver(int token) override {
        std::lock_guard lock(mutex_);
        observers_.erase(token);
    }

    // Saves the global file but calls no observer, unlike set().
    void setGlobal(const std::string& key, PropertyValue value) {
        std::lock_guard lock(mutex_);
        global_.values.insert_or_assign(key, std::move(value));
        global_.save();
    }
    // Looks in the program's own domain alone, which tells a value that was really set from one
    // that object() takes from a lower layer.
    std::optional<PropertyValue> stored(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = app_.values.find(key);
        if (it == app_.values.end()) return std::nullopt;
        return it->second;
    }

private:
    // Observers run on the calling thread, from a copy and without the lock, so they may read,
    // write or unregister. One that is removed during the round is still called in it.
    void notify() {
        std::vector<std::function<void()>> observers;
        {
            std::lock_guard lock(mutex_);
            for (auto& [t, o] : observers_)
                observers.push_back(o);
        }
        for (auto& o : observers)
            o();
    }

    SimDesktop& d_;
    std::mutex mutex_;
    Domain app_, global_, registration_;
    std::map<int, std::function<void()>> observers_;
    int nextToken_ = 0;
};

std::unique_ptr<platform::Defaults> SimDesktop::makeDefaults(SimDesktop& d,
                                                             std::filesystem::path folder) {
    return std::make_unique<Defaults>(d, std::move(folder));
}

void SimDesktop::setGlobalDefault(const std::string& key, PropertyValue value) {
    // The cast relies on defaults_ being the object made by makeDefaults().
    static_cast<Defaults&>(*defaults_).setGlobal(key, std::move(value));
}

std::optional<PropertyValue> SimDesktop::storedDefault(const std::string& key) {
    return static_cast<Defaults&>(*defaults_).stored(key);
}

}  // namespace lv::sim
