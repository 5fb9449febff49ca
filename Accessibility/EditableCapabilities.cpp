#include "Accessibility/EditableCapabilities.hpp"

#include "Accessibility/AXRead.hpp"
#include "Platform/Platform.hpp"

namespace lv {

EditableCapabilities EditableCapabilities::of(const platform::AXElement& element) {
    auto& accessibility = platform::accessibility();
    EditableCapabilities caps;
    caps.role = ax::role(element);
    // Many fields never report "AXEnabled"; only an explicit false disables one.
    caps.enabled = ax::boolean(element, "AXEnabled").value_or(true);
    caps.secure = ax::subrole(element) == "AXSecureTextField";
    caps.readOnly = ax::boolean(element, "AXReadOnly").value_or(false);
    caps.explicitlyEditable = ax::boolean(element, "AXEditable").value_or(false);
    caps.valueWritable = accessibility.isAttributeSettable(element, "AXValue").value_or(false);
    caps.stringValue = ax::string(element, "AXValue").has_value();
    caps.selectedTextWritable =
        accessibility.isAttributeSettable(element, "AXSelectedText").value_or(false);
    caps.selectedRangeAvailable = ax::attribute(element, "AXSelectedTextRange").has_value();
    return caps;
}

}  // namespace lv
