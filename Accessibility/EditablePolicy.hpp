#pragma once

#include <array>
#include <string_view>

#include "Accessibility/EditableCapabilities.hpp"

namespace lv {

// Whether a paste may go into an element with the given capabilities.
class EditablePolicy {
public:
    EditablePolicy() = delete;

    static constexpr std::array<std::string_view, 4> textRoles = {"AXTextField", "AXTextArea",
                                                                  "AXComboBox", "AXSearchField"};

    static bool allowsPaste(const EditableCapabilities& capabilities);
};

}  // namespace lv
