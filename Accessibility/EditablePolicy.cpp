#include "Accessibility/EditablePolicy.hpp"

#include <algorithm>

namespace lv {

bool EditablePolicy::allowsPaste(const EditableCapabilities& c) {
    if (!c.enabled || c.secure || c.readOnly) return false;
    if (c.explicitlyEditable) return true;
    if (std::find(textRoles.begin(), textRoles.end(), c.role) != textRoles.end()) return true;
    // Web text areas often expose no text role, only a string value with a usable selection.
    // valueWritable is recorded but deliberately left out of the rule.
    return c.stringValue && (c.selectedTextWritable || c.selectedRangeAvailable);
}

}  // namespace lv
