#pragma once

#include <string>

#include "Platform/Accessibility.hpp"

namespace lv {

// What one accessibility element allows, as far as pasting into it is concerned.
struct EditableCapabilities {
    std::string role;
    bool enabled = true;
    bool secure = false;
    bool readOnly = false;
    bool explicitlyEditable = false;
    bool valueWritable = false;
    bool stringValue = false;
    bool selectedTextWritable = false;
    bool selectedRangeAvailable = false;

    // Reads the flags from the element; a failed read counts as an absent attribute.
    static EditableCapabilities of(const platform::AXElement& element);
};

}  // namespace lv
