#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lv::sim {

// A key of the simulated keyboard (US layout): its virtual key code, the modifier flag it holds
// (0 for an ordinary key) and the character it types without modifiers (0: none).
struct SimKey {
    std::string_view name;
    std::uint16_t code = 0;
    std::uint64_t modifierFlag = 0;
    char16_t character = 0;
};

// By the names session scripts use: modifiers, letters, digits, "escape", "return", "tab",
// "space", "delete".
std::optional<SimKey> keyNamed(std::string_view name);
std::optional<SimKey> keyWithCode(std::uint16_t code);

}  // namespace lv::sim
