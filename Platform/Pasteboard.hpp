#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lv::platform {

// The general pasteboard, plain text only. Safe to use from any thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Empties the pasteboard; answers the new change count.
    virtual std::int64_t clearContents() = 0;
    virtual bool setString(const std::string& text) = 0;
    virtual std::optional<std::string> string() = 0;
    virtual std::int64_t changeCount() = 0;
};

}  // namespace lv::platform
